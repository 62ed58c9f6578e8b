// Frame parameters: the default record, the buffer-size rule and the colorimetry table.
#pragma once

#include <cstdint>

#include "layout/units.h"
#include "pxkt.h"

namespace pxkt {

struct ColorimetryCoefficients {
  double kr;
  double kg;
  double kb;
  double cbScale;
  double crScale;
};

// Indexed by colorimetry - 1; callers check colorimetry is 1..3 before indexing.
extern const ColorimetryCoefficients kColorimetryTable[3];

inline bool IsValidColorimetry(uint32_t colorimetry) {
  return colorimetry >= 1 && colorimetry <= 3;
}

PXKT_ImageParameters DefaultImageParameters();

// The largest frames the library describes: more pixels than a 32-bit count holds, or a buffer
// of 2^31 bytes or more, and a frame has no layout here.
constexpr uint64_t kMaxFramePixels = 0xFFFFFFFFull;
constexpr uint64_t kMaxFrameBytes = 0x7FFFFFFFull;

// True when the frame's pixel count and required size both lie inside the limits above. Every
// entry point that touches a buffer refuses other frames before any size is computed from them.
bool InsideDataModel(const PXKT_ImageParameters& params);

// A frame of width 0 holds no pixels however many lines it names, yet the walks over its lines
// would still take their time: entry points hand on a copy with a few lines of the same
// residue mod 4, which gives the same result at once. Other frames come back unchanged.
PXKT_Image WithFewEmptyLines(const PXKT_Image& image);

// Bytes a frame with these parameters occupies; 0 when the combination has no layout, and for
// every frame outside the data model.
uint64_t RequiredBufferSize(const PXKT_ImageParameters& params);

}  // namespace pxkt
