// Packed RGB frames to 4:2:2 YCbCr. Chroma is not averaged: a pair takes it from one of its
// pixels (the first for the packed layouts, the second for the planar one).
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Writes "CbY0CrY1" or "QVARX" (values in the low bits, at 8 bits in the high byte of a word).
int32_t ConvertRGBToYCbCr422Packed(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertRGBToYCbCr422Planar(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
