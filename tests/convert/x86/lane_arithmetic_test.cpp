// The rewritten arithmetic the fast kernels compute, against the formulas it replaces, for every
// input it can meet.
#include <gtest/gtest.h>

#include <cstdint>

#include "convert/common/fixed_point_lanes.h"
#include "convert/common/fixed_point_ycbcr.h"
#include "convert/common/ycbcr8_lanes.h"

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

}  // namespace
}  // namespace pxkt_test
