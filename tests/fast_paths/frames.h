// Frames for comparing the fast conversion paths with the plain ones: random contents, buffers
// that may pad their rows, and guard bytes on both sides of every buffer so that a write outside
// the record's `size`, or a read the sanitizers catch, shows up.
#pragma once

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "engine/converter_registry.h"
#include "engine/fast_paths.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace pxkt_test {

inline constexpr size_t kGuardBytes = 64;
inline constexpr uint8_t kGuard = 0xA5;

// A buffer of `size` bytes with guards before and after, whose data starts `misalign` bytes past
// a 64-byte boundary, so that both aligned and unaligned stores take their turn.
struct GuardedBuffer {
  std::vector<uint8_t> storage;
  size_t offset = 0;
  size_t size = 0;

  GuardedBuffer(size_t bytes, size_t misalign) : size(bytes) {
    storage.assign(2 * kGuardBytes + 64 + misalign + size, kGuard);
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage.data()) + kGuardBytes;
    offset = kGuardBytes + (64 - start % 64) % 64 + misalign;
  }
  uint8_t* data() { return storage.data() + offset; }
  const uint8_t* data() const { return storage.data() + offset; }
  bool GuardsIntact() const {
    for (size_t i = 0; i < offset; ++i) {
      if (storage[i] != kGuard) return false;
    }
    for (size_t i = offset + size; i < storage.size(); ++i) {
      if (storage[i] != kGuard) return false;
    }
    return true;
  }
  std::vector<uint8_t> Bytes() const { return {data(), data() + size}; }
};

struct Geometry {
  uint32_t width, height;
};

inline pxkt::FormatKey Key(uint32_t bits, uint32_t colorFormat, uint32_t sampling, uint32_t packing,
                           uint32_t order, uint32_t alignment) {
  return pxkt::FormatKey::Of(pxkt::MakeKey(bits, colorFormat, sampling, packing, order, alignment));
}

inline PXKT_ImageParameters ParamsOf(const pxkt::FormatKey& k, uint32_t width, uint32_t height,
                                     uint32_t colorimetry, uint8_t fullRange) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = k.bitsPerComponent;
  p.colorFormat = k.colorFormat;
  p.colorimetry = colorimetry;
  p.sampling = k.sampling;
  p.packing = k.packing;
  p.order = k.order;
  p.alignment = k.alignment;
  p.fullRange = fullRange;
  return p;
}

// The layout's size, or a generous one for keys without a layout of their own.
inline uint64_t FrameBytes(const PXKT_ImageParameters& p) {
  const uint64_t required = pxkt::RequiredBufferSize(p);
  return required != 0 ? required : 8ull * p.width * p.height;
}

inline PXKT_Image ImageOf(const PXKT_ImageParameters& p, GuardedBuffer& buffer) {
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = p;
  image.data = buffer.data();
  image.size = buffer.size;
  return image;
}

inline void FillRandom(uint8_t* data, size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(rng());
}

// One conversion of the same source on the plain and on the fast path.
struct PathResults {
  int32_t plainCode = 0, fastCode = 0;
  std::vector<uint8_t> plain, fast;
  bool guardsIntact = true;
};

// Switches the fast paths back on when a test ends, whatever it asserted.
struct FastPathsOn {
  ~FastPathsOn() { pxkt::SetFastPathsEnabled(true); }
};

// Converts `source` into two destinations of `destinationBytes` bytes (both starting from the
// same random contents) with the fast paths off and on.
inline PathResults ConvertBothWays(const pxkt::ConversionFunction& convert,
                                   const PXKT_Image& source,
                                   const PXKT_ImageParameters& destination,
                                   uint64_t destinationBytes, size_t misalign, uint32_t seed) {
  FastPathsOn restore;
  PathResults r;
  for (bool fast : {false, true}) {
    GuardedBuffer out(destinationBytes, misalign);
    FillRandom(out.data(), out.size, seed);
    PXKT_Image image = ImageOf(destination, out);
    pxkt::SetFastPathsEnabled(fast);
    (fast ? r.fastCode : r.plainCode) = convert(source, image);
    (fast ? r.fast : r.plain) = out.Bytes();
    r.guardsIntact = r.guardsIntact && out.GuardsIntact();
  }
  return r;
}

}  // namespace pxkt_test
