// Packed RGB frames between component orders, depths and alignments, and the device receive
// order "QVARX" to plain "RGB".
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// "RGB"/"RGBA" (LSB or MSB) to "RGB"/"RGBA" LSB.
int32_t ConvertRGBToRGB(const PXKT_Image& source, PXKT_Image& destination);
// "BGR"/"BGRA" (LSB or MSB) to "RGB" LSB.
int32_t ConvertBGRToRGB(const PXKT_Image& source, PXKT_Image& destination);
// "RGB" LSB to "BGR"/"BGRA" (LSB or MSB).
int32_t ConvertRGBToBGR(const PXKT_Image& source, PXKT_Image& destination);
// "QVARX" MSB to "RGB" LSB.
int32_t ConvertQVARXToRGB(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
