// The 4:2:0 converter family: planar 4:2:0 to and from RGB, upsampling to 4:2:2 and 4:4:4, the
// captured "QVARX" 4:2:0 frames and the "QVATX Hi"/"Lo" transmit split.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// RGB and planar 4:2:0.
int32_t ConvertRGBToPlanar420(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertPlanar420ToRGB(const PXKT_Image& source, PXKT_Image& destination);

// Planar 4:2:0 upsampled by repetition.
int32_t Planar420ToPacked422(const PXKT_Image& source, PXKT_Image& destination);
int32_t Planar420ToPlanar422(const PXKT_Image& source, PXKT_Image& destination);
int32_t Planar420ToPacked444(const PXKT_Image& source, PXKT_Image& destination);
int32_t Planar420ToPlanar444(const PXKT_Image& source, PXKT_Image& destination);

// Captured "QVARX" 4:2:0 to RGB: fixed point in row bands for 8-bit destinations, floating point
// on the calling thread otherwise.
int32_t ConvertQVARX420ToRGB(const PXKT_Image& source, PXKT_Image& destination);
// As ConvertQVARX420ToRGB with a chosen band count for the 8-bit path (0: one per hardware thread).
int32_t ConvertQVARX420ToRGBInBands(const PXKT_Image& source, PXKT_Image& destination,
                                    uint32_t taskCount);

// Captured "QVARX" 4:2:0 repacked.
int32_t ConvertQVARX420ToPlanar(const PXKT_Image& source, PXKT_Image& destination);
int32_t QVARX420ToCbYCr16(const PXKT_Image& source, PXKT_Image& destination);
int32_t QVARX420ToBGRA8(const PXKT_Image& source, PXKT_Image& destination);
int32_t QVARX420ToPacked444(const PXKT_Image& source, PXKT_Image& destination);
int32_t QVARX420ToPlanarValues(const PXKT_Image& source, PXKT_Image& destination);

// Planar 4:2:0 to the transmit split.
int32_t Planar420ToQVATXHi(const PXKT_Image& source, PXKT_Image& destination);
int32_t Planar420ToQVATXLo(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
