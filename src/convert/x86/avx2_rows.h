// The AVX2 rows of each family, added to a kernel table by the family's own file.
#pragma once

#include "convert/common/fast_kernels.h"

namespace pxkt {
namespace avx2 {

void AddQvarxToRgb8Rows(FastKernels& k);
void AddYCbCr8ToRgb8Rows(FastKernels& k);
void AddRgb8ToYCbCr8Rows(FastKernels& k);
void AddBytesToWordsRows(FastKernels& k);
void AddRawQvarxToGrey8Rows(FastKernels& k);

}  // namespace avx2
}  // namespace pxkt
