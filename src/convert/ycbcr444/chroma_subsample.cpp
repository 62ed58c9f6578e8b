#include "convert/ycbcr444/chroma_subsample.h"

#include "engine/converter_registry.h"

namespace pxkt {

int32_t SubsamplePlanar422(const PXKT_Image&, PXKT_Image&, int32_t) {
  return PxktResult::kErrNotRegistered;
}

int32_t SubsamplePlanar420(const PXKT_Image&, PXKT_Image&, int32_t) {
  return PxktResult::kErrNotRegistered;
}

void RegisterChromaSubsamplers(ConverterRegistry&) {}

}  // namespace pxkt
