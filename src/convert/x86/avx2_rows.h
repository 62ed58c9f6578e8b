// The AVX2 rows of each family, added to a kernel table by the family's own file.
#pragma once

#include "convert/common/fast_kernels.h"

namespace pxkt {
namespace avx2 {

void AddQVARXToRGB8Rows(FastKernels& k);
void AddYCbCr8ToRGB8Rows(FastKernels& k);
void AddRGB8ToYCbCr8Rows(FastKernels& k);
void AddBytesToWordsRows(FastKernels& k);
void AddGrey8Rows(FastKernels& k);
void AddColourBlockRows(FastKernels& k);
void AddChromaThreeTapRows(FastKernels& k);

}  // namespace avx2
}  // namespace pxkt
