// Fixed-function moves between the device RGB layouts ("QVARX", 8-bit "BGRA", 16-bit "BGR"):
// one depth pair each, one flat run of pixels, only bit moves and no rounding.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t CopyDeviceFrame(const PXKT_Image& source, PXKT_Image& destination);
int32_t DropLowBitsQVARX10(const PXKT_Image& source, PXKT_Image& destination);
int32_t TakeHighBytesBGR16(const PXKT_Image& source, PXKT_Image& destination);
int32_t ExpandQVARX6(const PXKT_Image& source, PXKT_Image& destination);
int32_t ExpandQVARX8(const PXKT_Image& source, PXKT_Image& destination);
int32_t ExpandQVARX10(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
