// Entry points for test patterns.
#include "model/image_model.h"
#include "pattern/test_patterns.h"
#include "pxkt.h"

using namespace pxkt;

namespace {

// One generator per entry point, built on its first call; they differ in how a subsampled
// YCbCr frame is reached from the 4:4:4 pattern.
const PatternGenerator& DecimatingGenerator() {
  static const PatternGenerator generator(PXKT_Convert);
  return generator;
}

const PatternGenerator& ThreeTapGenerator() {
  static const PatternGenerator generator(PXKT_Convert_3Tap);
  return generator;
}

}  // namespace

extern "C" {

int32_t PXKT_GeneratePattern(PXKT_Image* image, uint32_t pattern) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  if (!InsideDataModel(*image)) return PxktResult::kErrMismatch;
  PXKT_Image frame = WithFewEmptyLines(*image);
  return DecimatingGenerator().Generate(frame, pattern);
}

int32_t PXKT_GeneratePattern_3Tap(PXKT_Image* image, uint32_t pattern) {
  if (image == nullptr) return PxktResult::kErrNullArgument;
  if (!InsideDataModel(*image)) return PxktResult::kErrMismatch;
  PXKT_Image frame = WithFewEmptyLines(*image);
  return ThreeTapGenerator().Generate(frame, pattern);
}

}  // extern "C"
