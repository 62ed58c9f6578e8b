/*
 * Derives the constants with which integer lane kernels reproduce the floating-point conversions
 * between 8-bit YCbCr and RGB. For the inverse direction, the formula's luma and chroma terms are
 * tabulated first, then multipliers and biases are fitted to those tables. The forward direction
 * turns the matrix coefficients into four-decimal integers and fits the chroma quotients at full
 * range. Each pair of colorimetry and range is worked out once, on its first request, and kept in
 * a function-local static. A pair without exact constants yields null, so callers need another
 * path for it.
 */
#include "convert/common/ycbcr8_lanes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "model/image_model.h"

namespace pxkt {

namespace {

// Chroma terms this near a half are checked against the formula for every luma.
constexpr double kTieMargin = 1e-9;

bool NearHalf(double t) { return std::fabs(t - std::floor(t) - 0.5) <= kTieMargin; }

// Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
int64_t Nearest(double t) { return static_cast<int64_t>(std::floor(t + 0.5)); }

// The offset n with clamp(luma[y] + n) == component(y) for every 8-bit luma y, read off the
// formula; false when the component is not luma plus a constant.
template <typename Component>
bool OffsetFromFormula(const int64_t* luma, Component component, int64_t& n) {
  // A result of 0 or 255 may have been clamped and only bounds the offset, so the offset is read
  // from the first luma whose result lies strictly between. The second loop then proves it for all
  // 256 lumas, clamped ones included.
  bool found = false;
  for (int y = 0; y < 256 && !found; ++y) {
    const int64_t v = component(y);
    if (v > 0 && v < 255) {
      n = v - luma[y];
      found = true;
    }
  }
  if (!found) return false;
  for (int y = 0; y < 256; ++y) {
    if (detail::Clamp(luma[y] + n, 255) != component(y)) return false;
  }
  return true;
}

// The constants mean something only when `exact` is set; a build that gives up early leaves them
// partly filled.
struct Entry {
  YCbCrToRgb8Lanes lanes;
  bool exact = false;
};

// The formula's terms at 8 bits, each computed as YCbCrToRgbPixel computes it.
struct Terms {
  int64_t luma[256];
  // Chroma centred on zero and, for limited range, already widened; the r, b and g terms and the
  // fits for them are functions of this value, not of the raw byte.
  int64_t expanded[256];
  int64_t r[256], b[256];
  int64_t g[256][256];  // [Cb][Cr]
  // Pairs whose green is not luma plus one constant for every luma; their g entry is not to be
  // used.
  bool exception[256][256];
  int exceptions = 0;
};

bool ComputeTerms(uint32_t colorimetry, bool fullRange, Terms& t) {
  const ColorimetryCoefficients& k = kColorimetryTable[colorimetry - 1];
  const detail::InverseGreen& ig = detail::InverseGreenFor(colorimetry);
  for (int v = 0; v < 256; ++v) {
    const int64_t centred = v - 128;
    // Luma stays unclamped here: limited-range codes below 16 go negative, because clamping comes
    // only after the chroma term is added.
    t.luma[v] = fullRange
                    ? v
                    : static_cast<int64_t>(std::floor(
                          (static_cast<double>(v) - std::ldexp(1.0, 0) * 16.0) * kExpandY + 0.5));
    t.expanded[v] = fullRange
                        ? centred
                        : static_cast<int64_t>(std::floor(
                              static_cast<double>(static_cast<float>(centred) * kExpandC) + 0.5));
  }
  for (int c = 0; c < 256; ++c) {
    const double e = static_cast<double>(t.expanded[c]);
    const double r = e * k.crScale;
    const double b = e * k.cbScale;
    t.r[c] = Nearest(r);
    t.b[c] = Nearest(b);
    const auto pixel = [&](int y, int cb, int cr) {
      return YCbCrToRgbPixel(y, cb, cr, colorimetry, 8, fullRange);
    };
    // Rounding the chroma term apart from luma can differ from rounding the formula's whole sum
    // when the term sits near a half. The offset is then taken from the formula itself, with the
    // other chroma at its neutral 128. Red and blue have no exception list, so one failure rejects
    // the whole table.
    if (NearHalf(r) && !OffsetFromFormula(
                           t.luma, [&](int y) { return int64_t{pixel(y, 128, c).r}; }, t.r[c])) {
      return false;
    }
    if (NearHalf(b) && !OffsetFromFormula(
                           t.luma, [&](int y) { return int64_t{pixel(y, c, 128).b}; }, t.b[c])) {
      return false;
    }
  }
  for (int cb = 0; cb < 256; ++cb) {
    for (int cr = 0; cr < 256; ++cr) {
      const double s = -(ig.crFactor * static_cast<double>(t.expanded[cr])) -
                       ig.cbFactor * static_cast<double>(t.expanded[cb]);
      t.g[cb][cr] = Nearest(s);
      t.exception[cb][cr] = false;
      if (!NearHalf(s)) continue;
      const auto green = [&](int y) {
        return int64_t{YCbCrToRgbPixel(y, cb, cr, colorimetry, 8, fullRange).g};
      };
      // Green depends on both chroma bytes, so a pair that fails is recorded as an exception
      // instead of ending the build.
      if (!OffsetFromFormula(t.luma, green, t.g[cb][cr])) {
        t.exception[cb][cr] = true;
        ++t.exceptions;
      }
    }
  }
  return true;
}

// Flooring keeps the remaining low part within 0..255 for negative slopes as well: -300 splits
// into -2 and 212, since -2 x 256 + 212 = -300.
constexpr int64_t HighPart(int64_t slope) { return detail::FloorDivide(slope, 256); }

// The linear green form with these slopes on every pair but the exceptions, if a bias exists
// and the two 16-bit multiply-adds of the kernels hold every sum.
bool FitGreen(const Terms& t, int64_t gCr, int64_t gCb, YCbCrToRgb8Lanes& lanes) {
  int64_t low = INT64_MIN, high = INT64_MAX, magnitude = 0;
  for (int c = 0; c < 256; ++c) {
    magnitude = std::max(magnitude, t.expanded[c] < 0 ? -t.expanded[c] : t.expanded[c]);
  }
  for (int cb = 0; cb < 256; ++cb) {
    for (int cr = 0; cr < 256; ++cr) {
      if (t.exception[cb][cr]) continue;
      // The biased sum divided by kGreenUnit and floored must give g, so each pair admits a window
      // of kGreenUnit consecutive biases starting at `least`. One bias serves all pairs only if
      // the windows intersect.
      const int64_t least =
          t.g[cb][cr] * kGreenUnit - (gCr * t.expanded[cr] + gCb * t.expanded[cb]);
      low = std::max(low, least);
      high = std::min(high, least + kGreenUnit - 1);
    }
  }
  if (low > high) return false;
  // The middle of the common window: 10..15 gives 12. Build admits at most two exceptions, so both
  // limits have been narrowed from their extreme starting values and the subtraction cannot
  // overflow.
  const int64_t bias = low + (high - low) / 2;
  // Worst cases of the high-part and low-part sums, taken at the largest chroma magnitude.
  // Recombined as 256 x highs + lows plus the bias, they must stay below 2^31, and each high part
  // must fit a signed word.
  const int64_t highs = magnitude * (std::abs(HighPart(gCr)) + std::abs(HighPart(gCb)));
  const int64_t lows = magnitude * (gCr - 256 * HighPart(gCr) + gCb - 256 * HighPart(gCb));
  if (HighPart(gCr) < -32768 || HighPart(gCr) > 32767 || HighPart(gCb) < -32768 ||
      HighPart(gCb) > 32767 || 256 * highs + lows + std::abs(bias) >= (int64_t{1} << 31)) {
    return false;
  }
  lanes.gCr = static_cast<int32_t>(gCr);
  lanes.gCb = static_cast<int32_t>(gCb);
  lanes.gBias = static_cast<int32_t>(bias);
  return true;
}

// The part of a factor beyond 1 in steps of 1/32768, the starting slope for FitRounding: 1.5 gives
// 16384 and 0.5 gives -16384.
int64_t Centre(double factor) { return std::llround((factor - 1.0) * 32768.0); }

Entry Build(uint32_t colorimetry, bool fullRange) {
  // On the heap because the green table alone takes 256 x 256 x 8 bytes, half a megabyte.
  const std::unique_ptr<Terms> terms = std::make_unique<Terms>();
  Terms& t = *terms;
  Entry entry;
  YCbCrToRgb8Lanes& lanes = entry.lanes;
  lanes.limited = !fullRange;
  // The limit of two exceptions also bounds the unchecked writes to lanes.exceptions further down.
  if (!ComputeTerms(colorimetry, fullRange, t) || t.exceptions > 2) return entry;
  // Full range needs neither fit: its luma is the byte itself and its chroma the byte minus 128.
  if (lanes.limited) {
    lanes.luma = FitRounding(
        256, [](int i) { return int64_t{i} - 16; }, [&](int i) { return t.luma[i]; },
        Centre(kExpandY));
    lanes.chroma = FitRounding(
        256, [](int i) { return int64_t{i} - 128; }, [&](int i) { return t.expanded[i]; },
        Centre(kExpandC));
    if (!lanes.luma.exact || !lanes.chroma.exact) return entry;
  }
  const ColorimetryCoefficients& k = kColorimetryTable[colorimetry - 1];
  lanes.r = FitRounding(
      256, [&](int i) { return t.expanded[i]; }, [&](int i) { return t.r[i]; }, Centre(k.crScale));
  lanes.b = FitRounding(
      256, [&](int i) { return t.expanded[i]; }, [&](int i) { return t.b[i]; }, Centre(k.cbScale));
  if (!lanes.r.exact || !lanes.b.exact) return entry;
  int found = 0;
  for (int cb = 0; cb < 256; ++cb) {
    for (int cr = 0; cr < 256; ++cr) {
      // Cb goes in the low half and Cr in the high half: Cb 3 with Cr 5 is stored as 327683.
      if (t.exception[cb][cr]) lanes.exceptions[found++] = static_cast<uint32_t>(cb | (cr << 16));
    }
  }
  // The green slopes nearest the formula's factors, then their neighbours.
  const detail::InverseGreen& ig = detail::InverseGreenFor(colorimetry);
  const int64_t crSlope = std::llround(-ig.crFactor * static_cast<double>(kGreenUnit));
  const int64_t cbSlope = std::llround(-ig.cbFactor * static_cast<double>(kGreenUnit));
  for (int64_t d = 0; d <= 6; ++d) {
    for (int64_t i = -d; i <= d; ++i) {
      for (int64_t j = -d; j <= d; ++j) {
        // Only the ring at distance d is tried, as the inner ones have already failed: one
        // candidate at d = 0, eight at d = 1, 169 in all up to d = 6.
        if (std::max(std::abs(i), std::abs(j)) != d) continue;
        if (FitGreen(t, crSlope + i, cbSlope + j, lanes)) {
          entry.exact = true;
          return entry;
        }
      }
    }
  }
  return entry;
}

template <int Index>
const Entry& EntryFor() {
  // An even Index is limited range and an odd one full: Index 3 is colorimetry 2 at full range.
  static const Entry entry = Build(Index / 2 + 1, Index % 2 != 0);
  return entry;
}

struct ForwardEntry {
  RgbToYCbCr8Lanes lanes;
  bool exact = false;
};

// round(d / scale) for d = -255..255, as RgbToYCbCrPixel computes it, as a rounding form of d.
RoundingFit FitQuotient(double scale) {
  return FitRounding(
      511, [](int i) { return int64_t{i} - 255; },
      [scale](int i) {
        // std::round takes halves away from zero, so -2.5 becomes -3 where Nearest would give -2;
        // the fit has to follow this rule.
        return static_cast<int64_t>(std::round(static_cast<double>(i - 255) / scale));
      },
      Centre(1.0 / scale));
}

// kx x 10^4 when kx is a four-decimal number to within 10^-13, else 0.
int16_t Decimal(double k) {
  const double scaled = k * 10000.0;
  const double nearest = std::round(scaled);
  // For example 0.299 gives 2990. Zero itself is refused, which leaves 0 free to mean that there
  // is no such form.
  return std::fabs(scaled - nearest) < 1e-9 && nearest > 0 && nearest < 10000
             ? static_cast<int16_t>(nearest)
             : int16_t{0};
}

// Byte and word factors of the sum tb x B + tg x G + tr x R: a byte factor of B (or R) times its
// word factor gives tb (or tr), and the green byte factors times the word factors add up to tg.
// The first fit in a fixed search order; false when there is none.
bool FitByteSums(int64_t tb, int64_t tg, int64_t tr, ByteSums& sums) {
  // A pair of byte factors whose products with bytes 0..255 all fit a signed word.
  const auto fits = [](int64_t x, int64_t y) {
    // The extreme sums come from bytes of 255 under the positive factors alone or the negative
    // ones alone: 100 and 28 reach 32640 and fit, 100 and 29 reach 32895 and do not.
    return 255 * (std::max<int64_t>(x, 0) + std::max<int64_t>(y, 0)) <= 32767 &&
           255 * (std::min<int64_t>(x, 0) + std::min<int64_t>(y, 0)) >= -32768;
  };
  for (int64_t a = -128; a < 128; ++a) {
    if (a == 0 || tb % a != 0 || std::abs(tb / a) > 32767) continue;
    const int64_t wb = tb / a;
    for (int64_t c = -128; c < 128; ++c) {
      if (c == 0 || tr % c != 0 || std::abs(tr / c) > 32767) continue;
      // Never zero, since the callers pass a nonzero tr; the remainder by wr below depends on
      // that.
      const int64_t wr = tr / c;
      for (int64_t b = -128; b < 128; ++b) {
        // What green still lacks after b x wb must be a multiple of wr: with tg 500, b 2, wb 100
        // and wr 50, the rest is 300 and d is 6.
        const int64_t rest = tg - b * wb;
        if (rest % wr != 0 || rest / wr < -128 || rest / wr > 127) continue;
        const int64_t d = rest / wr;
        if (!fits(a, b) || !fits(c, d)) continue;
        sums.bytes[0] = static_cast<int8_t>(a);
        sums.bytes[1] = static_cast<int8_t>(b);
        sums.bytes[2] = static_cast<int8_t>(c);
        sums.bytes[3] = static_cast<int8_t>(d);
        sums.words[0] = static_cast<int16_t>(wb);
        sums.words[1] = static_cast<int16_t>(wr);
        return true;
      }
    }
  }
  return false;
}

ForwardEntry BuildForward(uint32_t colorimetry, bool fullRange) {
  ForwardEntry entry;
  const ColorimetryCoefficients& k = kColorimetryTable[colorimetry - 1];
  entry.lanes.limited = !fullRange;
  entry.lanes.kr = k.kr;
  entry.lanes.kg = k.kg;
  entry.lanes.kb = k.kb;
  entry.lanes.factors = detail::LimitedForwardFor(colorimetry);
  entry.lanes.decimalR = Decimal(k.kr);
  entry.lanes.decimalG = Decimal(k.kg);
  entry.lanes.decimalB = Decimal(k.kb);
  const bool decimals =
      entry.lanes.decimalR != 0 && entry.lanes.decimalG != 0 && entry.lanes.decimalB != 0;
  RgbToYCbCr8Lanes& l = entry.lanes;
  // The result does not affect `exact`; without a fit, the sums keep their initial values.
  if (decimals) FitByteSums(6 * l.decimalB, 6 * l.decimalG, 6 * l.decimalR, l.luma6);
  if (!fullRange) {
    if (decimals) {
      // This sum is 20000 x (B - Y), with Y the decimal-weighted luma; the next is the same for R.
      // Decimals 2990, 5870 and 1140 give blue factors 17720, -11740 and -5980, which add up to
      // zero, so greys have no chroma.
      FitByteSums(20000 - 2 * l.decimalB, -2 * l.decimalG, -2 * l.decimalR, l.blue);
      FitByteSums(-2 * l.decimalB, -2 * l.decimalG, 20000 - 2 * l.decimalR, l.red);
    }
    entry.exact = decimals;
    return entry;
  }
  entry.lanes.cb = FitQuotient(k.cbScale);
  entry.lanes.cr = FitQuotient(k.crScale);
  // Full range also needs both quotient fits, whereas limited range rests on the decimals alone.
  entry.exact = entry.lanes.cb.exact && entry.lanes.cr.exact && decimals;
  return entry;
}

template <int Index>
const ForwardEntry& ForwardEntryFor() {
  static const ForwardEntry entry = BuildForward(Index / 2 + 1, Index % 2 != 0);
  return entry;
}

}  // namespace

const RgbToYCbCr8Lanes* RgbToYCbCr8LanesFor(uint32_t colorimetry, bool fullRange) {
  if (!IsValidColorimetry(colorimetry)) return nullptr;
  const ForwardEntry* entry = nullptr;
  // Turns the run-time pair into a template index, so only the requested entry is built. The
  // default case stands for index 5; a colorimetry numbered above 3 would land there too and needs
  // cases of its own.
  switch (2 * (colorimetry - 1) + (fullRange ? 1 : 0)) {
    case 0:
      entry = &ForwardEntryFor<0>();
      break;
    case 1:
      entry = &ForwardEntryFor<1>();
      break;
    case 2:
      entry = &ForwardEntryFor<2>();
      break;
    case 3:
      entry = &ForwardEntryFor<3>();
      break;
    case 4:
      entry = &ForwardEntryFor<4>();
      break;
    default:
      entry = &ForwardEntryFor<5>();
      break;
  }
  return entry->exact ? &entry->lanes : nullptr;
}

const YCbCrToRgb8Lanes* YCbCrToRgb8LanesFor(uint32_t colorimetry, bool fullRange) {
  if (!IsValidColorimetry(colorimetry)) return nullptr;
  const Entry* entry = nullptr;
  // The same index as in the forward lookup, and it must match how EntryFor decodes it. The
  // returned pointer refers to a static, so callers do not free it.
  switch (2 * (colorimetry - 1) + (fullRange ? 1 : 0)) {
    case 0:
      entry = &EntryFor<0>();
      break;
    case 1:
      entry = &EntryFor<1>();
      break;
    case 2:
      entry = &EntryFor<2>();
      break;
    case 3:
      entry = &EntryFor<3>();
      break;
    case 4:
      entry = &EntryFor<4>();
      break;
    default:
      entry = &EntryFor<5>();
      break;
  }
  return entry->exact ? &entry->lanes : nullptr;
}

}  // namespace pxkt
