// Integer YCbCr -> 8-bit RGB arithmetic of the device capture paths: the coefficient sets are
// exact integer constants, and every division rounds half away from zero.
#pragma once

#include <cstdint>

namespace pxkt {

struct FixedPointCoefficients {
  int64_t crFactor;      // crScale x 10^4
  int64_t cbFactor;      // cbScale x 10^4
  int64_t gCrNumerator;  // crScale x kr x 10^8
  int64_t gCbNumerator;  // cbScale x kb x 10^8
  int64_t gDivisor;      // kg x 10^4
};

// Indexed by colorimetry - 1.
inline constexpr FixedPointCoefficients kFixedPointCoefficients[3] = {
    {14020, 17720, 41919800, 20200800, 5870},
    {15748, 18556, 33480248, 13397432, 7152},
    {14747, 18814, 38740369, 11156702, 6780},
};

// Division rounding half away from zero; C++ division truncates toward zero.
inline constexpr int64_t RoundedDivide(int64_t x, int64_t d) {
  return x >= 0 ? (x + d / 2) / d : (x - d / 2) / d;
}

inline constexpr uint8_t ClampByte(int64_t v) {
  return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The chroma terms shared by the pixels of one chroma sample.
struct FixedPointChroma {
  int64_t cr, cb, gCr, gCb;
};

inline constexpr FixedPointChroma MakeFixedPointChroma(const FixedPointCoefficients& k,
                                                       uint32_t cbSample, uint32_t crSample) {
  const int64_t cb = static_cast<int64_t>(cbSample) - 128;
  const int64_t cr = static_cast<int64_t>(crSample) - 128;
  return {cr, cb, RoundedDivide(k.gCrNumerator * cr, k.gDivisor),
          RoundedDivide(k.gCbNumerator * cb, k.gDivisor)};
}

// One pixel: writes R, G, B to out[0..2]. All inputs are 8-bit values.
inline void FixedPointPixel(const FixedPointCoefficients& k, const FixedPointChroma& c,
                            uint32_t luma, uint8_t* out) {
  const int64_t y = static_cast<int64_t>(luma) * 10000;
  out[0] = ClampByte(RoundedDivide(y + k.crFactor * c.cr, 10000));
  out[1] = ClampByte(RoundedDivide(y - c.gCr - c.gCb, 10000));
  out[2] = ClampByte(RoundedDivide(y + k.cbFactor * c.cb, 10000));
}

}  // namespace pxkt
