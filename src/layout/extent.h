// Sizes formed from frame geometry, and the one guard that checks a buffer holds them. Extents
// are 128-bit, so no width, height and bytes per pixel can wrap one into a size a buffer seems
// to hold.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

using Extent = unsigned __int128;

// Two 32-bit factors: the product always fits in 64 bits.
inline uint64_t PixelCount(const PXKT_ImageParameters& params) {
  return uint64_t{params.width} * params.height;
}

inline Extent PixelExtent(const PXKT_ImageParameters& params) { return PixelCount(params); }

// The bytes of `count` items of `a` x `b` bytes each, in the extent width. Every size a guard
// checks is formed here: count is below 2^64 and each factor below 2^32, so the product stays
// below 2^128, and no geometry, however large, wraps it into a size a buffer seems to hold.
inline Extent ExtentOf(uint64_t count, uint32_t a, uint32_t b = 1) {
  return Extent{count} * a * b;
}

// The frame's pixel count times `a` x `b` bytes per pixel.
inline Extent FrameExtent(const PXKT_ImageParameters& params, uint32_t a, uint32_t b = 1) {
  return ExtentOf(PixelCount(params), a, b);
}

// True when the image has a buffer of at least `bytes` bytes (nothing is needed for 0).
inline bool Covers(const PXKT_Image& image, Extent bytes) {
  return bytes == 0 || (image.data != nullptr && bytes <= image.size);
}

}  // namespace pxkt
