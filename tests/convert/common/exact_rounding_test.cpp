/*
 * Holds the rounding helpers to std::round, std::floor and std::ldexp over seeded lists of float
 * and double probes. The test drops probes outside a helper's range before calling it, which also
 * keeps the int64_t casts in the expected values defined. Floating-point results are compared as
 * bits, integers by value.
 */
#include "convert/common/exact_rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

// Comparing bytes tells -0 from +0, which == would not. NaNs match whatever their payload.
template <typename T>
bool SameBits(T a, T b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

// Halves, their neighbours, zeros of both signs, the integral limits and non-finite values,
// then random values across the magnitudes the formulas produce and beyond.
template <typename T>
std::vector<T> Probes(uint32_t seed) {
  std::vector<T> v = {T(0),
                      -T(0),
                      std::numeric_limits<T>::infinity(),
                      -std::numeric_limits<T>::infinity(),
                      std::numeric_limits<T>::quiet_NaN(),
                      std::numeric_limits<T>::denorm_min(),
                      std::numeric_limits<T>::max(),
                      std::numeric_limits<T>::lowest()};
  // From this value up a T has no fraction bits: 2^23 for float, 2^52 for double.
  const T limit = std::ldexp(T(1), std::numeric_limits<T>::digits - 1);
  for (T base : {T(0), T(1), T(2), T(62), T(63), T(254), T(255), T(1022), T(1023), T(65535),
                 limit - T(1), limit, T(2) * limit}) {
    for (T x : {base, base + T(0.5), base - T(0.5), base + T(0.25)}) {
      for (T y : {x, std::nextafter(x, T(-1e30)), std::nextafter(x, T(1e30))}) {
        v.push_back(y);
        v.push_back(-y);
      }
    }
  }
  std::mt19937 rng(seed);
  std::uniform_real_distribution<T> unit(T(-1), T(1));
  for (int i = 0; i < 200000; ++i) {
    // Exponents run from -4 to 59.
    v.push_back(std::ldexp(unit(rng), static_cast<int>(rng() % 64) - 4));
  }
  return v;
}

// The cast comes before the clamp, so v must already fit int64_t.
int64_t Clamped(double v, int64_t hi) {
  const int64_t i = static_cast<int64_t>(v);
  return i < 0 ? 0 : (i > hi ? hi : i);
}

TEST(ExactRounding, EqualsTheStandardFunctionsBitForBit) {
  for (float x : Probes<float>(2)) {
    ASSERT_TRUE(SameBits(pxkt::RoundHalfAway(x), std::roundf(x))) << x;
    if (x >= 0.0f && x < 0x1p63f) {
      ASSERT_EQ(pxkt::RoundNonNegative(x), static_cast<int64_t>(std::roundf(x))) << x;
    }
  }
  // The range forms are used on finite sums well inside 2^62, clamped to a depth's maximum.
  for (double x : Probes<double>(1)) {
    // Written as a negation so that NaN is skipped too.
    if (!(std::fabs(x) < 0x1p62)) continue;
    for (int64_t hi : {int64_t{1}, int64_t{63}, int64_t{255}, int64_t{1023}, int64_t{65535}}) {
      ASSERT_EQ(pxkt::RoundInRange(x, hi), Clamped(std::round(x), hi)) << x << " " << hi;
      ASSERT_EQ(pxkt::FloorInRange(x, hi), Clamped(std::floor(x), hi)) << x << " " << hi;
    }
    ASSERT_EQ(pxkt::RoundToInteger(x), static_cast<int64_t>(std::round(x))) << x;
  }
  // The range passes both ends of double, so results include subnormals, zero and infinity.
  for (int n = -1100; n <= 1100; ++n) {
    ASSERT_TRUE(SameBits(pxkt::PowerOfTwo(n), std::ldexp(1.0, n))) << n;
  }
}

}  // namespace
