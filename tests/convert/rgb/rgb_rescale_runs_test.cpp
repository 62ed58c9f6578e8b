// The rescale lanes against RescaleDepth on every value a unit holds, and the depth-raising RGB
// repacks built on them against the plain walk on rows long enough for several stretches.
#include "convert/rgb/rgb_rescale_runs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "convert/rgb/rgb_order_depth.h"
#include "convert/x86/fast_path_compare.h"
#include "layout/units.h"
#include "support/frame.h"
#include "support/guarded_buffer.h"

namespace pxkt_test {
namespace {

using namespace PixelOrder;
constexpr uint32_t kMsb = Alignment::MSB;
constexpr uint32_t kLsb = Alignment::LSB;

// Every value of an S unit, from an odd byte offset and with a count that leaves a tail, through
// ScaleUpRun and through RescaleDepth one by one; the unit after the run must stay untouched.
template <typename S, typename D>
void ExpectEveryValueAsRescaleDepth(int from, int to) {
  constexpr uint32_t kValues = sizeof(S) == 1 ? 256 : 65536;
  const uint64_t count = kValues + 5;
  std::vector<uint8_t> in(1 + count * sizeof(S)), fast(1 + (count + 1) * sizeof(D), 0x5A);
  std::vector<uint8_t> plain = fast;
  for (uint64_t i = 0; i < count; ++i) {
    // The values in order, then the top five again: the tail meets the largest products.
    pxkt::StoreUnit<S>(in.data() + 1, i, static_cast<uint32_t>(i < kValues ? i : i - 5));
  }
  pxkt::ScaleUpRun<S, D>(in.data() + 1, fast.data() + 1, count, from, to);
  for (uint64_t i = 0; i < count; ++i) {
    pxkt::StoreUnit<D>(plain.data() + 1, i,
                       pxkt::RescaleDepth(pxkt::LoadUnit<S>(in.data() + 1, i), from, to));
  }
  for (uint64_t i = 0; i < count + 1; ++i) {
    const uint32_t got = pxkt::LoadUnit<D>(fast.data() + 1, i);
    const uint32_t want = pxkt::LoadUnit<D>(plain.data() + 1, i);
    if (got != want) {
      ADD_FAILURE() << "unit " << i << " of " << from << " to " << to << " bits: " << got
                    << " instead of " << want;
      return;
    }
  }
  EXPECT_EQ(fast[0], 0x5A) << "a store landed before the run";
}

TEST(RgbRescaleRuns, EveryValueOfEveryWideningIsRescaleDepths) {
  int served = 0;
  for (int from = 1; from <= 16; ++from) {
    for (int to = from + 1; to <= 16; ++to) {
      SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " bits");
      if (pxkt::CanScaleUpRun(2, from, to)) {
        ExpectEveryValueAsRescaleDepth<uint16_t, uint16_t>(from, to);
        ++served;
      }
      if (pxkt::CanScaleUpRun(1, from, to)) {
        ExpectEveryValueAsRescaleDepth<uint8_t, uint16_t>(from, to);
        if (to <= 8) ExpectEveryValueAsRescaleDepth<uint8_t, uint8_t>(from, to);
        ++served;
      }
    }
  }
  EXPECT_GT(served, 0);
}

TEST(RgbRescaleRuns, ServesTheLibrarysWideningsAndNothingTheLanesWouldGetWrong) {
  struct Case {
    uint32_t sourceBytes;
    int from, to;
    bool served;
  };
  const Case cases[] = {
      {2, 10, 12, true},
      {2, 10, 16, true},
      {2, 12, 16, true},
      {1, 6, 8, true},
      {1, 6, 16, true},
      {1, 8, 16, true},
      {2, 12, 12, false},
      {2, 16, 12, false},
      {1, 0, 8, false},
      {2, 12, 17, false},
      // 65535 x 65535 / 511 passes 2^23, where one add no longer rounds a float.
      {2, 9, 16, false},
      {2, 1, 16, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pxkt::CanScaleUpRun(c.sourceBytes, c.from, c.to), c.served)
        << c.sourceBytes << "-byte units, " << c.from << " to " << c.to << " bits";
  }
}

struct RepackCase {
  Format source, destination;
  int32_t (*convert)(const PXKT_Image&, PXKT_Image&);
};

// Rows of 1,031 pixels span three stretches of the staged walk and end in a partial vector;
// every source and destination layout of the widenings, LSB and MSB, dense and with padded rows.
// The device groups take the same comparison.
TEST(RgbRescaleRuns, WideningRepacksMatchThePlainWalk) {
  const RepackCase cases[] = {
      {Rgb(12, RGB, kLsb), Rgb(16, BGR, kLsb), pxkt::ConvertRGBToBGR},
      {Rgb(12, RGB, kLsb), Rgb(16, BGR, kMsb), pxkt::ConvertRGBToBGR},
      {Rgb(10, RGB, kLsb), Rgb(12, BGR, kMsb), pxkt::ConvertRGBToBGR},
      {Rgb(10, RGB, kLsb), Rgb(12, BGRA, kLsb), pxkt::ConvertRGBToBGR},
      {Rgb(12, RGB, kLsb), Rgb(10, BGRA, kMsb), pxkt::ConvertRGBToBGR},
      {Rgb(8, RGB, kLsb), Rgb(16, BGRA, kLsb), pxkt::ConvertRGBToBGR},
      {Rgb(6, RGB, kLsb), Rgb(8, BGR, kLsb), pxkt::ConvertRGBToBGR},
      {Rgb(12, RGB, kLsb), Rgb(16, RGB, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(10, RGB, kLsb), Rgb(12, RGBA, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(12, RGBA, kLsb), Rgb(16, RGB, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(10, RGBA, kLsb), Rgb(16, RGBA, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(8, RGBA, kMsb), Rgb(16, RGBA, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(6, RGB, kMsb), Rgb(8, RGB, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(6, RGBA, kMsb), Rgb(10, RGBA, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(6, RGB, kLsb), Rgb(12, RGB, kLsb), pxkt::ConvertRGBToRGB},
      {Rgb(10, BGR, kLsb), Rgb(16, RGB, kLsb), pxkt::ConvertBGRToRGB},
      {Rgb(12, BGRA, kLsb), Rgb(16, RGB, kLsb), pxkt::ConvertBGRToRGB},
      // The 10-bit device groups to words go through their own lanes.
      {Rgb(10, QVARX, kMsb), Rgb(10, RGB, kLsb), pxkt::ConvertQVARXToRGB},
      {Rgb(10, QVARX, kMsb), Rgb(12, RGB, kLsb), pxkt::ConvertQVARXToRGB},
      {Rgb(10, QVARX, kMsb), Rgb(16, RGB, kLsb), pxkt::ConvertQVARXToRGB},
  };
  const uint32_t width = 1031, height = 3;
  uint32_t seed = 7;
  for (const RepackCase& c : cases) {
    for (const uint64_t pad : {uint64_t{0}, uint64_t{6}}) {
      // A 10-bit group frame is one run of groups, not rows.
      if (pad != 0 && c.source.layout.order == QVARX) continue;
      const PXKT_ImageParameters sp = Params(width, height, c.source);
      const PXKT_ImageParameters dp = Params(width, height, c.destination);
      GuardedBuffer in(static_cast<size_t>(FrameBytes(sp) + pad * height), 3);
      // Random words hold values above their depth too, which the walk rescales as they are.
      FillRandom(in.data(), in.size(), ++seed);
      const PXKT_Image source = ImageOver(sp, in);
      const pxkt::ConversionFunction convert = c.convert;
      const PathResults r = ConvertBothWays(convert, source, dp, FrameBytes(dp), 5, seed);
      SCOPED_TRACE(
          std::to_string(c.source.bits) + "-bit order " + std::to_string(c.source.layout.order) +
          " to " + std::to_string(c.destination.bits) + "-bit order " +
          std::to_string(c.destination.layout.order) + " alignment " +
          std::to_string(c.destination.layout.alignment) + ", row padding " + std::to_string(pad));
      EXPECT_EQ(r.plainCode, PxktResult::kOk);
      EXPECT_EQ(r.fastCode, r.plainCode);
      EXPECT_TRUE(r.fast == r.plain) << "the fast path wrote different bytes";
      EXPECT_TRUE(r.guardsIntact) << "a write landed outside the destination";
    }
  }
}

}  // namespace
}  // namespace pxkt_test
