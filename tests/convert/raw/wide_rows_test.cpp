// The repack, resample and raw walks convert a run of units at a time (256 values, or 255
// samples of a raw line so that runs start at whole groups); the registry-wide comparison of the
// fast and the plain path uses frames narrower than one run. Here the same comparison runs on
// frames whose rows hold several runs and a short last one, with odd widths (partial groups,
// an odd pixel count), random words above the depth's maximum, and destinations one pixel short
// of the frame, where the walks that stop at the end of the destination keep their plain form.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "convert/x86/fast_path_compare.h"
#include "engine/converter_registry.h"

namespace pxkt_test {
namespace {

TEST(WideRows, RunWalksMatchThePlainPathOnEveryDepthPair) {
  const std::set<std::string> functions = {
      "Packed444ToPlanar444",   "Planar444ToPacked444", "Packed444ToPlanar422",
      "Packed444ToPlanar420",   "Packed444ToCbY0CrY1",  "Planar444ToCbY0CrY1",
      "DecimatePlanar422",      "DecimatePlanar420",    "ConvertQVARX444ToBGRA8",
      "ConvertQVARX444ToYCbCr", "ConvertCbYCrToYCbCr",  "ConvertRawQVARXToGrey",
      "SamplesToGrey8",         "TalvikRawToGrey8",     "PlainRawToBGRA8",
      "PlainRawToGrey8",        "RawQVARXToGreyMSB8",   "RawQVARXToGrey16",
      "RawQVARXToPlainRaw",     "BayerToBGRA8",         "ConvertRGBToBGR"};
  struct Case {
    Geometry shape;
    int64_t destinationShortBy;  // bytes
  };
  const Case cases[] = {
      {{643, 3}, 0},    // odd width: a partial group and an odd pixel count
      {{1030, 4}, 0},   // even: the 4:2:0 and 4:2:2 keys take it
      {{1031, 2}, 0},   // two samples in the last group
      {{1032, 2}, 0},   // whole groups only: the last group ends the line
      {{643, 3}, 3},    // the destination lacks part of the last pixel
      {{1030, 4}, 12},  // a whole pixel or more
  };
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  uint32_t seed = 77;
  std::set<std::string> found;
  for (const pxkt::FormatKeyPair& k : registry.ConversionKeys()) {
    const pxkt::RegisteredConversion* r = registry.FindRegistration(k.source, k.destination);
    ASSERT_NE(r, nullptr);
    if (r->name == nullptr || functions.count(r->name) == 0) continue;
    found.insert(r->name);
    for (const Case& c : cases) {
      const uint32_t colorimetry = 1 + seed % 3;
      const PXKT_ImageParameters sp =
          Params(c.shape.width, c.shape.height, k.source, colorimetry, 1);
      const PXKT_ImageParameters dp =
          Params(c.shape.width, c.shape.height, k.destination, colorimetry, 1);
      GuardedBuffer in(FrameBytes(sp));
      FillRandom(in.data(), in.size(), ++seed);
      const PXKT_Image source = ImageOver(sp, in);
      const int64_t outBytes = static_cast<int64_t>(FrameBytes(dp)) - c.destinationShortBy;
      const PathResults p = ConvertBothWays(*registry.FindConversion(k.source, k.destination),
                                            source, dp, static_cast<uint64_t>(outBytes), 0, seed);
      SCOPED_TRACE(std::string(r->name) + ", " + std::to_string(k.source.bitsPerComponent) +
                   " to " + std::to_string(k.destination.bitsPerComponent) + " bits, " +
                   std::to_string(c.shape.width) + "x" + std::to_string(c.shape.height) +
                   ", destination short by " + std::to_string(c.destinationShortBy));
      EXPECT_EQ(p.fastCode, p.plainCode);
      EXPECT_TRUE(p.fast == p.plain) << "the fast path wrote different bytes";
      EXPECT_TRUE(p.guardsIntact) << "a write landed outside the destination";
      if (HasFailure()) return;
    }
  }
  EXPECT_EQ(found, functions) << "a listed function serves no registered pair";
}

}  // namespace
}  // namespace pxkt_test
