// The depth change and both colour matrices written out plainly, step by step, without the
// library's precomputed factors: the yardstick the converters are measured against.
#pragma once

#include <cmath>
#include <cstdint>

namespace pxkt_test {

// Luma weights, and the divisors that scale B - Y and R - Y to chroma. The way back to RGB
// multiplies by the same two scales.
struct Coefficients {
  double kr, kg, kb, cbScale, crScale;
};

// Row colorimetry - 1 holds the constants of BT.601, BT.709 and BT.2020.
inline constexpr Coefficients kCoefficients[3] = {
    {0.299, 0.587, 0.114, 1.772, 1.402},
    {0.2126, 0.7152, 0.0722, 1.8556, 1.5748},
    {0.2627, 0.678, 0.0593, 1.8814, 1.4747},
};

// Y, Cb, Cr or R, G, B in that order, depending on the function that fills it.
struct Triple {
  int64_t a, b, c;
  bool operator==(const Triple& o) const { return a == o.a && b == o.b && c == o.c; }
};

inline int64_t ClampTo(int64_t v, int64_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Scaling up maps maximum to maximum, so 235 at 8 bits becomes 235 * 257 = 60395 at 16. Scaling
// down drops the low bits without rounding.
inline uint32_t RefRescale(uint32_t v, int from, int to) {
  if (from < to) {
    const float fFrom = static_cast<float>(static_cast<int64_t>(std::pow(2.0, from) - 1.0));
    const float fTo = static_cast<float>(static_cast<int64_t>(std::pow(2.0, to) - 1.0));
    const float factor = fTo / fFrom;
    // The product stays in single precision: in double a value near a half could round the other
    // way, and the tests compare for equality.
    return static_cast<uint32_t>(static_cast<int64_t>(std::roundf(static_cast<float>(v) * factor)));
  }
  if (from > to) return v >> (from - to);
  return v;
}

// Y, Cb, Cr from R, G, B at n bits.
inline Triple RefRgbToYCbCr(int64_t r, int64_t g, int64_t b, uint32_t colorimetry, int n,
                            bool fullRange) {
  if (colorimetry < 1 || colorimetry > 3) return {0, 0, 0};
  const Coefficients& k = kCoefficients[colorimetry - 1];
  const int64_t maxValue = (int64_t{1} << n) - 1;
  if (fullRange) {
    const int64_t y = static_cast<int64_t>(std::round((g * k.kg + r * k.kr) + b * k.kb));
    // Chroma uses the y that is already rounded. Pure red 255 in BT.709 gives y 54, cb -29 + 128 =
    // 99 and cr 128 + 128 = 256, which the clamp lowers to 255.
    const int64_t cb = static_cast<int64_t>(std::round(static_cast<double>(b - y) / k.cbScale)) +
                       (int64_t{1} << (n - 1));
    const int64_t cr = static_cast<int64_t>(std::round(static_cast<double>(r - y) / k.crScale)) +
                       (int64_t{1} << (n - 1));
    return {ClampTo(y, maxValue), ClampTo(cb, maxValue), ClampTo(cr, maxValue)};
  }
  // Limited range works in float and in this order of operations; regrouping the terms could move
  // a result across a rounding boundary.
  const float krs = static_cast<float>(k.kr);
  const float kbs = static_cast<float>(k.kb);
  const float kgs = (1.0f - krs) - kbs;
  const float R = static_cast<float>(r), G = static_cast<float>(g), B = static_cast<float>(b);
  float y = (((kgs * G) + (R * krs)) + (B * kbs)) * 219.0f;
  y = y / 255.0f;
  // The offset is 16 scaled to n bits. White at 10 bits gives 1023 * 219 / 255 + 64 = 942.6, hence
  // 943 and not 940.
  const int64_t Y = static_cast<int64_t>(
      std::floor((static_cast<double>(y) + 16.0 * std::pow(2.0, n - 8)) + 0.5));
  const float half = static_cast<float>(std::pow(2.0, n - 1));
  float cb =
      (((((-kgs / (1.0f - kbs)) * 0.5f) * G) - (((krs / (1.0f - kbs)) * 0.5f) * R)) + (B * 0.5f)) *
      224.0f;
  cb = cb / 255.0f + half;
  float cr =
      (((((-kgs / (1.0f - krs)) * 0.5f) * G) + (R * 0.5f)) - (((kbs / (1.0f - krs)) * 0.5f) * B)) *
      224.0f;
  cr = cr / 255.0f + half;
  const int64_t Cb = static_cast<int64_t>(std::floor(static_cast<double>(cb) + 0.5));
  const int64_t Cr = static_cast<int64_t>(std::floor(static_cast<double>(cr) + 0.5));
  return {ClampTo(Y, maxValue), ClampTo(Cb, maxValue), ClampTo(Cr, maxValue)};
}

// R, G, B from Y, Cb, Cr at n bits.
inline Triple RefYCbCrToRgb(int64_t y, int64_t cb, int64_t cr, uint32_t colorimetry, int n,
                            bool fullRange) {
  if (colorimetry < 1 || colorimetry > 3 || n <= 0) return {0, 0, 0};
  const Coefficients& k = kCoefficients[colorimetry - 1];
  const int64_t half = static_cast<int64_t>(std::pow(2.0, n - 1));
  int64_t yp = y;
  int64_t cbp = cb - half;
  int64_t crp = cr - half;
  // Expands to full range and rounds before the matrix, but does not clamp, so a Y under 16 at 8
  // bits goes on as a negative value.
  if (!fullRange) {
    const double expandY = 1.1643835306167603;
    const float expandC = 1.1383928f;
    yp = static_cast<int64_t>(
        std::floor((static_cast<double>(y) - std::pow(2.0, n - 8) * 16.0) * expandY + 0.5));
    // At 8 bits a Cb of 102 gives -26 * 1.1383928 = -29.6, rounded to -30.
    cbp = static_cast<int64_t>(
        std::floor(static_cast<double>(static_cast<float>(cbp) * expandC) + 0.5));
    crp = static_cast<int64_t>(
        std::floor(static_cast<double>(static_cast<float>(crp) * expandC) + 0.5));
  }
  const double Y = static_cast<double>(yp);
  const double Cb = static_cast<double>(cbp);
  const double Cr = static_cast<double>(crp);
  const int64_t r = static_cast<int64_t>(std::round(Cr * k.crScale + Y));
  // Green comes from solving the luma equation for G. For BT.601 the factor of Cr is 1.402 * 0.299
  // / 0.587 = 0.714.
  const int64_t g = static_cast<int64_t>(
      std::round((Y - ((k.crScale * k.kr) / k.kg) * Cr) - ((k.kb * k.cbScale) / k.kg) * Cb));
  const int64_t b = static_cast<int64_t>(std::round(Cb * k.cbScale + Y));
  const int64_t maxValue = static_cast<int64_t>(std::pow(2.0, n) - 1.0);
  return {ClampTo(r, maxValue), ClampTo(g, maxValue), ClampTo(b, maxValue)};
}

}  // namespace pxkt_test
