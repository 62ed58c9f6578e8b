// Entry points for test patterns.
#include "pxkt.h"

extern "C" {

int32_t PXKT_GeneratePattern(PXKT_Image* image, uint32_t pattern) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  (void)pattern;
  return PxktResult::kErrUnsupported;
}

int32_t PXKT_GeneratePattern_3Tap(PXKT_Image* image, uint32_t pattern) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  (void)pattern;
  return PxktResult::kErrUnsupported;
}

}  // extern "C"
