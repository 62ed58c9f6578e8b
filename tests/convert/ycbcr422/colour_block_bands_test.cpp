// The colour block and lane kernel paths of the 4:2:2 and 4:2:0 conversions cut a frame into
// bands of rows on the worker pool. Every banded run must give the bytes of one band and of the
// plain per-pixel code, also where a packed 4:2:2 pair runs on from the last pixel of one row
// into the next and where an odd pixel count ends on a lone pair half.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

struct BandCase {
  const char* name;
  uint32_t width, height;
  uint32_t fromBits;
  Layout from;
  uint32_t toBits;
  Layout to;
};

const BandCase kBandCases[] = {
    {"CbY0CrY1 10 to RGB 12", 642, 61, 10, kCbY0CrY1, 12, kRgb},
    {"planar 4:2:2 8 to RGBA 16", 480, 62, 8, kPlanar422, 16, kRgba},
    {"RGB 10 to CbY0CrY1 8, odd width", 643, 61, 10, kRgb, 8, kCbY0CrY1},
    {"RGBA 12 to QVARX 4:2:2 8, odd width", 321, 63, 12, kRgba, 8, kQVARX422},
    {"RGB 8 to planar 4:2:2 10", 480, 62, 8, kRgb, 10, kPlanar422},
    {"RGB 6 to planar 4:2:0 8", 482, 62, 6, kRgb, 8, kPlanar420},
    {"planar 4:2:0 16 MSB to RGB 10", 482, 62, 16, kPlanar420Msb, 10, kRgb},
    {"QVARX 4:2:0 10 to RGB 16", 480, 62, 10, kQVARX420Msb, 16, kRgb},
    {"QVARX 4:2:2 12 to RGB 10", 480, 61, 12, kQVARX422Msb, 10, kRgb},
    {"QVARX 4:2:2 16 to BGRA 8", 480, 61, 16, kQVARX422Msb, 8, kBgraMsb},
    // The 8-bit lane kernels run in the same bands.
    {"CbY0CrY1 8 to RGB 8", 642, 61, 8, kCbY0CrY1, 8, kRgb},
    {"RGB 8 to CbY0CrY1 8", 642, 61, 8, kRgb, 8, kCbY0CrY1},
    {"RGB 8 to planar 4:2:0 8", 482, 62, 8, kRgb, 8, kPlanar420},
    {"planar 4:2:0 8 to RGB 8", 482, 62, 8, kPlanar420, 8, kRgb},
};

// Converts `source` into a fresh destination: in 20 bands (three rows each on these heights, so
// bands start on odd rows, or four rows where bands hold whole row pairs), in one band, or on the
// plain path.
enum class Run { kBanded, kOneBand, kPlain };

std::vector<uint8_t> ConvertBy(const Frame& source, const BandCase& c, uint32_t colorimetry,
                               uint8_t fullRange, Run run) {
  Frame destination(Params(c.width, c.height, c.toBits, c.to, colorimetry, fullRange));
  pxkt::RowBandTaskOverride() = run == Run::kBanded ? 20 : 1;
  if (run == Run::kPlain) pxkt::SetFastPathsEnabled(false);
  const int32_t code = Convert(source, destination);
  pxkt::RowBandTaskOverride() = 0;
  pxkt::SetFastPathsEnabled(true);
  EXPECT_EQ(code, 0);
  return destination.bytes;
}

TEST(ColourBlockRowBands, BandedRunsEqualOneBandAndThePlainCode) {
  uint32_t seed = 1;
  for (const BandCase& c : kBandCases) {
    for (uint32_t colorimetry : {Colorimetry::BT601, Colorimetry::BT709, Colorimetry::BT2020}) {
      const uint8_t fullRange = static_cast<uint8_t>(seed % 2);
      SCOPED_TRACE(testing::Message()
                   << c.name << ", colorimetry " << colorimetry << ", range " << +fullRange);
      Frame source(Params(c.width, c.height, c.fromBits, c.from, colorimetry, fullRange));
      source.FillRandom(seed++);
      const std::vector<uint8_t> banded =
          ConvertBy(source, c, colorimetry, fullRange, Run::kBanded);
      EXPECT_TRUE(banded == ConvertBy(source, c, colorimetry, fullRange, Run::kOneBand));
      EXPECT_TRUE(banded == ConvertBy(source, c, colorimetry, fullRange, Run::kPlain));
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace pxkt_test
