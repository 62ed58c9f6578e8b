// The rewritten arithmetic the fast kernels compute, against the formulas it replaces, for every
// input it can meet.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <type_traits>
#include <vector>

#include "convert/common/colour_arithmetic.h"
#include "convert/common/fast_kernels.h"
#include "convert/common/fixed_point_lanes.h"
#include "convert/common/fixed_point_ycbcr.h"
#include "convert/common/ycbcr8_lanes.h"
#include "convert/ycbcr444/unit_runs.h"
#include "engine/fast_paths.h"

namespace pxkt_test {
namespace {

// Luma plus the pair's three lane offsets, clamped, equals the rounded divisions of the 8-bit
// capture path for every luma, Cb and Cr of each coefficient set.
TEST(LaneArithmetic, FixedPointOffsetsGiveThePixelFormulaForEverySample) {
  for (int set = 0; set < 3; ++set) {
    const pxkt::FixedPointCoefficients& k = pxkt::kFixedPointCoefficients[set];
    const pxkt::FixedPointLanes& lanes = pxkt::kFixedPointLanes[set];
    uint64_t mismatches = 0;
    for (uint32_t cb = 0; cb < 256; ++cb) {
      for (uint32_t cr = 0; cr < 256; ++cr) {
        const pxkt::FixedPointChroma chroma = pxkt::MakeFixedPointChroma(k, cb, cr);
        const pxkt::PixelOffsets o = pxkt::FixedPointLaneOffsets(lanes, cb, cr);
        for (uint32_t y = 0; y < 256; ++y) {
          uint8_t expected[3];
          pxkt::FixedPointPixel(k, chroma, y, expected);
          const int32_t luma = static_cast<int32_t>(y);
          mismatches += pxkt::ClampByte(luma + o.r) != expected[0];
          mismatches += pxkt::ClampByte(luma + o.g) != expected[1];
          mismatches += pxkt::ClampByte(luma + o.b) != expected[2];
        }
      }
    }
    EXPECT_EQ(mismatches, 0u) << "coefficient set " << set + 1;
  }
}

#if defined(__SSE2__)
// Calls f with each lane form the 4:4:4 pair walks may run for a change: a byte table's factor
// lanes, and its half-up lanes where it says they hold.
template <typename F>
void EachLaneForm(const pxkt::TableChange& change, F&& f) {
  f(change.lanes);
  if (change.halfUp) f(pxkt::HalfUpLanes{change.lanes.factor});
}
template <typename Change, typename F>
void EachLaneForm(const Change& change, F&& f) {
  f(change);
}

// Every depth change's four-lane forms equal RescaleDepth on every value of its storage, those
// beyond the depth included, which random frames of 16-bit units nearly always hold.
TEST(LaneArithmetic, DepthChangeLanesGiveRescaleDepthForEveryValue) {
  uint32_t halfUp = 0;
  for (int from : {6, 8, 10, 12, 16}) {
    for (int to : {6, 8, 10, 12, 16}) {
      uint64_t mismatches = 0;
      const auto check = [&](const auto& lanes, uint32_t values) {
        for (uint32_t v = 0; v < values; v += 4) {
          alignas(16) uint32_t out[4];
          const __m128i in = _mm_setr_epi32(static_cast<int>(v), static_cast<int>(v + 1),
                                            static_cast<int>(v + 2), static_cast<int>(v + 3));
          _mm_store_si128(reinterpret_cast<__m128i*>(out), lanes.Lanes(in));
          for (uint32_t k = 0; k < 4; ++k)
            mismatches += out[k] != pxkt::RescaleDepth(v + k, from, to);
        }
      };
      const auto bytes = [&](const auto& c) {
        if constexpr (std::is_same<std::decay_t<decltype(c)>, pxkt::TableChange>::value)
          halfUp += c.halfUp;
        EachLaneForm(c, [&](const auto& lanes) { check(lanes, 256); });
      };
      const bool ran = from <= 8
                           ? pxkt::WithChange<uint8_t>(from, to, bytes)
                           : pxkt::WithChange<uint16_t>(from, to, [&](const auto& c) {
                               EachLaneForm(c, [&](const auto& lanes) { check(lanes, 65536); });
                             });
      EXPECT_TRUE(ran);
      EXPECT_EQ(mismatches, 0u) << from << " to " << to << " bits";
    }
  }
  // The half-up form is checked above wherever a table claims it; some tables must.
  EXPECT_GT(halfUp, 0u);
}
#endif

// YCbCrToRgbPixel at 8 bits equals its lane form (expanded luma plus the pair's offsets, clamped)
// for every luma and every (Cb, Cr) pair outside the listed exceptions, in each colorimetry and
// range; every one of them has lanes, and each exception really is one.
TEST(LaneArithmetic, DoublePrecisionLanesGiveThePixelFormulaForEverySample) {
  for (uint32_t colorimetry : {1u, 2u, 3u}) {
    for (bool fullRange : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colorimetry " << colorimetry << ", full " << fullRange);
      const pxkt::YCbCrToRgb8Lanes* lanes = pxkt::YCbCrToRgb8LanesFor(colorimetry, fullRange);
      ASSERT_NE(lanes, nullptr);
      uint64_t mismatches = 0;
      for (uint32_t cb = 0; cb < 256; ++cb) {
        for (uint32_t cr = 0; cr < 256; ++cr) {
          bool differs = false;
          for (uint32_t y = 0; y < 256; ++y) {
            const pxkt::Rgb plain = pxkt::YCbCrToRgbPixel(y, cb, cr, colorimetry, 8, fullRange);
            const pxkt::Rgb lane = pxkt::YCbCrToRgb8LaneModel(*lanes, y, cb, cr);
            differs = differs || plain.r != lane.r || plain.g != lane.g || plain.b != lane.b;
          }
          mismatches += differs != pxkt::IsLaneException(*lanes, cb, cr);
        }
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

// The vector rows from 8-bit RGB (the limited range's product form in place of the division, the
// full range's four-decimal luma) against the C rows on all 2^24 RGB triples, in each
// colorimetry and range: every triple gives its luma and chroma in 4:4:4, and lies once on each
// side of a pair, so it also gives the chroma of the 4:2:0 (odd pixel) and "CbY0CrY1" (even
// pixel) rows; the 4:2:0 rows also run without chroma, as on even lines.
TEST(LaneArithmetic, RowsFromRgb8GiveTheCRowsForEveryTriple) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2";
  const pxkt::FastKernels fast = pxkt::Avx2FastKernels();
  const pxkt::FastKernels plain = pxkt::CFastKernels();
  constexpr uint64_t kPixels = 1 << 16;  // one red value's triples
  // A lead pixel (and a last one) around the triples shifts them by one pair side; 4 bytes of
  // slack past the end.
  std::vector<uint8_t> rgb(3 * (kPixels + 2) + 4, 0);
  std::vector<uint8_t> a(4 * kPixels + 8), b(4 * kPixels + 8);
  for (uint32_t colorimetry : {1u, 2u, 3u}) {
    for (bool fullRange : {false, true}) {
      SCOPED_TRACE(testing::Message() << "colorimetry " << colorimetry << ", full " << fullRange);
      const pxkt::RgbToYCbCr8Lanes* lanes = pxkt::RgbToYCbCr8LanesFor(colorimetry, fullRange);
      ASSERT_NE(lanes, nullptr);
      // A fast row that left its pixels to the C row would only compare the C row with itself.
      EXPECT_EQ(
          fast.RGB8ToPlanar420(rgb.data(), a.data(), a.data() + 64, a.data() + 96, 32, *lanes),
          32u);
      EXPECT_EQ(fast.RGB8ToCbY0CrY1(rgb.data(), a.data(), 32, *lanes), 32u);
      uint64_t mismatches = 0;
      const auto compare = [&](auto&& run) {
        std::fill(a.begin(), a.end(), 0);
        std::fill(b.begin(), b.end(), 0);
        run(fast, a.data());
        run(plain, b.data());
        mismatches += a != b;
      };
      for (uint32_t red = 0; red < 256; ++red) {
        for (uint64_t i = 0; i < kPixels; ++i) {
          uint8_t* p = &rgb[3 * (i + 1)];
          p[0] = static_cast<uint8_t>(red);
          p[1] = static_cast<uint8_t>(i >> 8);
          p[2] = static_cast<uint8_t>(i);
        }
        for (uint64_t lead : {0, 1}) {
          const uint8_t* in = &rgb[3 * (1 - lead)];
          const uint64_t pairs = kPixels / 2 + lead;
          compare([&](const pxkt::FastKernels& k, uint8_t* out) {
            const uint64_t n =
                k.RGB8ToPlanar420(in, out, out + 2 * pairs, out + 3 * pairs, pairs, *lanes);
            plain.RGB8ToPlanar420(in + 6 * n, out + 2 * n, out + 2 * pairs + n, out + 3 * pairs + n,
                                  pairs - n, *lanes);
          });
          compare([&](const pxkt::FastKernels& k, uint8_t* out) {
            const uint64_t n = k.RGB8ToPlanar420(in, out, nullptr, nullptr, pairs, *lanes);
            plain.RGB8ToPlanar420(in + 6 * n, out + 2 * n, nullptr, nullptr, pairs - n, *lanes);
          });
          compare([&](const pxkt::FastKernels& k, uint8_t* out) {
            const uint64_t n = k.RGB8ToCbY0CrY1(in, out, pairs, *lanes);
            plain.RGB8ToCbY0CrY1(in + 6 * n, out + 4 * n, pairs - n, *lanes);
          });
        }
        compare([&](const pxkt::FastKernels& k, uint8_t* out) {
          const uint8_t* in = &rgb[3];
          const uint64_t n =
              k.RGB8ToYCbCr444(in, out, out + kPixels, out + 2 * kPixels, kPixels, *lanes);
          plain.RGB8ToYCbCr444(in + 3 * n, out + n, out + kPixels + n, out + 2 * kPixels + n,
                               kPixels - n, *lanes);
        });
      }
      EXPECT_EQ(mismatches, 0u);
    }
  }
}

// A full-range luma ending in exactly one half sends its block of 32 pixels to the formula: at
// the start of a row (whose first block reads nothing before it) and further on, with chroma and
// without, for half-way triples of many kinds among other pixels.
TEST(LaneArithmetic, HalfWayLumaBlocksGiveTheCRows) {
  if (!pxkt::CpuHasAvx2()) GTEST_SKIP() << "no AVX2";
  const pxkt::FastKernels fast = pxkt::Avx2FastKernels();
  const pxkt::FastKernels plain = pxkt::CFastKernels();
  constexpr uint64_t kPairs = 32;
  for (uint32_t colorimetry : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "colorimetry " << colorimetry);
    const pxkt::RgbToYCbCr8Lanes* lanes = pxkt::RgbToYCbCr8LanesFor(colorimetry, true);
    ASSERT_NE(lanes, nullptr);
    // Every 64th half-way triple (N + 5000 a multiple of 10^4), as R | G << 8 | B << 16.
    std::vector<uint32_t> halves;
    uint64_t found = 0;
    for (uint32_t v = 0; v < (1u << 24); ++v) {
      const int64_t n = int64_t{v & 0xFF} * lanes->decimalR +
                        int64_t{(v >> 8) & 0xFF} * lanes->decimalG +
                        int64_t{v >> 16} * lanes->decimalB;
      if ((n + 5000) % 10000 == 0 && found++ % 64 == 0) halves.push_back(v);
    }
    ASSERT_FALSE(halves.empty());
    uint32_t seed = 1;
    for (uint32_t half : halves) {
      for (uint64_t at : {0u, 1u, 17u, 31u, 32u, 63u}) {
        std::vector<uint8_t> rgb(6 * kPairs + 4);
        for (uint8_t& c : rgb) c = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        rgb[3 * at] = static_cast<uint8_t>(half);
        rgb[3 * at + 1] = static_cast<uint8_t>(half >> 8);
        rgb[3 * at + 2] = static_cast<uint8_t>(half >> 16);
        for (bool chroma : {true, false}) {
          std::vector<uint8_t> a(4 * kPairs), b(4 * kPairs);
          const auto run = [&](const pxkt::FastKernels& k, std::vector<uint8_t>& out) {
            uint8_t* const cb = chroma ? out.data() + 2 * kPairs : nullptr;
            uint8_t* const cr = chroma ? out.data() + 3 * kPairs : nullptr;
            const uint64_t n = k.RGB8ToPlanar420(rgb.data(), out.data(), cb, cr, kPairs, *lanes);
            plain.RGB8ToPlanar420(rgb.data() + 6 * n, out.data() + 2 * n, chroma ? cb + n : nullptr,
                                  chroma ? cr + n : nullptr, kPairs - n, *lanes);
          };
          run(fast, a);
          run(plain, b);
          EXPECT_EQ(a, b) << "half-way triple " << std::hex << half << std::dec << " at " << at
                          << (chroma ? ", with chroma" : ", luma only");
        }
      }
    }
  }
}

}  // namespace
}  // namespace pxkt_test
