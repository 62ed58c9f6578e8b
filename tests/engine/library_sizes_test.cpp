#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"
#include "support/frame.h"
#include "support/guarded_buffer.h"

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
// are no multiple of 3 or 4 leave partial device groups; odd widths and heights follow below,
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

// At odd sizes the paired and subsampled layouts, and a few others, refuse the geometry by
// design; the rest convert. Either way nothing may be read or written outside frames of the
// library's own sizes, and the source stays as it was.
TEST(LibrarySizes, NoRegisteredPairStepsOutsideLibrarySizedFramesAtOddSizes) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const Geometry geometries[] = {{1, 1}, {3, 3}, {5, 2}, {7, 1}};
  uint32_t seed = 1;
  for (const pxkt::FormatKeyPair& pair : registry.ConversionKeys()) {
    for (const Geometry g : geometries) {
      const PXKT_ImageParameters sp = Params(pair.source, g);
      const PXKT_ImageParameters dp = Params(pair.destination, g);
      pxkt_test::GuardedBuffer in(PXKT_GetRequiredBufferSize(&sp), 3);
      pxkt_test::GuardedBuffer out(PXKT_GetRequiredBufferSize(&dp), 5);
      pxkt_test::FillRandom(in.data(), in.size(), ++seed);
      const std::vector<uint8_t> before = in.Bytes();
      PXKT_Image source = pxkt_test::ImageOver(sp, in);
      PXKT_Image destination = pxkt_test::ImageOver(dp, out);
      const int32_t result = registry.Convert(source, destination);
      SCOPED_TRACE(Describe(pair.source) + " -> " + Describe(pair.destination) + " at " +
                   std::to_string(g.width) + "x" + std::to_string(g.height));
      EXPECT_TRUE(result == 0 || result == -5 || result == -7) << result;
      EXPECT_TRUE(out.GuardsIntact()) << "a write outside the destination";
      EXPECT_TRUE(in.GuardsIntact() && in.Bytes() == before) << "the source changed";
      if (HasFailure()) return;
    }
  }
}

}  // namespace
