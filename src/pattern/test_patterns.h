// The two test patterns: intensity ramps for RGB frames and colour bars for YCbCr frames.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// Pattern numbers; any other value is unknown.
enum TestPattern : int32_t { Ramps = 0, ColourBars = 1 };

struct RampParameters {
  uint16_t fineStart;
  uint16_t fineStep;
  uint32_t period;
  uint16_t coarseStart;
  uint16_t coarseStep;
};

struct BarColour {
  uint16_t y, cb, cr;
};

// The ramp record of a depth, or null when the depth has none.
const RampParameters* RampParametersFor(uint32_t bitsPerComponent);

// The eight bars (white, yellow, cyan, green, magenta, red, blue, black) of a colorimetry and
// depth, or null when there is no table for them.
const BarColour* ColourBarsFor(uint32_t colorimetry, uint32_t bitsPerComponent);

// Writes the pattern into the frame: packed R, G, B for the ramps, Y, Cb and Cr planes for the
// bars, whatever the frame's order says. 0, -2 (no buffer), -6 (unknown pattern) or -7 (format
// the pattern does not support, or a buffer too small for it).
int32_t DrawPattern(PXKT_Image& image, int32_t pattern);

// Serves one pattern entry point: YCbCr frames with subsampled chroma get the pattern drawn
// into a 4:4:4 working frame that `convert` then brings to the frame's own format.
class PatternGenerator {
 public:
  using Conversion = int32_t (*)(const PXKT_Image* source, PXKT_Image* destination);

  explicit PatternGenerator(Conversion convert) : convert_(convert) {}

  int32_t Generate(PXKT_Image& image, uint32_t pattern) const;

 private:
  Conversion convert_;
};

}  // namespace pxkt
