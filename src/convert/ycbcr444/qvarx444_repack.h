// Captured 4:4:4 "QVARX" YCbCr frames to packed "YCbCr" and to an 8-bit "BGRA" preview, and
// the 16-bit intermediate "CbYCr" back to packed "YCbCr".
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Depth changes by plain shifts (8 -> 10 bits multiplies by 4), not by rescaling.
int32_t ConvertQVARX444ToYCbCr(const PXKT_Image& source, PXKT_Image& destination);
// The matrix at 8 bits from the top eight bits of each sample; always full range.
int32_t ConvertQVARX444ToBGRA8(const PXKT_Image& source, PXKT_Image& destination);
// 8- and 10-bit sources are read as 4-byte "QVARX" groups, 12 and 16 bits as word triples.
int32_t ConvertCbYCrToYCbCr(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
