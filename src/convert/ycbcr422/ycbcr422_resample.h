// 4:2:2 YCbCr between packed "CbY0CrY1" and planar, up to 4:4:4 and down to planar 4:2:0, with a
// depth change on the way. Samples are repeated or dropped, never mixed.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t ConvertCbY0CrY1To444Packed(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertCbY0CrY1To444Planar(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertCbY0CrY1ToPlanar422(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertCbY0CrY1ToPlanar420(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertPlanar422ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertPlanar422To444Packed(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertPlanar422To444Planar(const PXKT_Image& source, PXKT_Image& destination);
int32_t ConvertPlanar422ToPlanar420(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
