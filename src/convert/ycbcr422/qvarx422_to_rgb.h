// Captured 4:2:2 "QVARX" frames to RGB: 8-bit "RGB" on the fixed-point path in row bands, deeper
// "RGB" in floating point, and 8-bit "BGRA".
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// 8-bit destinations take the fixed-point path, spread over all hardware threads.
int32_t ConvertQVARX422ToRGB(const PXKT_Image& source, PXKT_Image& destination);

// The same with an explicit band count for the fixed-point path (0: one per hardware thread).
int32_t ConvertQVARX422ToRGBInBands(const PXKT_Image& source, PXKT_Image& destination,
                                    uint32_t taskCount);

int32_t ConvertQVARX422ToBGRA8(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
