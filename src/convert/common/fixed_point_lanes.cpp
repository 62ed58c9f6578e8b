#include "convert/common/fixed_point_lanes.h"

#include <initializer_list>
#include <utility>

#include "convert/common/fixed_point_ycbcr.h"
#include "convert/common/lane_fits.h"

namespace pxkt {

namespace {

using detail::FloorDivide;

constexpr int64_t RoundToNearest(int64_t n, int64_t d) { return FloorDivide(2 * n + d, 2 * d); }

constexpr int64_t Magnitude(int64_t v) { return v < 0 ? -v : v; }

// floor((factor x c + 5000) / 10^4): the R or B offset the lanes must give.
constexpr int64_t ExactOffset(int64_t factor, int64_t c) {
  return FloorDivide(factor * c + 5000, 10000);
}

// The R or B offset as a rounding lane form of the centred sample; the fixed-point kernels
// handle exceptions that add one only.
constexpr RoundingFit FitOffset(int64_t factor) {
  const int64_t centre = RoundToNearest((factor - 10000) * 32768, 10000);
  return FitRounding(
      256, [](int i) { return int64_t{i} - 128; },
      [factor](int i) { return ExactOffset(factor, int64_t{i} - 128); }, centre);
}

constexpr bool OffsetExact(const RoundingFit& fit) {
  return fit.exact && fit.minus == kNoException;
}

// The green slopes: -(gNumerator / gDivisor) / 10^4 at the binary point, rounded.
constexpr int64_t GreenSlope(int64_t numerator, int64_t divisor) {
  return -RoundToNearest(numerator * kGreenUnit, divisor * 10000);
}

// The biases with which the green lane term is floor((5000 - gCr - gCb) / 10^4) for every
// (Cb, Cr); empty (low above high) when the rounded slopes admit none.
struct BiasRange {
  int64_t low, high;
};

// The range over the Cb values [first, first + count).
constexpr BiasRange GreenBiasRows(const FixedPointCoefficients& k, int64_t first, int64_t count) {
  const int64_t gCr = GreenSlope(k.gCrNumerator, k.gDivisor);
  const int64_t gCb = GreenSlope(k.gCbNumerator, k.gDivisor);
  int64_t crTerm[256] = {};
  for (int64_t c = -128; c < 128; ++c) {
    crTerm[c + 128] = RoundedDivide(k.gCrNumerator * c, k.gDivisor);
  }
  BiasRange range{INT64_MIN, INT64_MAX};
  for (int64_t cb = first; cb < first + count; ++cb) {
    const int64_t cbTerm = RoundedDivide(k.gCbNumerator * cb, k.gDivisor);
    for (int64_t cr = -128; cr < 128; ++cr) {
      const int64_t g = FloorDivide(5000 - crTerm[cr + 128] - cbTerm, 10000);
      const int64_t low = g * kGreenUnit - (gCr * cr + gCb * cb);
      if (low > range.low) range.low = low;
      if (low + kGreenUnit - 1 < range.high) range.high = low + kGreenUnit - 1;
    }
  }
  return range;
}

// Eight Cb values make one constant evaluation, short enough for every compiler's step limit.
constexpr int kCbPerChunk = 8;

template <int Set, int Chunk>
constexpr BiasRange kBiasChunk = GreenBiasRows(kFixedPointCoefficients[Set],
                                               -128 + kCbPerChunk * Chunk, kCbPerChunk);

template <int Set, int... Chunks>
constexpr BiasRange MergeChunks(std::integer_sequence<int, Chunks...>) {
  BiasRange range{INT64_MIN, INT64_MAX};
  for (const BiasRange& c : {kBiasChunk<Set, Chunks>...}) {
    if (c.low > range.low) range.low = c.low;
    if (c.high < range.high) range.high = c.high;
  }
  return range;
}

template <int Set>
constexpr BiasRange kGreenBias =
    MergeChunks<Set>(std::make_integer_sequence<int, 256 / kCbPerChunk>{});

// The vector code splits each green slope into a high part and a low byte for two 16-bit
// multiply-adds; the high part times 256, and the whole sum, stay inside 32 bits.
constexpr int64_t HighPart(int64_t slope) { return FloorDivide(slope, 256); }

constexpr bool GreenLaneFits(int64_t gCr, int64_t gCb, int64_t bias) {
  const int64_t high = 128 * (Magnitude(HighPart(gCr)) + Magnitude(HighPart(gCb)));
  const int64_t low = 128 * (gCr - 256 * HighPart(gCr) + gCb - 256 * HighPart(gCb));
  return HighPart(gCr) >= -32768 && HighPart(gCb) >= -32768 && HighPart(gCr) < 32768 &&
         HighPart(gCb) < 32768 && 256 * high + low + Magnitude(bias) < (int64_t{1} << 31);
}

struct Derivation {
  FixedPointLanes lanes;
  bool exact;
};

constexpr Derivation Derive(const FixedPointCoefficients& k, const RoundingFit& b,
                            const RoundingFit& r, const BiasRange& bias) {
  const int64_t gCr = GreenSlope(k.gCrNumerator, k.gDivisor);
  const int64_t gCb = GreenSlope(k.gCbNumerator, k.gDivisor);
  const int64_t gBias = (bias.low + bias.high) / 2;
  const FixedPointLanes lanes{b.slope,
                              r.slope,
                              b.plus,
                              r.plus,
                              static_cast<int32_t>(gCr),
                              static_cast<int32_t>(gCb),
                              static_cast<int32_t>(gBias)};
  const bool exact =
      OffsetExact(b) && OffsetExact(r) && bias.low <= bias.high && GreenLaneFits(gCr, gCb, gBias);
  return {lanes, exact};
}

// Each fit is a constant evaluation of its own.
template <int Set>
constexpr RoundingFit kBlueFit = FitOffset(kFixedPointCoefficients[Set].cbFactor);
template <int Set>
constexpr RoundingFit kRedFit = FitOffset(kFixedPointCoefficients[Set].crFactor);
template <int Set>
constexpr Derivation kDerivedSet = Derive(kFixedPointCoefficients[Set], kBlueFit<Set>, kRedFit<Set>,
                                          kGreenBias<Set>);

constexpr Derivation kDerived[3] = {kDerivedSet<0>, kDerivedSet<1>, kDerivedSet<2>};

static_assert(kDerived[0].exact && kDerived[1].exact && kDerived[2].exact,
              "the lane forms must give the rounded divisions for every 8-bit Cb and Cr");

}  // namespace

const FixedPointLanes kFixedPointLanes[3] = {kDerived[0].lanes, kDerived[1].lanes,
                                             kDerived[2].lanes};

}  // namespace pxkt
