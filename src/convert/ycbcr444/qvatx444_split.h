// Packed "YCbCr" 4:4:4 frames to the two-buffer transmit layout "QVATX Hi" / "QVATX Lo", the
// RGB split with Cb, Y, Cr in the places of B, G, R. The pixel count comes from the source
// size; the 8-bit "QVATX Lo" part is the RGB family's SplitLoFrom8.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t SplitYCbCrHiFrom8(const PXKT_Image& source, PXKT_Image& destination);
int32_t SplitYCbCrHiFrom16(const PXKT_Image& source, PXKT_Image& destination);
int32_t SplitYCbCrLoFrom16(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
