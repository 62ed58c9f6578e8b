// Moves 4:2:2 frames between the capture layout "QVARX", packed "CbY0CrY1", 16-bit "CbYCr" and
// the transmit layout "QVATX Hi". No colour arithmetic: values are moved, copied or shifted.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t ConvertQVARX422ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertCbY0CrY1ToQVARX422(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertQVARX422ToCbYCr16(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
