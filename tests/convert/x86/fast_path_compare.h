// Runs one conversion on the plain and on the fast path, over guarded buffers with the same
// random contents, so that a write outside the record's `size` or a differing byte shows up.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/converter_registry.h"
#include "engine/fast_paths.h"
#include "model/image_model.h"
#include "pxkt.h"
#include "support/frame.h"
#include "support/guarded_buffer.h"

namespace pxkt_test {

struct Geometry {
  uint32_t width, height;
};

// The layout's size, or a generous one for keys without a layout of their own.
inline uint64_t FrameBytes(const PXKT_ImageParameters& p) {
  const uint64_t required = pxkt::RequiredBufferSize(p);
  return required != 0 ? required : 8ull * p.width * p.height;
}

// True when the registration that serves the pair names the row kernel its converter calls; the
// row tests check those names against the rows each converter really calls.
inline bool HasKernel(const pxkt::ConverterRegistry& registry, const pxkt::FormatKeyPair& k) {
  const pxkt::RegisteredConversion* r = registry.FindRegistration(k.source, k.destination);
  return r != nullptr && r->kernel != nullptr;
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
    FillRandom(out.data(), out.size(), seed);
    PXKT_Image image = ImageOver(destination, out);
    pxkt::SetFastPathsEnabled(fast);
    (fast ? r.fastCode : r.plainCode) = convert(source, image);
    (fast ? r.fast : r.plain) = out.Bytes();
    r.guardsIntact = r.guardsIntact && out.GuardsIntact();
  }
  return r;
}

}  // namespace pxkt_test
