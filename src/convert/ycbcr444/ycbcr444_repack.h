// YCbCr 4:4:4 between the packed and planar layouts, and down to planar 4:2:2 / 4:2:0 and
// packed "CbY0CrY1", with every sample rescaled to the destination depth.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

int32_t Packed444ToPlanar444(const PXKT_Image& source, PXKT_Image& destination);
int32_t Planar444ToPacked444(const PXKT_Image& source, PXKT_Image& destination);
// Keeps the chroma of the first pixel of each pair, pairing over the whole frame.
int32_t Packed444ToPlanar422(const PXKT_Image& source, PXKT_Image& destination);
// Keeps the chroma of the bottom-right pixel of each 2x2 block; the source rows may be padded.
int32_t Packed444ToPlanar420(const PXKT_Image& source, PXKT_Image& destination);
// Both keep the truncated mean of each pair's chroma.
int32_t Packed444ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination);
int32_t Planar444ToCbY0CrY1(const PXKT_Image& source, PXKT_Image& destination);

}  // namespace pxkt
