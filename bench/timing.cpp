/*
 * Provides the buffers and frames that the timed cases work on, and decides how many of them are
 * needed. RotationCount turns the cache size into a number of buffer sets, which CopyBuffers then
 * allocates and walks through.
 */
#include "timing.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace pxkt_bench {

size_t LastLevelCacheBytes() {
  long bytes = -1;
#ifdef _SC_LEVEL3_CACHE_SIZE
  bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
  // Some systems report 0 or -1 for the third level, so the second level is tried next.
  if (bytes <= 0) bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
#endif
  return bytes > 0 ? static_cast<size_t>(bytes) : size_t{32} << 20;
}

size_t RotationCount(size_t bytes, bool fromRam) {
  if (!fromRam) return 1;
  const size_t wanted = 8 * LastLevelCacheBytes();
  // Rounds up: with a 32 MiB cache, 256 MiB are wanted, and a 10 MiB set needs 26 copies.
  return std::max<size_t>(2, (wanted + bytes - 1) / bytes);
}

CopyBuffers::CopyBuffers(size_t bytes, bool fromRam) : bytes_(bytes) {
  // A copy touches source and destination, hence twice the bytes.
  const size_t n = RotationCount(2 * bytes, fromRam);
  for (size_t i = 0; i < n; ++i) {
    from_.emplace_back(bytes, static_cast<uint8_t>(i + 1));
    to_.emplace_back(bytes, 0);
  }
}

void CopyOneCore(CopyBuffers& copies) {
  const auto buffers = copies.Next();
  std::memcpy(buffers.first, buffers.second, copies.bytes());
  asm volatile("" : : "r"(buffers.first) : "memory");
}

OwnedFrame::OwnedFrame(const PXKT_ImageParameters& params, uint32_t seed) {
  ok_ = PXKT_AllocImage(&params, &image_) == 0;
  if (!ok_) return;
  std::mt19937 rng(seed);
  uint64_t i = 0;
  // Each draw fills four bytes, low byte first; a size of 10 takes two draws here and one for each
  // of the last two bytes.
  for (; i + 4 <= image_.size; i += 4) {
    const uint32_t r = rng();
    for (int b = 0; b < 4; ++b) image_.data[i + b] = static_cast<uint8_t>(r >> (8 * b));
  }
  for (; i < image_.size; ++i) image_.data[i] = static_cast<uint8_t>(rng());
}

OwnedFrame::~OwnedFrame() {
  // A failed allocation leaves nothing to release.
  if (ok_) PXKT_FreeImage(&image_);
}

PXKT_ImageParameters FrameParams(uint32_t width, uint32_t height, uint32_t bits,
                                 uint32_t colorFormat, uint32_t sampling, uint32_t packing,
                                 uint32_t order, uint32_t alignment) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.colorimetry = Colorimetry::BT709;
  p.sampling = sampling;
  p.packing = packing;
  p.order = order;
  p.alignment = alignment;
  p.fullRange = 1;
  return p;
}

}  // namespace pxkt_bench
