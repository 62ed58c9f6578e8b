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

// Bytes a frame with these parameters occupies; 0 when the combination has no layout.
uint64_t RequiredBufferSize(const PXKT_ImageParameters& params);

}  // namespace pxkt
