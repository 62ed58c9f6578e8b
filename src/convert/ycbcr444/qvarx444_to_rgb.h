// Captured 4:4:4 "QVARX" YCbCr frames to packed "RGB": integer arithmetic in row bands for
// 8-bit destinations, the shared floating-point matrix on the calling thread otherwise.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t ConvertQVARX444ToRGB(const PXKT_Image& source, PXKT_Image& destination);

// As above with an explicit band task count (0: one per hardware thread).
int32_t ConvertQVARX444ToRGBInBands(const PXKT_Image& source, PXKT_Image& destination,
                                    uint32_t taskCount);

}  // namespace pxkt
