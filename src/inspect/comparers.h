// Comparers: count, per channel, the samples of two frames that differ by more than the
// tolerance, adding to whatever the CompareInfo already holds.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

using ComparerFunction = int32_t (*)(const PXKT_Image&, const PXKT_Image&, CompareInfo*);

int32_t CompareYCbCr420Planar(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info);
int32_t CompareRGB(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info);
int32_t CompareYCbCr444Packed(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info);
int32_t CompareCbY0CrY1(const PXKT_Image& first, const PXKT_Image& second, CompareInfo* info);

}  // namespace pxkt
