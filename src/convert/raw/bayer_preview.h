// Colour preview of RGGB Bayer raw "QVARX" frames: a two-by-two demosaic into 8-bit "BGRA".
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t BayerToBGRA8(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
