// RGB <-> YCbCr 4:4:4 in the packed and planar "YCbCr" layouts, with any depth change.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Packed "YCbCr" (LSB or MSB) to packed "RGB"; both sizes must be exactly the required ones.
int32_t ConvertYCbCr444ToRGB(const PXKT_Image& source, PXKT_Image& destination);
// Planar "YCbCr" to packed "RGB" or "RGBA".
int32_t ConvertPlanar444ToRGB(const PXKT_Image& source, PXKT_Image& destination);
// Packed "RGB" or "RGBA" (rows may be padded) to packed "YCbCr".
int32_t ConvertRGBToYCbCr444(const PXKT_Image& source, PXKT_Image& destination);
// Packed "RGB" or "RGBA" (rows may be padded) to planar "YCbCr".
int32_t ConvertRGBToPlanar444(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
