// RGB to the two-buffer transmit layout "QVATX Hi" / "QVATX Lo".
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t SplitHiFrom8(const PXKT_Image& source, PXKT_Image& destination);
// An 8-bit frame has no low bits: its "QVATX Lo" content is all zeros.
int32_t SplitLoFrom8(const PXKT_Image& source, PXKT_Image& destination);
int32_t SplitHiFrom16(const PXKT_Image& source, PXKT_Image& destination);
int32_t SplitLoFrom16(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
