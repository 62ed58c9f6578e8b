// Depth change and RGB <-> YCbCr arithmetic shared by every converter. The precision of each
// step (single or double, rounding or flooring) is part of the result, so precomputed factors
// keep the operand order of the plain formulas.
#pragma once

#include <cmath>
#include <cstdint>

#include "convert/common/exact_rounding.h"
#include "model/image_model.h"

namespace pxkt {

struct Rgb {
  int32_t r, g, b;
};

struct YCbCr {
  int32_t y, cb, cr;
};

namespace detail {

// F(k) = 2^k - 1, taken through double, truncated and widened to single precision.
inline float DepthMax(int k) {
  return static_cast<float>(static_cast<int64_t>(std::ldexp(1.0, k) - 1.0));
}

struct RescaleFactors {
  float factor[17][17];
  RescaleFactors() {
    for (int s = 0; s <= 16; ++s) {
      for (int d = 0; d <= 16; ++d) {
        factor[s][d] = (s > 0 && s < d) ? DepthMax(d) / DepthMax(s) : 1.0f;
      }
    }
  }
};

inline const RescaleFactors& Factors() {
  static const RescaleFactors factors;
  return factors;
}

inline int64_t Clamp(int64_t v, int64_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Per-colorimetry single-precision factors of the limited-range forward matrix.
struct LimitedForward {
  float kr, kg, kb;
  float cbG, cbR, crG, crB;
};

inline LimitedForward MakeLimitedForward(const ColorimetryCoefficients& k) {
  LimitedForward f;
  f.kr = static_cast<float>(k.kr);
  f.kb = static_cast<float>(k.kb);
  f.kg = (1.0f - f.kr) - f.kb;
  f.cbG = (-f.kg / (1.0f - f.kb)) * 0.5f;
  f.cbR = (f.kr / (1.0f - f.kb)) * 0.5f;
  f.crG = (-f.kg / (1.0f - f.kr)) * 0.5f;
  f.crB = (f.kb / (1.0f - f.kr)) * 0.5f;
  return f;
}

struct LimitedForwardTable {
  LimitedForward entry[3];
  LimitedForwardTable() {
    for (int i = 0; i < 3; ++i) entry[i] = MakeLimitedForward(kColorimetryTable[i]);
  }
};

inline const LimitedForward& LimitedForwardFor(uint32_t colorimetry) {
  static const LimitedForwardTable table;
  return table.entry[colorimetry - 1];
}

// Per-colorimetry double factors of the inverse matrix's green row.
struct InverseGreen {
  double crFactor, cbFactor;
};

struct InverseGreenTable {
  InverseGreen entry[3];
  InverseGreenTable() {
    for (int i = 0; i < 3; ++i) {
      const ColorimetryCoefficients& k = kColorimetryTable[i];
      entry[i].crFactor = (k.crScale * k.kr) / k.kg;
      entry[i].cbFactor = (k.kb * k.cbScale) / k.kg;
    }
  }
};

inline const InverseGreen& InverseGreenFor(uint32_t colorimetry) {
  static const InverseGreenTable table;
  return table.entry[colorimetry - 1];
}

}  // namespace detail

// Limited-range expansion constants of the inverse matrix.
inline constexpr double kExpandY = 1.1643835306167603;
inline constexpr float kExpandC = 1.1383928f;

// Changes the depth of one value from fromBits to toBits; the caller keeps the low bits.
// Depths outside 1..16 have no storage unit, so such values pass through unchanged.
inline uint32_t RescaleDepth(uint32_t v, int fromBits, int toBits) {
  if (fromBits <= 0 || toBits <= 0 || fromBits > 16 || toBits > 16) return v;
  if (fromBits < toBits) {
    const float factor = detail::Factors().factor[fromBits][toBits];
    return static_cast<uint32_t>(
        static_cast<int64_t>(RoundHalfAway(static_cast<float>(v) * factor)));
  }
  if (fromBits > toBits) return v >> (fromBits - toBits);
  return v;
}

// The forward matrix for one colorimetry, depth and range, its constants worked out once so a
// row loop repeats only the per-pixel steps; the results are RgbToYCbCrPixel's.
class RgbToYCbCrForm {
 public:
  RgbToYCbCrForm(uint32_t colorimetry, int bits, bool fullRange)
      : valid_(IsValidColorimetry(colorimetry) && bits > 0 && bits <= 16), fullRange_(fullRange) {
    if (!valid_) return;
    k_ = &kColorimetryTable[colorimetry - 1];
    f_ = &detail::LimitedForwardFor(colorimetry);
    maxValue_ = (int64_t{1} << bits) - 1;
    halfValue_ = int64_t{1} << (bits - 1);
    offset_ = 16.0 * PowerOfTwo(bits - 8);
    half_ = static_cast<float>(PowerOfTwo(bits - 1));
  }

