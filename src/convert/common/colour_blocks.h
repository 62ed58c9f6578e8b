// The colour matrices on blocks of component values: a converter reads a run of pixels into
// three arrays of 16-bit values, converts the arrays in one kernel call, and writes them out. The
// forms below hold the constants of YCbCrToRgbForm, RgbToYCbCrForm and DepthRescale for one
// frame, so a vector row repeats their double and single-precision operations lane by lane and
// gives their results for every 16-bit input at any depth.
#pragma once

#include <cstdint>

#include "convert/common/colour_arithmetic.h"
#include "convert/common/colour_rows.h"
#include "convert/common/ycbcr8_lanes.h"

namespace pxkt {

// DepthRescale as lane constants: unchanged, widened by `factor` with rounding, or narrowed by
// `shift` bits.
struct RescaleLanes {
  bool up = false, down = false;
  float factor = 1.0f;
  int shift = 0;

  explicit RescaleLanes(const DepthRescale& r)
      : up(r.up()), down(r.down()), factor(r.factor()), shift(r.shift()) {}
};

// DepthRescale of the values 0..maxValue (at most 255) in 16-bit lanes: the high half of
// ((v << shift) + offset) x scale. `found` is false when no such form gives every value.
struct ByteRescale16 {
  bool found = false;
  int shift = 0;
  uint16_t offset = 0, scale = 0;

  uint32_t operator()(uint32_t v) const {
    return (((v << shift) + offset) * uint32_t{scale}) >> 16;
  }

  ByteRescale16(const DepthRescale& r, int64_t maxValue) {
    if (maxValue < 1 || maxValue > 255) return;
    const double ratio =
        static_cast<double>(r(static_cast<uint32_t>(maxValue))) / static_cast<double>(maxValue);
    // Wider shifts first: their scales carry more bits. Each keeps (v << shift) + offset below
    // 2^16. The offset stands for the rounding's half.
    for (shift = 15; shift >= 0; --shift) {
      if (((maxValue + 1) << shift) > 65536) continue;
      const double unit = static_cast<double>(1u << (16 - shift));
      const int64_t m0 = static_cast<int64_t>(ratio * unit + 0.5);
      for (int64_t m = m0 - 2; m <= m0 + 2; ++m) {
        if (m < 1 || m > 65535) continue;
        const int64_t d0 = static_cast<int64_t>(32768.0 / static_cast<double>(m) + 0.5);
        for (int64_t d : {int64_t{0}, d0 - 1, d0, d0 + 1}) {
          if (d < 0 || d >= (int64_t{1} << shift)) continue;
          offset = static_cast<uint16_t>(d);
          scale = static_cast<uint16_t>(m);
          found = true;
          for (uint32_t v = 0; v <= static_cast<uint32_t>(maxValue) && found; ++v)
            found = (*this)(v) == r(v);
          if (found) return;
        }
      }
    }
    shift = 0;
  }
};

// YCbCrToRgbPixel at `workingBits`, each component then rescaled to `toBits`.
struct YCbCrToRgbBlockForm {
  YCbCrToRgbForm matrix;
  DepthRescale rescale;
  RescaleLanes out;
  bool fullRange;
  double lumaOffset, expandY, crScale, crGreen, cbGreen, cbScale;
  float expandC;
  int32_t half, maxValue;
  ByteRescale16 bytes;  // the rescale of the byte pair row, at 8 bits and below

  YCbCrToRgbBlockForm(uint32_t colorimetry, int workingBits, int toBits, bool full)
      : matrix(colorimetry, workingBits, full),
        rescale(workingBits, toBits),
        out(rescale),
        fullRange(full),
        lumaOffset(matrix.valid() ? matrix.lumaOffset() : 0),
        expandY(kExpandY),
        crScale(matrix.valid() ? matrix.coefficients().crScale : 0),
        crGreen(matrix.valid() ? matrix.green().crFactor : 0),
        cbGreen(matrix.valid() ? matrix.green().cbFactor : 0),
        cbScale(matrix.valid() ? matrix.coefficients().cbScale : 0),
        expandC(kExpandC),
        half(matrix.valid() ? static_cast<int32_t>(matrix.half()) : 0),
        maxValue(matrix.valid() ? static_cast<int32_t>(matrix.maxValue()) : 0),
        bytes(rescale, maxValue) {}

