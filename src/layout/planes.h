// Plane geometry of the planar YCbCr layouts. A chroma plane holds N / 2 units at 4:2:2 and
// N / 4 at 4:2:0 (N = width x height, rounded down), as the size rule counts them; every
// reader, writer and guard takes its offsets from here.
#pragma once

#include <cstdint>

#include "layout/extent.h"
#include "pxkt.h"

namespace pxkt {

// Units of one chroma plane for `pixels` luma samples; 0 for a sampling without planes.
inline uint64_t ChromaPlaneUnits(uint32_t sampling, uint64_t pixels) {
  switch (sampling) {
    case Sampling::Sampling444:
      return pixels;
    case Sampling::Sampling422:
      return pixels / 2;
    case Sampling::Sampling420:
      return pixels / 4;
    default:
      return 0;
  }
}

// Unit offsets of a planar frame: the Y plane, then Cb, then Cr. The whole frame's units are an
// extent, formed without wrapping; the offsets lie below it, so they hold once a guard has
// checked a buffer covers those units.
struct PlanarPlanes {
  uint64_t pixels;    // units of the Y plane
  uint64_t cbOffset;  // first Cb unit
  uint64_t crOffset;  // first Cr unit
  uint64_t chroma;    // units of one chroma plane
  Extent units;       // units of the whole frame
};

inline PlanarPlanes PlanarLayout(uint32_t sampling, uint32_t width, uint32_t height) {
  const uint64_t n = uint64_t{width} * height;
  const uint64_t c = ChromaPlaneUnits(sampling, n);
  return {n, n, n + c, c, Extent{n} + ExtentOf(c, 2)};
}

}  // namespace pxkt