  bool valid() const { return valid_; }
  bool fullRange() const { return fullRange_; }
  const ColorimetryCoefficients& coefficients() const { return *k_; }
  const detail::LimitedForward& limited() const { return *f_; }
  int64_t maxValue() const { return maxValue_; }
  int64_t halfValue() const { return halfValue_; }
  double lumaOffset() const { return offset_; }
  float chromaHalf() const { return half_; }

  // The luma of the full-range matrix from its three products, summed in the formula's order.
  int32_t FullLumaOf(double gTerm, double rTerm, double bTerm) const {
    return static_cast<int32_t>(RoundInRange((gTerm + rTerm) + bTerm, maxValue_));
  }
  // The luma of the limited-range matrix from its three single-precision products.
  int32_t LimitedLumaOf(float gTerm, float rTerm, float bTerm) const {
    const float yf = (((gTerm + rTerm) + bTerm) * 219.0f) / 255.0f;
    return static_cast<int32_t>(FloorInRange((static_cast<double>(yf) + offset_) + 0.5, maxValue_));
  }

  // A full-range chroma from the difference of its component and the unclamped luma.
  int32_t FullChroma(int64_t difference, double scale) const {
    const int64_t c = RoundToInteger(static_cast<double>(difference) / scale) + halfValue_;
    return static_cast<int32_t>(detail::Clamp(c, maxValue_));
  }

  int32_t Luma(int32_t r, int32_t g, int32_t b) const {
    if (!valid_) return 0;
    if (fullRange_) return FullLumaOf(g * k_->kg, r * k_->kr, b * k_->kb);
    const float rf = static_cast<float>(r), gf = static_cast<float>(g), bf = static_cast<float>(b);
    return LimitedLumaOf(f_->kg * gf, rf * f_->kr, bf * f_->kb);
  }

  // The full-range result from the luma's three double products and the rescaled R and B.
  YCbCr FullOf(double gTerm, double rTerm, double bTerm, int32_t r, int32_t b) const {
    const int64_t y = RoundToInteger((gTerm + rTerm) + bTerm);
    return {static_cast<int32_t>(detail::Clamp(y, maxValue_)), FullChroma(b - y, k_->cbScale),
            FullChroma(r - y, k_->crScale)};
  }
  // The limited-range result from the nine single-precision products of its rows.
  YCbCr LimitedOf(float gY, float rY, float bY, float gCb, float rCb, float bCb, float gCr,
                  float rCr, float bCr) const {
    const float yf = (((gY + rY) + bY) * 219.0f) / 255.0f;
    const float cbf = (((gCb - rCb) + bCb) * 224.0f) / 255.0f + half_;
    const float crf = (((gCr + rCr) - bCr) * 224.0f) / 255.0f + half_;
    return {
        static_cast<int32_t>(FloorInRange((static_cast<double>(yf) + offset_) + 0.5, maxValue_)),
        static_cast<int32_t>(FloorInRange(static_cast<double>(cbf) + 0.5, maxValue_)),
        static_cast<int32_t>(FloorInRange(static_cast<double>(crf) + 0.5, maxValue_))};
  }

  YCbCr operator()(int32_t r, int32_t g, int32_t b) const {
    if (!valid_) return {0, 0, 0};
    if (fullRange_) return FullOf(g * k_->kg, r * k_->kr, b * k_->kb, r, b);
    const detail::LimitedForward& f = *f_;
    const float rf = static_cast<float>(r), gf = static_cast<float>(g), bf = static_cast<float>(b);
    return LimitedOf(f.kg * gf, rf * f.kr, bf * f.kb, f.cbG * gf, f.cbR * rf, bf * 0.5f, f.crG * gf,
                     rf * 0.5f, f.crB * bf);
  }

