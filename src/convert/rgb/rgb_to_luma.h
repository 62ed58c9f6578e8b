// Packed RGB to a luma-only plane, with the destination's colour matrix and range.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t ConvertRGBToLuma(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
