/*
 * Checks RGB to planar 4:2:0 and back through PXKT_Convert. Small literal frames pin the rounding,
 * range, depth and alpha rules; a 4 x 4 frame of random samples is then compared with the
 * per-pixel functions of colour_arithmetic.h at several pairs of depths. The last test requires
 * odd geometry and short buffers to be refused without a write.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "support/frame.h"

namespace pxkt::test {

using namespace pxkt_test;
namespace {

// One RGB(A) to planar case; colorimetry and fullRange describe the planar destination.
struct RgbToPlanarCase {
  const char* name;
  uint32_t sourceBits;
  Layout source;
  std::vector<uint32_t> rgb;  // 2 x 2 pixels
  uint32_t destinationBits;
  uint32_t colorimetry;
  uint8_t fullRange;
  std::vector<uint32_t> planar;  // Y x 4, Cb, Cr
};

TEST(RGBToPlanar420, WorkedExamples) {
  // The red pixel shows that chroma is taken from the bottom-right pixel and not averaged:
  // full-range BT709 red is (54, 99, 255), while a mean with three black pixels would bring Cr
  // down to about 160. In the 6-bit case 63 becomes 255 before the matrix. The 10-bit limited
  // white agrees with 64 + 1023 * 219 / 255 = 942.6, rounded to 943.
  const std::vector<RgbToPlanarCase> cases = {
      {"bottom-right white sets the chroma",
       8,
       kRgb,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255},
       8,
       Colorimetry::BT601,
       1,
       {0, 0, 0, 255, 128, 128}},
      {"bottom-right red, BT709",
       8,
       kRgb,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0},
       8,
       Colorimetry::BT709,
       1,
       {0, 0, 0, 54, 99, 255}},
      {"alpha is skipped",
       8,
       kRgba,
       {0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7, 255, 0, 0, 9},
       8,
       Colorimetry::BT709,
       1,
       {0, 0, 0, 54, 99, 255}},
      {"6-bit source rescaled first",
       6,
       kRgb,
       std::vector<uint32_t>(12, 63),
       8,
       Colorimetry::BT601,
       1,
       {255, 255, 255, 255, 128, 128}},
      {"limited range at 10 bits",
       16,
       kRgb,
       std::vector<uint32_t>(12, 65535),
       10,
       Colorimetry::BT2020,
       0,
       {943, 943, 943, 943, 512, 512}},
  };
  for (const RgbToPlanarCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(2, 2, c.sourceBits, c.source, Colorimetry::BT601));
    source.SetUnits(c.rgb);
    // The colorimetry under test is set on the destination, while the source says BT601. The red
    // cases depend on this: BT601 would give luma 76 instead of 54.
    Frame destination(Params(2, 2, c.destinationBits, kPlanar420, c.colorimetry, c.fullRange));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    EXPECT_EQ(destination.Units(), c.planar);
  }
}

// One planar to RGB(A) case; here colorimetry and fullRange describe the planar source.
struct PlanarToRgbCase {
  const char* name;
  uint32_t sourceBits;
  Layout source;
  uint32_t colorimetry;
  uint8_t fullRange;
  std::vector<uint32_t> planar;  // Y x 4, Cb, Cr
  uint32_t destinationBits;
  Layout destination;
  std::vector<uint32_t> pixel;  // expected for each of the four pixels
};

TEST(Planar420ToRGB, WorkedExamples) {
  // The two 10-bit whites differ by the depth at which the matrix runs. MSB samples are taken as
  // 16-bit values: (60160 - 4096) * 255 / 219 = 65280. LSB samples are converted at 10 bits, (940
  // - 64) * 255 / 219 = 1020, and then rescaled: 1020 * 65535 / 1023 = 65343. Alpha fills the
  // whole storage unit, so it is 0xFFFF at 10 bits although colour ends at 1023. Red comes back as
  // 254 because 54 + 1.5748 * 127 is just under 254.
  const std::vector<PlanarToRgbCase> cases = {
      {"limited white",
       8,
       kPlanar420,
       Colorimetry::BT601,
       0,
       {235, 235, 235, 235, 128, 128},
       8,
       kRgb,
       {255, 255, 255}},
      {"full-range red, BT709",
       8,
       kPlanar420,
       Colorimetry::BT709,
       1,
       {54, 54, 54, 54, 99, 255},
       8,
       kRgb,
       {254, 0, 0}},
      {"limited red, BT601",
       8,
       kPlanar420,
       Colorimetry::BT601,
       0,
       {81, 81, 81, 81, 90, 240},
       8,
       kRgb,
       {254, 0, 0}},
      {"MSB 10-bit converted at 16 bits",
       10,
       kPlanar420Msb,
       Colorimetry::BT709,
       0,
       {940 << 6, 940 << 6, 940 << 6, 940 << 6, 512 << 6, 512 << 6},
       16,
       kRgb,
       {65280, 65280, 65280}},
      {"LSB 10-bit converted at 10 bits",
       10,
       kPlanar420,
       Colorimetry::BT709,
       0,
       {940, 940, 940, 940, 512, 512},
       16,
       kRgb,
       {65343, 65343, 65343}},
      {"RGBA alpha at 8 bits",
       8,
       kPlanar420,
       Colorimetry::BT601,
       1,
       {128, 128, 128, 128, 128, 128},
       8,
       kRgba,
       {128, 128, 128, 0xFF}},
      {"RGBA alpha at 10 bits",
       12,
       kPlanar420,
       Colorimetry::BT601,
       1,
       {4095, 4095, 4095, 4095, 2048, 2048},
       10,
       kRgba,
       {1023, 1023, 1023, 0xFFFF}},
      {"unknown colorimetry is black",
       8,
       kPlanar420,
       Colorimetry::Unknown,
       1,
       {200, 200, 200, 200, 10, 10},
       8,
       kRgba,
       {0, 0, 0, 0xFF}},
  };
  for (const PlanarToRgbCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(2, 2, c.sourceBits, c.source, c.colorimetry, c.fullRange));
    source.SetUnits(c.planar);
    Frame destination(Params(2, 2, c.destinationBits, c.destination, Colorimetry::BT601));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    std::vector<uint32_t> expected;
    // All four pixels share one luma value and the single chroma pair, so they must come out
    // equal.
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), c.pixel.begin(), c.pixel.end());
    EXPECT_EQ(destination.Units(), expected);
  }
}

// Bits per component of the source and of the destination, used for both directions.
struct DepthPair {
  uint32_t from, to;
};

class Planar420Layout4x4 : public ::testing::TestWithParam<DepthPair> {};

// Each chroma sample belongs to its own 2 x 2 block: RGB to planar keeps the bottom-right
// pixel's chroma, planar to RGB gives the block's chroma to all four pixels.
TEST_P(Planar420Layout4x4, ChromaBelongsToItsBlock) {
  const DepthPair depths = GetParam();
  const uint32_t w = 4, h = 4;
  // A fixed seed gives the same samples on every run.
  std::mt19937 random(7);
  const uint32_t maxIn = (1u << depths.from) - 1;

  // RGB with two padding units per row.
  const uint32_t strideUnits = w * 3 + 2;
  // No stride is passed: the padding shows only in the frame size, 14 units for each of 4 rows
  // instead of 12. The expected values below step through the source by the same 14 units.
  Frame rgb(Params(w, h, depths.from, kRgb, Colorimetry::BT709, 1),
            uint64_t{strideUnits} * h * (depths.from > 8 ? 2 : 1));
  std::vector<uint32_t> rgbUnits(strideUnits * h);
  for (uint32_t& v : rgbUnits) v = random() % (maxIn + 1);
  rgb.SetUnits(rgbUnits);
  Frame planar(Params(w, h, depths.to, kPlanar420, Colorimetry::BT709, 1));
  ASSERT_EQ(PXKT_Convert(rgb.get(), planar.get()), PxktResult::kOk);

  // Reference for one pixel: the components are rescaled to the destination depth first, and the
  // matrix runs at that depth. The opposite order can round differently.
  auto expectedAt = [&](uint32_t x, uint32_t y) {
    const uint32_t* p = &rgbUnits[y * strideUnits + x * 3];
    const int from = depths.from, to = depths.to;
    return RgbToYCbCrPixel(RescaleDepth(p[0], from, to), RescaleDepth(p[1], from, to),
                           RescaleDepth(p[2], from, to), Colorimetry::BT709, to, true);
  };
  std::vector<uint32_t> expected(w * h * 3 / 2);
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      expected[y * w + x] = expectedAt(x, y).y;
      // Index of the 2 x 2 block within a chroma plane. Pixel (2, 1) lies in block 1, so its Cb is
      // at 16 + 1 and its Cr at 20 + 1, both computed from pixel (3, 1). The four pixels of a
      // block store the same value there.
      const uint32_t c = (y / 2) * (w / 2) + x / 2;
      expected[w * h + c] = expectedAt(x | 1, y | 1).cb;
      expected[w * h + w * h / 4 + c] = expectedAt(x | 1, y | 1).cr;
    }
  }
  EXPECT_EQ(planar.Units(), expected);

  // Back from a planar frame of random samples.
  Frame source(Params(w, h, depths.from, kPlanar420, Colorimetry::BT2020, 0));
  std::vector<uint32_t> samples(w * h * 3 / 2);
  for (uint32_t& v : samples) v = random() % (maxIn + 1);
  source.SetUnits(samples);
  Frame back(Params(w, h, depths.to, kRgb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), back.get()), PxktResult::kOk);
  std::vector<uint32_t> expectedRgb;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint32_t c = (y / 2) * (w / 2) + x / 2;
      // In this direction the matrix runs at the source depth, and the result is rescaled
      // afterwards.
      const Rgb p =
          YCbCrToRgbPixel(samples[y * w + x], samples[w * h + c], samples[w * h + w * h / 4 + c],
                          Colorimetry::BT2020, depths.from, false);
      for (int32_t v : {p.r, p.g, p.b})
        expectedRgb.push_back(RescaleDepth(v, depths.from, depths.to));
    }
  }
  EXPECT_EQ(back.Units(), expectedRgb);
}

// Units are one byte up to 8 bits and two bytes above; the pairs cover both storage sizes on
// either side, and 12 to 10 changes depth within two-byte storage.
INSTANTIATE_TEST_SUITE_P(StoragePairings, Planar420Layout4x4,
                         ::testing::Values(DepthPair{8, 8}, DepthPair{8, 16}, DepthPair{16, 8},
                                           DepthPair{12, 10}));

// A delta is added to the size the library computes for the frame; 0 leaves a buffer of exactly
// that size, so only the named condition is broken.
struct RejectCase {
  const char* name;
  uint32_t width, height;
  Layout source;
  int64_t sourceSizeDelta;
  Layout destination;
  int64_t destinationSizeDelta;
};

TEST(Planar420RGB, RejectsOddGeometryAndShortBuffersWithoutWriting) {
  const std::vector<RejectCase> cases = {
      {"RGB width 3", 3, 2, kRgb, 0, kPlanar420, 0},
      {"RGB height 3", 2, 3, kRgb, 0, kPlanar420, 0},
      {"RGB source one byte short of its rows", 2, 2, kRgb, -1, kPlanar420, 0},
      {"planar destination one byte short", 2, 2, kRgb, 0, kPlanar420, -1},
      {"planar width 3", 3, 2, kPlanar420, 0, kRgb, 0},
      {"planar height 3", 2, 3, kPlanar420, 0, kRgb, 0},
      {"planar source one byte short", 2, 2, kPlanar420, -1, kRgb, 0},
      {"RGB destination one byte short", 2, 2, kPlanar420, 0, kRgb, -1},
  };
  for (const RejectCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t bits : {8u, 16u}) {
      // The probe frames exist only to learn the library's sizes for this geometry and depth.
      Frame probeSource(Params(c.width, c.height, bits, c.source, Colorimetry::BT601));
      Frame probeDestination(Params(c.width, c.height, bits, c.destination, Colorimetry::BT601));
      Frame source(Params(c.width, c.height, bits, c.source, Colorimetry::BT601, 1),
                   probeSource.image.size + c.sourceSizeDelta);
      Frame destination(Params(c.width, c.height, bits, c.destination, Colorimetry::BT601, 1),
                        probeDestination.image.size + c.destinationSizeDelta, 0x5A);
      EXPECT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kErrMismatch);
      // The 0x5A fill must survive whole: a refused conversion may not leave partial output.
      EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
    }
  }
}

}  // namespace
}  // namespace pxkt::test