  bool valid() const { return matrix.valid(); }

  // One pixel, as the C row and the tails of the vector rows convert it.
  PXKT_ALWAYS_INLINE void Pixel(uint16_t y, uint16_t cb, uint16_t cr, uint16_t& r, uint16_t& g,
                                uint16_t& b) const {
    const Rgb c = matrix(y, cb, cr);
    r = static_cast<uint16_t>(rescale(static_cast<uint32_t>(c.r)));
    g = static_cast<uint16_t>(rescale(static_cast<uint32_t>(c.g)));
    b = static_cast<uint16_t>(rescale(static_cast<uint32_t>(c.b)));
  }
};

// Each component rescaled from `fromBits` to `toBits`, then RgbToYCbCrPixel at `toBits`.
struct RgbToYCbCrBlockForm {
  RgbToYCbCrForm matrix;
  DepthRescale rescale;
  RescaleLanes in;
  bool fullRange;
  double kr, kg, kb, cbScale, crScale;  // full range
  // 1 / cbScale and 1 / crScale: a product by them rounds every difference to the integer the
  // quotient rounds to (ColourBlockRows.FullRangeChromaProductsRoundAsTheQuotients).
  double cbReciprocal, crReciprocal;
  detail::LimitedForward factors;  // limited range
  double lumaOffset;
  float chromaHalf;
  int32_t maxValue, halfValue;
  // The full-range luma alone up to 8 bits from the four-decimal factors kr', kg', kb' (the
  // table's factors times 10^4), each component capped where its term alone reaches
  // maxValue + 1, beyond which the luma is maxValue whatever the others: false where a factor
  // is not a four-decimal number or a cap passes a signed word.
  bool decimalLuma = false;
  int32_t decimalR = 0, decimalG = 0, decimalB = 0, capR = 0, capG = 0, capB = 0;

  RgbToYCbCrBlockForm(uint32_t colorimetry, int fromBits, int toBits, bool full)
      : matrix(colorimetry, toBits, full),
        rescale(fromBits, toBits),
        in(rescale),
        fullRange(full),
        kr(matrix.valid() ? matrix.coefficients().kr : 0),
        kg(matrix.valid() ? matrix.coefficients().kg : 0),
        kb(matrix.valid() ? matrix.coefficients().kb : 0),
        cbScale(matrix.valid() ? matrix.coefficients().cbScale : 0),
        crScale(matrix.valid() ? matrix.coefficients().crScale : 0),
        cbReciprocal(matrix.valid() ? 1.0 / cbScale : 0),
        crReciprocal(matrix.valid() ? 1.0 / crScale : 0),
        factors(matrix.valid() ? matrix.limited() : detail::LimitedForward{}),
        lumaOffset(matrix.valid() ? matrix.lumaOffset() : 0),
        chromaHalf(matrix.valid() ? matrix.chromaHalf() : 0),
        maxValue(matrix.valid() ? static_cast<int32_t>(matrix.maxValue()) : 0),
        halfValue(matrix.valid() ? static_cast<int32_t>(matrix.halfValue()) : 0) {
    const RgbToYCbCr8Lanes* lanes =
        matrix.valid() && full && toBits <= 8 ? RgbToYCbCr8LanesFor(colorimetry, true) : nullptr;
    if (lanes == nullptr || lanes->decimalR <= 0 || lanes->decimalG <= 0 || lanes->decimalB <= 0)
      return;
    decimalR = lanes->decimalR;
    decimalG = lanes->decimalG;
    decimalB = lanes->decimalB;
    // The least component whose term times 10^4 is (maxValue + 1) x 10^4 or more.
    const int64_t top = (int64_t{maxValue} + 1) * 10000;
    const auto cap = [top](int32_t decimal) { return (top + decimal - 1) / decimal; };
    capR = static_cast<int32_t>(cap(decimalR));
    capG = static_cast<int32_t>(cap(decimalG));
    capB = static_cast<int32_t>(cap(decimalB));
    decimalLuma = capR <= 32767 && capG <= 32767 && capB <= 32767;
  }

