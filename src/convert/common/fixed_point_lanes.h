// The 8-bit fixed-point capture arithmetic rewritten as three offsets per chroma pair, in the
// integer operations vector lanes have. For a luma Y of 0..255, rdiv(Y x 10^4 + t, 10^4) clamped
// to 0..255 equals Y + floor((t + 5000) / 10^4) clamped: both sides agree whenever the result is
// in range, and both are 0 when Y x 10^4 + t < 0. So a pixel is its luma plus its pair's offset
// for R, G or B, saturated to a byte, and the offsets depend on the 8-bit Cb and Cr alone.
#pragma once

#include <cstdint>

namespace pxkt {

namespace detail {

constexpr int64_t FloorDivide(int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); }

}  // namespace detail

// Binary point of the green lane term: a 23-bit slope times a centred sample fits 31 bits.
inline constexpr int kGreenShift = 23;
inline constexpr int64_t kGreenUnit = int64_t{1} << kGreenShift;

// A centred sample value no 8-bit sample gives, for a lane form without an exception.
inline constexpr int16_t kNoException = 0x7FFF;

// On centred samples c = Cb - 128 or Cr - 128 (-128..127):
//   R offset = c + ((c x rSlope + 2^14) >> 15), plus 1 where c == rException; B likewise;
//   G offset = (cr x gCr + cb x gCb + gBias) >> 23.
// The first is the rounding 16-bit multiply of vector units; the second takes 32-bit lanes.
struct FixedPointLanes {
  int16_t bSlope, rSlope;
  int16_t bException, rException;
  int32_t gCr, gCb, gBias;
};

// Indexed by colorimetry - 1; derived from the coefficient sets and checked against the rounded
// divisions for every 8-bit Cb and Cr when the library is compiled.
extern const FixedPointLanes kFixedPointLanes[3];

struct PixelOffsets {
  int32_t r, g, b;
};

constexpr int64_t RoundingMultiply(int64_t c, int64_t slope) {
  return detail::FloorDivide(c * slope + 16384, 32768);
}

// The offsets of one chroma pair (8-bit Cb and Cr) as the lanes compute them.
constexpr PixelOffsets FixedPointLaneOffsets(const FixedPointLanes& k, uint32_t cbSample,
                                             uint32_t crSample) {
  const int64_t cb = static_cast<int64_t>(cbSample) - 128;
  const int64_t cr = static_cast<int64_t>(crSample) - 128;
  const int64_t r = cr + RoundingMultiply(cr, k.rSlope) + (cr == k.rException ? 1 : 0);
  const int64_t b = cb + RoundingMultiply(cb, k.bSlope) + (cb == k.bException ? 1 : 0);
  const int64_t g = detail::FloorDivide(k.gCr * cr + k.gCb * cb + k.gBias, kGreenUnit);
  return {static_cast<int32_t>(r), static_cast<int32_t>(g), static_cast<int32_t>(b)};
}

}  // namespace pxkt
