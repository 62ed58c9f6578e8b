// The AVX2 kernel table: the C rows, each replaced by its family file's AVX2 row. The rows are
// compiled for that instruction set function by function, so the rest of the library stays
// baseline x86-64; they run only after the processor check in convert/common/fast_kernels.cpp.
#include "convert/common/fast_kernels.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {

FastKernels Avx2FastKernels() {
  FastKernels k = CFastKernels();
  avx2::AddQVARXToRGB8Rows(k);
  avx2::AddYCbCr8ToRGB8Rows(k);
  avx2::AddRGB8ToYCbCr8Rows(k);
  avx2::AddBytesToWordsRows(k);
  avx2::AddGrey8Rows(k);
  avx2::AddColourBlockRows(k);
  avx2::AddChromaThreeTapRows(k);
  return k;
}

}  // namespace pxkt
