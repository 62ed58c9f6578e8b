// Fits of exact integer functions of an 8-bit sample to the forms vector lanes compute, each
// checked on every input before it is used:
//   rounding form:  f(x) = x + ((x x slope + 2^14) >> 15), plus 1 where x == plus, minus 1 where
//                   x == minus (one rounding 16-bit multiply; at most one exception each way);
//   linear form:    f(a, b) = (a x slopeA + b x slopeB + bias) >> 23 (32-bit lanes).
#pragma once

#include <cstdint>
#include <initializer_list>

#include "convert/common/fixed_point_lanes.h"

namespace pxkt {

struct RoundingFit {
  int16_t slope = 0;
  int16_t plus = kNoException, minus = kNoException;
  bool exact = false;
};

constexpr int64_t RoundingForm(int64_t x, const RoundingFit& f) {
  return x + RoundingMultiply(x, f.slope) + (x == f.plus ? 1 : 0) - (x == f.minus ? 1 : 0);
}

// The fit with `slope` of exact(i) on inputs input(i), i = 0..count-1 (distinct inputs).
template <typename Input, typename Exact>
constexpr RoundingFit TryRounding(int count, Input input, Exact exact, int64_t slope) {
  RoundingFit fit;
  fit.slope = static_cast<int16_t>(slope);
  fit.exact = true;
  for (int i = 0; i < count; ++i) {
    const int64_t x = input(i);
    const int64_t miss = exact(i) - (x + RoundingMultiply(x, slope));
    if (miss == 0) continue;
    if (miss == 1 && fit.plus == kNoException) {
      fit.plus = static_cast<int16_t>(x);
    } else if (miss == -1 && fit.minus == kNoException) {
      fit.minus = static_cast<int16_t>(x);
    } else {
      fit.exact = false;
      return fit;
    }
  }
  return fit;
}

// Searches the slopes nearest `centre` (the ideal (factor - 1) x 2^15), preferring a fit without
// exceptions; `exact` is false when no slope within 64 of it fits.
template <typename Input, typename Exact>
constexpr RoundingFit FitRounding(int count, Input input, Exact exact, int64_t centre) {
  RoundingFit withExceptions;
  for (int64_t d = 0; d <= 64; ++d) {
    for (int64_t slope : {centre - d, centre + d}) {
      if (slope < -32768 || slope > 32767) continue;
      const RoundingFit fit = TryRounding(count, input, exact, slope);
      if (!fit.exact) continue;
      if (fit.plus == kNoException && fit.minus == kNoException) return fit;
      if (!withExceptions.exact) withExceptions = fit;
    }
  }
  return withExceptions;
}

}  // namespace pxkt
