#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"
#include "support/frame.h"

namespace {

struct Geometry {
  uint32_t width;
  uint32_t height;
};

PXKT_ImageParameters Params(const pxkt::FormatKey& key, Geometry g) {
  return pxkt_test::Params(g.width, g.height, key);
}

std::string Describe(const pxkt::FormatKey& k) {
  return std::to_string(k.bitsPerComponent) + "/" + std::to_string(k.colorFormat) + "/" +
         std::to_string(k.sampling) + "/" + std::to_string(k.packing) + "/" +
         std::to_string(k.order) + "/" + std::to_string(k.alignment);
}

// The library's own buffer sizes must be enough for every conversion it registers. Widths that
// are no multiple of 3 or 4 leave partial device groups; odd widths and heights are left out
// because the subsampled and paired layouts refuse them by design.
TEST(LibrarySizes, EveryRegisteredPairConvertsLibraryAllocatedFrames) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const Geometry geometries[] = {{2, 2}, {10, 6}, {34, 2}, {64, 4}};
  for (const pxkt::FormatKeyPair& pair : registry.ConversionKeys()) {
    for (const Geometry g : geometries) {
      const PXKT_ImageParameters sp = Params(pair.source, g);
      const PXKT_ImageParameters dp = Params(pair.destination, g);
      PXKT_Image source{};
      PXKT_Image destination{};
      ASSERT_EQ(PXKT_AllocImage(&sp, &source), 0);
      ASSERT_EQ(PXKT_AllocImage(&dp, &destination), 0);
      for (uint64_t i = 0; i < source.size; ++i) source.data[i] = static_cast<uint8_t>(i * 37);
      EXPECT_EQ(registry.Convert(source, destination), 0)
          << Describe(pair.source) << " -> " << Describe(pair.destination) << " at " << g.width
          << "x" << g.height;
      PXKT_FreeImage(&source);
      PXKT_FreeImage(&destination);
    }
  }
}

}  // namespace