  bool valid() const { return matrix.valid(); }

  PXKT_ALWAYS_INLINE void Pixel(uint16_t r, uint16_t g, uint16_t b, uint16_t& y, uint16_t& cb,
                                uint16_t& cr) const {
    const YCbCr c = matrix(static_cast<int32_t>(rescale(r)), static_cast<int32_t>(rescale(g)),
                           static_cast<int32_t>(rescale(b)));
    y = static_cast<uint16_t>(c.y);
    cb = static_cast<uint16_t>(c.cb);
    cr = static_cast<uint16_t>(c.cr);
  }
  PXKT_ALWAYS_INLINE uint16_t Luma(uint16_t r, uint16_t g, uint16_t b) const {
    return static_cast<uint16_t>(matrix.Luma(static_cast<int32_t>(rescale(r)),
                                             static_cast<int32_t>(rescale(g)),
                                             static_cast<int32_t>(rescale(b))));
  }
};

// The kernel signatures (one pixel a unit). The RGB to YCbCr row writes the luma alone when `cb`
// and `cr` are null.
using YCbCrToRgbBlockRow = uint64_t (*)(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                        uint16_t* r, uint16_t* g, uint16_t* b, uint64_t count,
                                        const YCbCrToRgbBlockForm& k);
// The same on pixel pairs sharing chroma: y holds both pixels of each pair, cb and cr one value a
// pair; `count` counts pairs.
using YCbCrPairsToRgbBlockRow = uint64_t (*)(const uint16_t* y, const uint16_t* cb,
                                             const uint16_t* cr, uint16_t* r, uint16_t* g,
                                             uint16_t* b, uint64_t count,
                                             const YCbCrToRgbBlockForm& k);
using RgbToYCbCrBlockRow = uint64_t (*)(const uint16_t* r, const uint16_t* g, const uint16_t* b,
                                        uint16_t* y, uint16_t* cb, uint16_t* cr, uint64_t count,
                                        const RgbToYCbCrBlockForm& k);

// Pixels a converter gathers per kernel call: six arrays of this many values stay in L1.
inline constexpr uint64_t kColourBlock = 256;

// Converts the whole block: the kernel's bulk, then its tail one pixel at a time.
inline void ConvertColourBlock(YCbCrToRgbBlockRow row, const YCbCrToRgbBlockForm& k,
                               const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                               uint16_t* r, uint16_t* g, uint16_t* b, uint64_t count) {
  for (uint64_t i = row(y, cb, cr, r, g, b, count, k); i < count; ++i) {
    k.Pixel(y[i], cb[i], cr[i], r[i], g[i], b[i]);
  }
}

// The pair form: `count` pixels, whole pairs, with count / 2 chroma values.
inline void ConvertColourPairBlock(YCbCrPairsToRgbBlockRow row, const YCbCrToRgbBlockForm& k,
                                   const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                   uint16_t* r, uint16_t* g, uint16_t* b, uint64_t count) {
  for (uint64_t i = row(y, cb, cr, r, g, b, count / 2, k); i < count / 2; ++i) {
    k.Pixel(y[2 * i], cb[i], cr[i], r[2 * i], g[2 * i], b[2 * i]);
    k.Pixel(y[2 * i + 1], cb[i], cr[i], r[2 * i + 1], g[2 * i + 1], b[2 * i + 1]);
  }
}

inline void ConvertColourBlock(RgbToYCbCrBlockRow row, const RgbToYCbCrBlockForm& k,
                               const uint16_t* r, const uint16_t* g, const uint16_t* b, uint16_t* y,
                               uint16_t* cb, uint16_t* cr, uint64_t count) {
  uint64_t i = row(r, g, b, y, cb, cr, count, k);
  if (cb == nullptr || cr == nullptr) {
    for (; i < count; ++i) y[i] = k.Luma(r[i], g[i], b[i]);
    return;
  }
  for (; i < count; ++i) k.Pixel(r[i], g[i], b[i], y[i], cb[i], cr[i]);
}

}  // namespace pxkt
