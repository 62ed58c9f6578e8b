// YCbCrToRgbPixel at 8 bits rewritten in the lane forms of the fixed-point capture path: each
// component is the (expanded) luma plus an offset that depends on the pair's chroma alone, then
// clamped. The double-precision formula rounds (Y' + t) half away from zero for an integer Y'
// and a chroma term t; unless t lies within 10^-9 of a half, the roundings of its additions
// cannot reach the half, so the result is Y' + the nearest integer to t for every luma. Terms
// that near a half are checked against the formula for every luma instead. The forms are derived
// from the formula's own terms when first needed and checked on every 8-bit input; a
// colorimetry and range without exact forms keeps the plain path.
#pragma once

#include <cstdint>

#include "convert/common/colour_arithmetic.h"
#include "convert/common/lane_fits.h"

namespace pxkt {

struct YCbCrToRgb8Lanes {
  bool limited = false;
  RoundingFit luma;    // Y' = form(Y - 16) in limited range; Y' = Y in full range
  RoundingFit chroma;  // e = form(C - 128) in limited range; e = C - 128 in full range
  RoundingFit b, r;    // offsets = form(e of Cb), form(e of Cr)
  int32_t gCr = 0, gCb = 0, gBias = 0;  // G offset = (e of Cr x gCr + e of Cb x gCb + gBias) >> 23
  // Chroma pairs (Cb | Cr << 16) whose pixels are not luma plus offset for every luma; the
  // kernels leave the blocks that hold one to the plain code. 0xFFFFFFFF when unused.
  uint32_t exceptions[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
};

// The lanes of a colorimetry (1..3) and range, or null when the forms do not reproduce the
// formula exactly.
const YCbCrToRgb8Lanes* YCbCrToRgb8LanesFor(uint32_t colorimetry, bool fullRange);

// True when the pair has its own exception entry.
inline bool IsLaneException(const YCbCrToRgb8Lanes& k, uint32_t cb, uint32_t cr) {
  const uint32_t pair = cb | (cr << 16);
  return pair == k.exceptions[0] || pair == k.exceptions[1];
}

// One pixel as the lanes compute it.
inline Rgb YCbCrToRgb8LaneModel(const YCbCrToRgb8Lanes& k, uint32_t y, uint32_t cb, uint32_t cr) {
  const int64_t luma = k.limited ? RoundingForm(static_cast<int64_t>(y) - 16, k.luma) : y;
  int64_t eb = static_cast<int64_t>(cb) - 128;
  int64_t er = static_cast<int64_t>(cr) - 128;
  if (k.limited) {
    eb = RoundingForm(eb, k.chroma);
    er = RoundingForm(er, k.chroma);
  }
  const int64_t g = detail::FloorDivide(k.gCr * er + k.gCb * eb + k.gBias, kGreenUnit);
  return {static_cast<int32_t>(detail::Clamp(luma + RoundingForm(er, k.r), 255)),
          static_cast<int32_t>(detail::Clamp(luma + g, 255)),
          static_cast<int32_t>(detail::Clamp(luma + RoundingForm(eb, k.b), 255))};
}

// RgbToYCbCrPixel at 8 bits for the vector kernels. In full range the chroma terms
// round((B - Y) / cbScale) and round((R - Y) / crScale) depend on one integer difference of
// -255..255 each and are rounding forms of it, checked on all 511 values. Full-range luma rounds
// (G x kg + R x kr) + B x kb; the table's factors are four-decimal numbers, so the exact sum is
// N / 10^4 for the integer N = R x kr' + G x kg' + B x kb' (kx' = kx x 10^4), and the double
// sum stays within 10^-9 of it. Unless N / 10^4 ends in exactly one half, it lies 10^-4 or more
// from every half and the formula gives the integer nearest to N / 10^4; the kernels take the
// formula's double operations for the pixels where it does end in one half. Limited range takes
// fixed-point forms from N that stay near the formula's single-precision values; a register with
// a value near a rounding edge takes the formula's own operations.
struct ByteSums {
  int8_t bytes[4] = {0, 0, 0, 0};
  int16_t words[2] = {0, 0};
  bool valid() const { return words[0] != 0; }
};

struct RgbToYCbCr8Lanes {
  bool limited = false;
  double kr = 0, kg = 0, kb = 0;                     // full range: the table's factors
  int16_t decimalR = 0, decimalG = 0, decimalB = 0;  // kr', kg', kb'
  RoundingFit cb, cr;                // full range: round(difference / cbScale or crScale)
  detail::LimitedForward factors{};  // limited range: the single-precision factors
  // Integer sums of R, G and B in two exact steps on a pixel's bytes B, G, R, G: byte pairs to
  // words u = B x bytes[0] + G x bytes[1] and v = R x bytes[2] + G x bytes[3], no word leaving
  // -2^15..2^15 - 1, then u x words[0] + v x words[1]. 6N in both ranges; in limited range also
  // 20000 x B - 2N and 20000 x R - 2N. All zero where the factors have no such form.
  ByteSums luma6, blue, red;
};

// True when the lanes have the byte-pair forms their range's rows take.
inline bool HasByteSums(const RgbToYCbCr8Lanes& k) {
  return k.luma6.valid() && (!k.limited || (k.blue.valid() && k.red.valid()));
}

// The lanes of a colorimetry (1..3) and range, or null when the chroma forms do not fit or a
// factor is not a four-decimal number.
const RgbToYCbCr8Lanes* RgbToYCbCr8LanesFor(uint32_t colorimetry, bool fullRange);

}  // namespace pxkt
