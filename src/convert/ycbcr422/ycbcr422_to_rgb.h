// Plain 4:2:2 YCbCr frames (packed "CbY0CrY1", planar "YCbCr") to packed RGB; each pixel takes its
// own luma and its pair's chroma.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t ConvertCbY0CrY1ToRGB(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertYCbCr422PlanarToRGB(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
