// The block walks of the YCbCr repack and resample converters against their per-unit walks: rows
// longer than one block of pairs (a whole block, then a tail), bands that cut a frame between the
// two rows of a row pair, walks that stop inside a row, and word samples above their depth's
// maximum (random bytes fill every source).
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "convert/x86/fast_path_compare.h"
#include "engine/converter_registry.h"
#include "engine/row_bands.h"

namespace pxkt_test {
namespace {

const std::set<std::string>& BlockWalkConverters() {
  static const std::set<std::string> names = {"Planar420ToPlanar422",
                                              "Planar420ToPacked422",
                                              "Planar420ToPlanar444",
                                              "Planar420ToPacked444",
                                              "ConvertQVARX420ToPlanar",
                                              "QVARX420ToCbYCr16",
                                              "QVARX420ToBGRA8",
                                              "QVARX420ToPacked444",
                                              "QVARX420ToPlanarValues",
                                              "ConvertPlanar422ToPlanar420",
                                              "ConvertCbY0CrY1ToPlanar420",
                                              "ConvertPlanar422ToCbY0CrY1",
                                              "ConvertCbY0CrY1ToPlanar422",
                                              "ConvertPlanar422To444Packed",
                                              "ConvertPlanar422To444Planar",
                                              "ConvertCbY0CrY1To444Planar",
                                              "ConvertCbY0CrY1To444Packed",
                                              "Planar420ToQVATXHi",
                                              "Planar420ToQVATXLo",
                                              "ConvertCbY0CrY1ToQVARX422",
                                              "ConvertQVARX422ToBGRA8"};
  return names;
}

// Restores the row-band task count when a test ends.
struct BandTasks {
  explicit BandTasks(uint32_t tasks) { pxkt::RowBandTaskOverride() = tasks; }
  ~BandTasks() { pxkt::RowBandTaskOverride() = 0; }
};

struct Case {
  Geometry shape;
  uint32_t tasks;  // row bands, 0 for the machine's choice
  int64_t extra;   // source bytes beyond (or short of) the layout
};

TEST(PairRuns, BlockWalksGiveThePerUnitResults) {
  // 2 * 256 + 14 pixels a row: a whole block of pairs and a tail of 7, which the vector steps
  // of 4, 8 and 16 units leave partly to their scalar ends. Three bands over ten rows put a band
  // edge between the rows of a pair; a short source stops the walk inside a row.
  const Case cases[] = {
      {{526, 10}, 3, 0},
      {{526, 4}, 1, 0},
      {{1030, 6}, 0, 0},
      {{526, 10}, 4, -1100},
  };
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  size_t covered = 0;
  uint32_t seed = 11;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    const pxkt::RegisteredConversion* r = registry.FindRegistration(k.source, k.destination);
    ASSERT_NE(r, nullptr);
    if (r->name == nullptr || BlockWalkConverters().count(r->name) == 0) continue;
    ++covered;
    for (const Case& c : cases) {
      BandTasks bands(c.tasks);
      const uint32_t colorimetry = 1 + seed % 3;
      const PXKT_ImageParameters sp =
          Params(c.shape.width, c.shape.height, k.source, colorimetry, 0);
      const PXKT_ImageParameters dp =
          Params(c.shape.width, c.shape.height, k.destination, colorimetry, 0);
      const int64_t bytes = static_cast<int64_t>(FrameBytes(sp)) + c.extra;
      GuardedBuffer in(static_cast<size_t>(bytes > 0 ? bytes : 0));
      FillRandom(in.data(), in.size(), ++seed);
      const PXKT_Image source = ImageOver(sp, in);
      const PathResults p = ConvertBothWays(r->function, source, dp, FrameBytes(dp), 0, seed);
      SCOPED_TRACE(std::string(r->name) + " " + std::to_string(+k.source.bitsPerComponent) +
                   " -> " + std::to_string(+k.destination.bitsPerComponent) + " bits, " +
                   std::to_string(c.shape.width) + "x" + std::to_string(c.shape.height) + ", " +
                   std::to_string(c.tasks) + " bands, source bytes " + std::to_string(c.extra));
      EXPECT_EQ(p.fastCode, p.plainCode);
      EXPECT_TRUE(p.fast == p.plain) << "the block walk wrote different bytes";
      EXPECT_TRUE(p.guardsIntact) << "a write landed outside the destination";
      if (HasFailure()) return;
    }
  }
  EXPECT_GT(covered, 0u);
}

// "QVARX" to 8-bit BGRA takes 8-bit lanes whose few exception chroma pairs must fall back to the
// pixel formula: a frame whose pairs hold every (Cb, Cr) once meets them all, in every
// colorimetry.
TEST(PairRuns, QVARXToBGRAMeetsEveryChromaPair) {
  struct ChromaFrame {
    const char* converter;
    uint8_t bits;
    Geometry shape;  // 65536 chroma samples
    void (*place)(uint8_t* data, uint32_t j);
  };
  const ChromaFrame frames[] = {
      // 512 pairs a row, 128 row pairs; group (C, Y0, Y1, X): C is Cb on even rows, Cr on odd.
      {"QVARX420ToBGRA8",
       8,
       {1024, 256},
       [](uint8_t* d, uint32_t j) {
         const uint64_t rowPair = j / 512, pair = j % 512;
         d[4 * ((2 * rowPair) * 512 + pair)] = static_cast<uint8_t>(j);
         d[4 * ((2 * rowPair + 1) * 512 + pair)] = static_cast<uint8_t>(j >> 8);
       }},
      // Words Cb, Y0, Cr, Y1 a pair, each read through its high byte.
      {"ConvertQVARX422ToBGRA8",
       10,
       {512, 256},
       [](uint8_t* d, uint32_t j) {
         d[8 * j + 1] = static_cast<uint8_t>(j);
         d[8 * j + 5] = static_cast<uint8_t>(j >> 8);
       }},
  };
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  for (const ChromaFrame& f : frames) {
    SCOPED_TRACE(f.converter);
    bool found = false;
    for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
      const pxkt::RegisteredConversion* r = registry.FindRegistration(k.source, k.destination);
      if (r == nullptr || r->name == nullptr || std::string(r->name) != f.converter ||
          k.source.bitsPerComponent != f.bits) {
        continue;
      }
      found = true;
      for (uint32_t colorimetry : {1u, 2u, 3u}) {
        const Geometry& g = f.shape;
        const PXKT_ImageParameters sp = Params(g.width, g.height, k.source, colorimetry, 0);
        const PXKT_ImageParameters dp = Params(g.width, g.height, k.destination, colorimetry, 0);
        GuardedBuffer in(FrameBytes(sp));
        FillRandom(in.data(), in.size(), colorimetry);
        for (uint32_t j = 0; j < 65536; ++j) f.place(in.data(), j);
        const PXKT_Image source = ImageOver(sp, in);
        const PathResults p = ConvertBothWays(r->function, source, dp, FrameBytes(dp), 0, 3);
        SCOPED_TRACE("colorimetry " + std::to_string(colorimetry));
        EXPECT_EQ(p.plainCode, 0);
        EXPECT_EQ(p.fastCode, p.plainCode);
        EXPECT_TRUE(p.fast == p.plain) << "the lane walk wrote different bytes";
        EXPECT_TRUE(p.guardsIntact);
      }
    }
    EXPECT_TRUE(found);
  }
}

}  // namespace
}  // namespace pxkt_test
