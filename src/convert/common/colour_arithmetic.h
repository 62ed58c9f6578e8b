// Depth change and RGB <-> YCbCr arithmetic shared by every converter. The precision of each
// step (single or double, rounding or flooring) is part of the result, so precomputed factors
// keep the operand order of the plain formulas.
#pragma once

#include <cmath>
#include <cstdint>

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
    return static_cast<uint32_t>(static_cast<int64_t>(std::roundf(static_cast<float>(v) * factor)));
  }
  if (fromBits > toBits) return v >> (fromBits - toBits);
  return v;
}

inline YCbCr RgbToYCbCrPixel(int32_t r, int32_t g, int32_t b, uint32_t colorimetry, int bits,
                             bool fullRange) {
  if (!IsValidColorimetry(colorimetry) || bits <= 0 || bits > 16) return {0, 0, 0};
  const int64_t maxValue = (int64_t{1} << bits) - 1;
  const int64_t halfValue = int64_t{1} << (bits - 1);
  if (fullRange) {
    const ColorimetryCoefficients& k = kColorimetryTable[colorimetry - 1];
    const int64_t y = static_cast<int64_t>(std::round((g * k.kg + r * k.kr) + b * k.kb));
    const int64_t cb =
        static_cast<int64_t>(std::round(static_cast<double>(b - y) / k.cbScale)) + halfValue;
    const int64_t cr =
        static_cast<int64_t>(std::round(static_cast<double>(r - y) / k.crScale)) + halfValue;
    return {static_cast<int32_t>(detail::Clamp(y, maxValue)),
            static_cast<int32_t>(detail::Clamp(cb, maxValue)),
            static_cast<int32_t>(detail::Clamp(cr, maxValue))};
  }
  const detail::LimitedForward& f = detail::LimitedForwardFor(colorimetry);
  const float rf = static_cast<float>(r), gf = static_cast<float>(g), bf = static_cast<float>(b);
  const float yf = ((((f.kg * gf) + (rf * f.kr)) + (bf * f.kb)) * 219.0f) / 255.0f;
  const double offset = 16.0 * std::ldexp(1.0, bits - 8);
  const int64_t y = static_cast<int64_t>(std::floor((static_cast<double>(yf) + offset) + 0.5));
  const float half = static_cast<float>(std::ldexp(1.0, bits - 1));
  const float cbf = ((((f.cbG * gf) - (f.cbR * rf)) + (bf * 0.5f)) * 224.0f) / 255.0f + half;
  const float crf = ((((f.crG * gf) + (rf * 0.5f)) - (f.crB * bf)) * 224.0f) / 255.0f + half;
  const int64_t cb = static_cast<int64_t>(std::floor(static_cast<double>(cbf) + 0.5));
  const int64_t cr = static_cast<int64_t>(std::floor(static_cast<double>(crf) + 0.5));
  return {static_cast<int32_t>(detail::Clamp(y, maxValue)),
          static_cast<int32_t>(detail::Clamp(cb, maxValue)),
          static_cast<int32_t>(detail::Clamp(cr, maxValue))};
}

inline Rgb YCbCrToRgbPixel(int32_t y, int32_t cb, int32_t cr, uint32_t colorimetry, int bits,
                           bool fullRange) {
  if (!IsValidColorimetry(colorimetry) || bits <= 0 || bits > 16) return {0, 0, 0};
  const ColorimetryCoefficients& k = kColorimetryTable[colorimetry - 1];
  const int64_t half = static_cast<int64_t>(std::ldexp(1.0, bits - 1));
  int64_t yp = y;
  int64_t cbp = cb - half;
  int64_t crp = cr - half;
  if (!fullRange) {
    yp = static_cast<int64_t>(
        std::floor((static_cast<double>(y) - std::ldexp(1.0, bits - 8) * 16.0) * kExpandY + 0.5));
    cbp = static_cast<int64_t>(
        std::floor(static_cast<double>(static_cast<float>(cbp) * kExpandC) + 0.5));
    crp = static_cast<int64_t>(
        std::floor(static_cast<double>(static_cast<float>(crp) * kExpandC) + 0.5));
  }
  const detail::InverseGreen& ig = detail::InverseGreenFor(colorimetry);
  const double ypd = static_cast<double>(yp);
  const double cbd = static_cast<double>(cbp);
  const double crd = static_cast<double>(crp);
  const int64_t rr = static_cast<int64_t>(std::round(crd * k.crScale + ypd));
  const int64_t gg =
      static_cast<int64_t>(std::round((ypd - ig.crFactor * crd) - ig.cbFactor * cbd));
  const int64_t bb = static_cast<int64_t>(std::round(cbd * k.cbScale + ypd));
  const int64_t maxValue = static_cast<int64_t>(std::ldexp(1.0, bits) - 1.0);
  return {static_cast<int32_t>(detail::Clamp(rr, maxValue)),
          static_cast<int32_t>(detail::Clamp(gg, maxValue)),
          static_cast<int32_t>(detail::Clamp(bb, maxValue))};
}

}  // namespace pxkt
