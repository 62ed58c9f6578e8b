// Planar 4:4:4 to planar 4:2:2 / 4:2:0 chroma subsampling, by decimation or a three-tap filter.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

enum ChromaFilterMode : int32_t { Decimate = 0, ThreeTap = 1 };

int32_t SubsamplePlanar422(const PXKT_Image& source, PXKT_Image& destination, int32_t mode);
int32_t SubsamplePlanar420(const PXKT_Image& source, PXKT_Image& destination, int32_t mode);

class ConverterRegistry;
// The 32 decimating registrations; the 4:4:4 group calls this at its place in the group.
void RegisterChromaSubsamplers(ConverterRegistry& registry);

}  // namespace pxkt