 private:
  bool valid_;
  bool fullRange_;
  const ColorimetryCoefficients* k_ = nullptr;
  const detail::LimitedForward* f_ = nullptr;
  int64_t maxValue_ = 0, halfValue_ = 0;
  double offset_ = 0;
  float half_ = 0;
};

inline YCbCr RgbToYCbCrPixel(int32_t r, int32_t g, int32_t b, uint32_t colorimetry, int bits,
                             bool fullRange) {
  return RgbToYCbCrForm(colorimetry, bits, fullRange)(r, g, b);
}

// The inverse matrix for one colorimetry, depth and range. Each component's contribution depends
// on that component alone, so a caller may also take the terms from tables (Terms below) and
// finish with Combine: the same operations in the same order, so the same results.
class YCbCrToRgbForm {
 public:
  struct Terms {
    double y;         // the expanded luma
    double crR, crG;  // crScale * cr', and the green row's cr' term
    double cbG, cbB;  // the green row's cb' term, and cbScale * cb'
  };

  YCbCrToRgbForm(uint32_t colorimetry, int bits, bool fullRange)
      : valid_(IsValidColorimetry(colorimetry) && bits > 0 && bits <= 16), fullRange_(fullRange) {
    if (!valid_) return;
    k_ = &kColorimetryTable[colorimetry - 1];
    ig_ = &detail::InverseGreenFor(colorimetry);
    half_ = static_cast<int64_t>(PowerOfTwo(bits - 1));
    yOffset_ = PowerOfTwo(bits - 8) * 16.0;
    maxValue_ = static_cast<int64_t>(PowerOfTwo(bits) - 1.0);
  }

  bool valid() const { return valid_; }
  bool fullRange() const { return fullRange_; }
  const ColorimetryCoefficients& coefficients() const { return *k_; }
  const detail::InverseGreen& green() const { return *ig_; }
  int64_t half() const { return half_; }
  int64_t maxValue() const { return maxValue_; }
  double lumaOffset() const { return yOffset_; }

  double LumaTerm(int32_t y) const {
    if (fullRange_) return static_cast<double>(int64_t{y});
    return static_cast<double>(
        static_cast<int64_t>(std::floor((static_cast<double>(y) - yOffset_) * kExpandY + 0.5)));
  }
  double ChromaOffset(int32_t c) const {
    const int64_t p = c - half_;
    if (fullRange_) return static_cast<double>(p);
    return static_cast<double>(static_cast<int64_t>(
        std::floor(static_cast<double>(static_cast<float>(p) * kExpandC) + 0.5)));
  }
  double CrRed(double crd) const { return crd * k_->crScale; }
  double CrGreen(double crd) const { return ig_->crFactor * crd; }
  double CbGreen(double cbd) const { return ig_->cbFactor * cbd; }
  double CbBlue(double cbd) const { return cbd * k_->cbScale; }

  Rgb Combine(double ypd, double crR, double crG, double cbG, double cbB) const {
    return {static_cast<int32_t>(RoundInRange(crR + ypd, maxValue_)),
            static_cast<int32_t>(RoundInRange((ypd - crG) - cbG, maxValue_)),
            static_cast<int32_t>(RoundInRange(cbB + ypd, maxValue_))};
  }

  Rgb operator()(int32_t y, int32_t cb, int32_t cr) const {
    if (!valid_) return {0, 0, 0};
    const double ypd = LumaTerm(y);
    const double cbd = ChromaOffset(cb);
    const double crd = ChromaOffset(cr);
    return Combine(ypd, CrRed(crd), CrGreen(crd), CbGreen(cbd), CbBlue(cbd));
  }

 private:
  bool valid_;
  bool fullRange_;
  const ColorimetryCoefficients* k_ = nullptr;
  const detail::InverseGreen* ig_ = nullptr;
  int64_t half_ = 0, maxValue_ = 0;
  double yOffset_ = 0;
};

inline Rgb YCbCrToRgbPixel(int32_t y, int32_t cb, int32_t cr, uint32_t colorimetry, int bits,
                           bool fullRange) {
  return YCbCrToRgbForm(colorimetry, bits, fullRange)(y, cb, cr);
}

}  // namespace pxkt
