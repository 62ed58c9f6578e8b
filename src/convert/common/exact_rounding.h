// Inline forms of the rounding steps of the colour arithmetic that give the very same values as
// std::roundf, std::round, std::floor and std::ldexp(1.0, n). A baseline x86-64 build has no
// rounding instruction, so the standard ones are library calls; these are a handful of
// instructions, and take their step from comparisons, not branches: on camera noise a branch
// would guess wrong every other pixel.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace pxkt {

// Equal to std::roundf: halves away from zero, the sign of zero kept.
inline float RoundHalfAway(float x) {
  // From 2^23 up every float is an integer; NaN and infinities also come back as they are.
  if (!(std::fabs(x) < 8388608.0f)) return x;
  const float t = static_cast<float>(static_cast<int32_t>(x));
  // The fraction is exact: x and its truncation share their leading bits.
  const float fraction = x - t;
  const int step = static_cast<int>(fraction >= 0.5f) - static_cast<int>(fraction <= -0.5f);
  return std::copysign(t + static_cast<float>(step), x);
}

// Equal to int64_t(std::roundf(x)) for 0 <= x < 2^63: from a half up to 2^23, x + 0.5 can round
// up to an integer only where x reaches a half of it, so truncating the sum rounds x; from 2^23 up
// x is an integer, and below a half the result is 0.
inline int64_t RoundNonNegative(float x) {
  const float lifted = x < 8388608.0f ? x + 0.5f : x;
  return x >= 0.5f ? static_cast<int64_t>(lifted) : 0;
}

// Equal to min(max(int64_t(std::round(x)), 0), hi) for |x| < 2^62: below a half both give 0.
// From a half up to 2^52, x + 0.5 can round up to an integer only where x itself reaches a half
// of it, so truncating that sum rounds x half away from zero; from 2^52 up x is an integer. One
// add and one conversion, so the rounding is a short chain in a pixel loop.
inline int64_t RoundInRange(double x, int64_t hi) {
  const double lifted = x < 4503599627370496.0 ? x + 0.5 : x;
  const int64_t v = x >= 0.5 ? static_cast<int64_t>(lifted) : 0;
  return v > hi ? hi : v;
}

// Equal to int64_t(std::round(x)) for |x| < 2^62: truncation, then a step of one away from zero
// for a fraction of a half or more.
inline int64_t RoundToInteger(double x) {
  const int64_t t = static_cast<int64_t>(x);
  const double fraction = x - static_cast<double>(t);
  return t + static_cast<int64_t>(fraction >= 0.5) - static_cast<int64_t>(fraction <= -0.5);
}

// Equal to min(max(int64_t(std::floor(x)), 0), hi) for |x| < 2^62: truncation and floor differ
// only below zero, where both clamp to 0.
inline int64_t FloorInRange(double x, int64_t hi) {
  const int64_t t = static_cast<int64_t>(x);
  return t < 0 ? 0 : (t > hi ? hi : t);
}

// Equal to std::ldexp(1.0, n): for normal results the exponent field alone.
inline double PowerOfTwo(int n) {
  if (n < -1022 || n > 1023) return std::ldexp(1.0, n);
  const uint64_t bits = static_cast<uint64_t>(n + 1023) << 52;
  double v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace pxkt
