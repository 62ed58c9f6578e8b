#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "convert/ycbcr422/qvarx422_to_rgb.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

int64_t RoundHalfAway(int64_t x, int64_t d) { return x >= 0 ? (x + d / 2) / d : (x - d / 2) / d; }

uint8_t ClampToByte(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

// The integer decoder written out per pixel: the top 8 bits of every word (its high byte), the
// coefficient sets scaled by 10^4 and 10^8.
std::vector<uint8_t> ReferenceRgb8(const Frame& source) {
  struct Set {
    int64_t crFactor, cbFactor, gCrNumerator, gCbNumerator, gDivisor;
  };
  const Set sets[3] = {{14020, 17720, 41919800, 20200800, 5870},
                       {15748, 18556, 33480248, 13397432, 7152},
                       {14747, 18814, 38740369, 11156702, 6780}};
  const Set& k = sets[source.image.colorimetry - 1];
  const uint64_t pixels = static_cast<uint64_t>(source.image.width) * source.image.height;
  std::vector<uint8_t> rgb(pixels * 3);
  for (uint64_t x = 0; x < pixels; ++x) {
    const uint8_t* pair = &source.bytes[(x / 2) * 8];
    const int64_t cb = pair[1] - 128;
    const int64_t cr = pair[5] - 128;
    const int64_t y = (x % 2 == 0 ? pair[3] : pair[7]) * int64_t{10000};
    const int64_t gCr = RoundHalfAway(k.gCrNumerator * cr, k.gDivisor);
    const int64_t gCb = RoundHalfAway(k.gCbNumerator * cb, k.gDivisor);
    rgb[3 * x] = ClampToByte(RoundHalfAway(y + k.crFactor * cr, 10000));
    rgb[3 * x + 1] = ClampToByte(RoundHalfAway(y - gCr - gCb, 10000));
    rgb[3 * x + 2] = ClampToByte(RoundHalfAway(y + k.cbFactor * cb, 10000));
  }
  return rgb;
}

int32_t RunBanded(Frame& source, Frame& destination, uint32_t taskCount) {
  return pxkt::ConvertQVARX422ToRGBInBands(*source.get(), *destination.get(), taskCount);
}

// The banded run on every hardware thread equals one band and the per-pixel reference on a full
// capture frame of random bytes, for each colorimetry and both source storages.
TEST(QVARX422RowBands, FullFrameEqualsSingleBandAndReference) {
  for (uint32_t colorimetry : {Colorimetry::BT601, Colorimetry::BT709, Colorimetry::BT2020}) {
    for (uint32_t bits : {8u, 10u, 16u}) {
      SCOPED_TRACE(testing::Message() << "colorimetry " << colorimetry << ", " << bits << " bits");
      Frame source(Params(1920, 1080, bits, kQVARX422Msb, colorimetry));
      source.FillRandom(colorimetry * 100 + bits);
      Frame banded(Params(1920, 1080, 8, kRgb, Colorimetry::BT601));
      Frame single(Params(1920, 1080, 8, kRgb, Colorimetry::BT601));
      ASSERT_EQ(Convert(source, banded), 0);
      ASSERT_EQ(RunBanded(source, single, 1), 0);
      EXPECT_TRUE(banded.bytes == single.bytes);
      EXPECT_TRUE(banded.bytes == ReferenceRgb8(source));
    }
  }
}

TEST(QVARX422RowBands, FewerLinesThanBands) {
  // Every band but the last is empty; the last converts all lines.
  for (uint32_t height : {1u, 3u, 7u}) {
    Frame source(Params(6, height, 8, kQVARX422Msb, Colorimetry::BT709));
    source.FillRandom(height);
    Frame destination(Params(6, height, 8, kRgb, Colorimetry::BT601));
    ASSERT_EQ(RunBanded(source, destination, 8), 0);
    EXPECT_EQ(destination.bytes, ReferenceRgb8(source)) << height;
  }
}

}  // namespace
}  // namespace pxkt_test
