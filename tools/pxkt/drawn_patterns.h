// Test patterns the tool draws itself as exact code values at a frame's depth and range: the
// colour bars, grey scale, ramps and level patterns a test engineer checks a chain with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frames.h"

namespace pxkt_cli {

// A colour of a pattern as nominal R'G'B' levels (0 black, 1 peak white; below 0 under black).
struct NominalColour {
  const char* name;
  double r, g, b;
};

struct Codes {
  uint32_t c[3];
};

struct DrawnPattern {
  const char* name;
  const char* summary;
  std::vector<NominalColour> colours;  // the named levels it paints, for --list --format
  // The codes of pixel (x, y) of a frame with these parameters.
  Codes (*paint)(uint32_t x, uint32_t y, const PXKT_ImageParameters& params);
};

const std::vector<DrawnPattern>& DrawnPatterns();
const DrawnPattern* FindDrawnPattern(const std::string& name);

// The code values (R, G, B or Y, Cb, Cr) of a nominal colour in the frame's depth, range,
// colour format and colorimetry.
Codes Quantise(const NominalColour& colour, const PXKT_ImageParameters& params);
// One R'G'B' level as an RGB code value.
uint32_t QuantiseRgb(double level, const PXKT_ImageParameters& params);

// The layout a pattern is drawn in before the library converts it: packed RGB or planar
// YCbCr 4:4:4, LSB, at the depth, range and colorimetry of `target`.
PXKT_ImageParameters DrawingParameters(const PXKT_ImageParameters& target);

// Draws `pattern` into `frame`, allocated here with DrawingParameters(target).
int32_t DrawPatternFrame(const DrawnPattern& pattern, const PXKT_ImageParameters& target,
                         Frame& frame);

}  // namespace pxkt_cli
