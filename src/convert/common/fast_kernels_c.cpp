// The C rows: each kernel table entry written one unit at a time in the lanes' own arithmetic,
// with the entry's signature. They start every table, serve processors without a faster set,
// and are what the row tests and the benchmark hold each faster row against.
#include <cmath>
#include <cstdint>

#include "convert/common/fast_kernels.h"
#include "convert/common/fixed_point_ycbcr.h"

namespace pxkt {

namespace {

// One pixel of the fixed-point capture path: its luma plus its pair's offsets, saturated.
void FixedPixel(const PixelOffsets& o, uint32_t y, uint8_t* rgb) {
  rgb[0] = ClampByte(int64_t{y} + o.r);
  rgb[1] = ClampByte(int64_t{y} + o.g);
  rgb[2] = ClampByte(int64_t{y} + o.b);
}

// The 4:2:2 group is four words; the top eight bits of each are its high byte.
uint64_t QVARX422ToRGB8Row_C(const uint8_t* in, uint8_t* out, uint64_t pairs,
                             const FixedPointLanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, in += 8, out += 6) {
    const PixelOffsets o = FixedPointLaneOffsets(k, in[1], in[5]);
    FixedPixel(o, in[3], out);
    FixedPixel(o, in[7], out + 3);
  }
  return pairs;
}

// Groups C, Y0, Y1, X: the luma row gives Y0 and Y1, the Cb and Cr rows their C.
uint64_t QVARX420ToRGB8Row_C(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                             uint8_t* out, uint64_t pairs, const FixedPointLanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, out += 6) {
    const PixelOffsets o = FixedPointLaneOffsets(k, cb[4 * p], cr[4 * p]);
    FixedPixel(o, luma[4 * p + 1], out);
    FixedPixel(o, luma[4 * p + 2], out + 3);
  }
  return pairs;
}

// Groups of three words C, Y0, Y1, through their high bytes.
uint64_t QVARX420WordsToRGB8Row_C(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                  uint8_t* out, uint64_t pairs, const FixedPointLanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, out += 6) {
    const PixelOffsets o = FixedPointLaneOffsets(k, cb[6 * p + 1], cr[6 * p + 1]);
    FixedPixel(o, luma[6 * p + 3], out);
    FixedPixel(o, luma[6 * p + 5], out + 3);
  }
  return pairs;
}

uint64_t QVARX444ToRGB8Row_C(const uint8_t* in, uint8_t* out, uint64_t pixels,
                             const FixedPointLanes& k) {
  for (uint64_t i = 0; i < pixels; ++i, in += 4, out += 3) {
    FixedPixel(FixedPointLaneOffsets(k, in[0], in[2]), in[1], out);
  }
  return pixels;
}

uint64_t QVARX444WordsToRGB8Row_C(const uint8_t* in, uint8_t* out, uint64_t pixels,
                                  const FixedPointLanes& k) {
  for (uint64_t i = 0; i < pixels; ++i, in += 6, out += 3) {
    FixedPixel(FixedPointLaneOffsets(k, in[1], in[5]), in[3], out);
  }
  return pixels;
}

// Sample i is byte i % 3 of group i / 3; the fourth byte of a group holds low bits.
uint64_t RawQVARXToGrey8Row_C(const uint8_t* in, uint8_t* out, uint64_t samples) {
  for (uint64_t i = 0; i < samples; ++i, out += 3) {
    const uint8_t v = in[4 * (i / 3) + i % 3];
    out[0] = out[1] = out[2] = v;
  }
  return samples;
}

uint64_t BytesToGrey8Row_C(const uint8_t* in, uint8_t* out, uint64_t count) {
  for (uint64_t i = 0; i < count; ++i, out += 3) out[0] = out[1] = out[2] = in[i];
  return count;
}

void LanePixel(const YCbCrToRgb8Lanes& k, uint32_t y, uint32_t cb, uint32_t cr, uint8_t* rgb) {
  const Rgb c = YCbCrToRgb8LaneModel(k, y, cb, cr);
  rgb[0] = static_cast<uint8_t>(c.r);
  rgb[1] = static_cast<uint8_t>(c.g);
  rgb[2] = static_cast<uint8_t>(c.b);
}

// The YCbCr rows stop at the first unit whose chroma pair is a lane exception, as the faster
// rows stop at the block that holds it; the caller converts it the plain way.
uint64_t CbY0CrY1ToRGB8Row_C(const uint8_t* in, uint8_t* out, uint64_t pairs,
                             const YCbCrToRgb8Lanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, in += 4, out += 6) {
    if (IsLaneException(k, in[0], in[2])) return p;
    LanePixel(k, in[1], in[0], in[2], out);
    LanePixel(k, in[3], in[0], in[2], out + 3);
  }
  return pairs;
}

uint64_t Planar420ToRGB8Row_C(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                              uint64_t pairs, const YCbCrToRgb8Lanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, out += 6) {
    if (IsLaneException(k, cb[p], cr[p])) return p;
    LanePixel(k, y[2 * p], cb[p], cr[p], out);
    LanePixel(k, y[2 * p + 1], cb[p], cr[p], out + 3);
  }
  return pairs;
}

uint64_t YCbCr444ToRGB8Row_C(const uint8_t* in, uint8_t* out, uint64_t pixels,
                             const YCbCrToRgb8Lanes& k) {
  for (uint64_t i = 0; i < pixels; ++i, in += 3, out += 3) {
    if (IsLaneException(k, in[1], in[2])) return i;
    LanePixel(k, in[0], in[1], in[2], out);
  }
  return pixels;
}

uint64_t Planar444ToRGB8Row_C(const uint8_t* y, const uint8_t* cb, const uint8_t* cr, uint8_t* out,
                              uint64_t pixels, const YCbCrToRgb8Lanes& k) {
  for (uint64_t i = 0; i < pixels; ++i, out += 3) {
    if (IsLaneException(k, cb[i], cr[i])) return i;
    LanePixel(k, y[i], cb[i], cr[i], out);
  }
  return pixels;
}

// Luma, unclamped. Limited range takes the formula's single-precision operations. Full range is
// the integer nearest to N / 10^4 (the four-decimal factors), except where N / 10^4 ends in one
// half: there the formula's double sum decides, rounded half up.
int64_t ForwardLuma(const RgbToYCbCr8Lanes& k, int32_t r, int32_t g, int32_t b) {
  if (k.limited) {
    const detail::LimitedForward& f = k.factors;
    const float rf = static_cast<float>(r), gf = static_cast<float>(g), bf = static_cast<float>(b);
    const float y = ((((f.kg * gf) + (rf * f.kr)) + (bf * f.kb)) * 219.0f) / 255.0f;
    return static_cast<int64_t>(std::floor((static_cast<double>(y) + 16.0) + 0.5));
  }
  const int64_t n = int64_t{r} * k.decimalR + int64_t{g} * k.decimalG + int64_t{b} * k.decimalB;
  if ((n + 5000) % 10000 != 0) return (n + 5000) / 10000;
  const double s = (static_cast<double>(g) * k.kg + static_cast<double>(r) * k.kr) +
                   static_cast<double>(b) * k.kb;
  const double whole = std::trunc(s);
  return static_cast<int64_t>(whole) + (s - whole >= 0.5 ? 1 : 0);
}

struct Chroma8 {
  uint8_t cb, cr;
};

// Cb and Cr of one pixel; full range works from the pixel's unclamped luma.
Chroma8 ForwardChroma(const RgbToYCbCr8Lanes& k, int32_t r, int32_t g, int32_t b, int64_t luma) {
  if (k.limited) {
    const detail::LimitedForward& f = k.factors;
    const float rf = static_cast<float>(r), gf = static_cast<float>(g), bf = static_cast<float>(b);
    const float blue = ((f.cbG * gf) - (f.cbR * rf)) + (bf * 0.5f);
    const float red = ((f.crG * gf) + (rf * 0.5f)) - (f.crB * bf);
    const float cb = (blue * 224.0f) / 255.0f + 128.0f;
    const float cr = (red * 224.0f) / 255.0f + 128.0f;
    return {ClampByte(static_cast<int64_t>(std::floor(static_cast<double>(cb) + 0.5))),
            ClampByte(static_cast<int64_t>(std::floor(static_cast<double>(cr) + 0.5)))};
  }
  return {ClampByte(RoundingForm(b - luma, k.cb) + 128),
          ClampByte(RoundingForm(r - luma, k.cr) + 128)};
}

uint64_t RGB8ToPlanar420Row_C(const uint8_t* rgb, uint8_t* y, uint8_t* cb, uint8_t* cr,
                              uint64_t pairs, const RgbToYCbCr8Lanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, rgb += 6) {
    const int64_t even = ForwardLuma(k, rgb[0], rgb[1], rgb[2]);
    const int64_t odd = ForwardLuma(k, rgb[3], rgb[4], rgb[5]);
    y[2 * p] = ClampByte(even);
    y[2 * p + 1] = ClampByte(odd);
    if (cb == nullptr) continue;
    const Chroma8 c = ForwardChroma(k, rgb[3], rgb[4], rgb[5], odd);
    cb[p] = c.cb;
    cr[p] = c.cr;
  }
  return pairs;
}

uint64_t RGB8ToCbY0CrY1Row_C(const uint8_t* rgb, uint8_t* out, uint64_t pairs,
                             const RgbToYCbCr8Lanes& k) {
  for (uint64_t p = 0; p < pairs; ++p, rgb += 6, out += 4) {
    const int64_t even = ForwardLuma(k, rgb[0], rgb[1], rgb[2]);
    const Chroma8 c = ForwardChroma(k, rgb[0], rgb[1], rgb[2], even);
    out[0] = c.cb;
    out[1] = ClampByte(even);
    out[2] = c.cr;
    out[3] = ClampByte(ForwardLuma(k, rgb[3], rgb[4], rgb[5]));
  }
  return pairs;
}

uint64_t RGB8ToYCbCr444Row_C(const uint8_t* rgb, uint8_t* y, uint8_t* cb, uint8_t* cr,
                             uint64_t pixels, const RgbToYCbCr8Lanes& k) {
  for (uint64_t i = 0; i < pixels; ++i, rgb += 3) {
    const int64_t luma = ForwardLuma(k, rgb[0], rgb[1], rgb[2]);
    const Chroma8 c = ForwardChroma(k, rgb[0], rgb[1], rgb[2], luma);
    if (cb == nullptr) {
      y[3 * i] = ClampByte(luma);
      y[3 * i + 1] = c.cb;
      y[3 * i + 2] = c.cr;
    } else {
      y[i] = ClampByte(luma);
      cb[i] = c.cb;
      cr[i] = c.cr;
    }
  }
  return pixels;
}

// Each filtered sum of a 4:2:0 row pair is floored before their mean, as a 4:2:2 row's is alone.
uint64_t ThreeTapChroma8Row_C(const uint8_t* row, const uint8_t* below, uint8_t* out,
                              uint64_t outputs) {
  const auto tap = [](const uint8_t* r, uint64_t x) {
    const uint32_t left = r[x == 0 ? 0 : x - 1];
    return (left + 2u * r[x] + r[x + 1]) >> 2;
  };
  for (uint64_t k = 0; k < outputs; ++k) {
    uint32_t value = tap(row, 2 * k);
    if (below != nullptr) value = (value + tap(below, 2 * k)) >> 1;
    out[k] = static_cast<uint8_t>(value);
  }
  return outputs;
}

// RescaleDepth's widening; a 16-bit unit keeps the low 16 bits of the result.
uint64_t BytesToScaledWordsRow_C(const uint8_t* in, uint8_t* out, uint64_t count, float factor) {
  for (uint64_t i = 0; i < count; ++i) {
    const int64_t v = static_cast<int64_t>(std::roundf(static_cast<float>(in[i]) * factor));
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return count;
}

uint64_t YCbCrToRgbBlockRow_C(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                              uint16_t* r, uint16_t* g, uint16_t* b, uint64_t count,
                              const YCbCrToRgbBlockForm& k) {
  for (uint64_t i = 0; i < count; ++i) k.Pixel(y[i], cb[i], cr[i], r[i], g[i], b[i]);
  return count;
}

uint64_t YCbCrPairsToRgbBlockRow_C(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                   uint16_t* r, uint16_t* g, uint16_t* b, uint64_t count,
                                   const YCbCrToRgbBlockForm& k) {
  for (uint64_t i = 0; i < count; ++i) {
    k.Pixel(y[2 * i], cb[i], cr[i], r[2 * i], g[2 * i], b[2 * i]);
    k.Pixel(y[2 * i + 1], cb[i], cr[i], r[2 * i + 1], g[2 * i + 1], b[2 * i + 1]);
  }
  return count;
}

uint64_t RgbToYCbCrBlockRow_C(const uint16_t* r, const uint16_t* g, const uint16_t* b, uint16_t* y,
                              uint16_t* cb, uint16_t* cr, uint64_t count,
                              const RgbToYCbCrBlockForm& k) {
  if (cb == nullptr || cr == nullptr) {
    for (uint64_t i = 0; i < count; ++i) y[i] = k.Luma(r[i], g[i], b[i]);
    return count;
  }
  for (uint64_t i = 0; i < count; ++i) k.Pixel(r[i], g[i], b[i], y[i], cb[i], cr[i]);
  return count;
}

uint64_t RGBBytesToLumaBytesRow_C(const uint8_t* rgb, uint8_t* y, uint64_t count,
                                  const RgbToYCbCrBlockForm& k) {
  for (uint64_t i = 0; i < count; ++i)
    y[i] = static_cast<uint8_t>(k.Luma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
  return count;
}

uint64_t RGBBytesToLumaWordsRow_C(const uint8_t* rgb, uint8_t* y, uint64_t count,
                                  const RgbToYCbCrBlockForm& k) {
  for (uint64_t i = 0; i < count; ++i) {
    const uint16_t v = k.Luma(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
    y[2 * i] = static_cast<uint8_t>(v);
    y[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return count;
}

}  // namespace

FastKernels CFastKernels() {
  FastKernels k;
  k.QVARX422ToRGB8 = &QVARX422ToRGB8Row_C;
  k.QVARX420ToRGB8 = &QVARX420ToRGB8Row_C;
  k.QVARX444ToRGB8 = &QVARX444ToRGB8Row_C;
  k.QVARX420WordsToRGB8 = &QVARX420WordsToRGB8Row_C;
  k.QVARX444WordsToRGB8 = &QVARX444WordsToRGB8Row_C;
  k.RawQVARXToGrey8 = &RawQVARXToGrey8Row_C;
  k.BytesToGrey8 = &BytesToGrey8Row_C;
  k.CbY0CrY1ToRGB8 = &CbY0CrY1ToRGB8Row_C;
  k.Planar420ToRGB8 = &Planar420ToRGB8Row_C;
  k.YCbCr444ToRGB8 = &YCbCr444ToRGB8Row_C;
  k.Planar444ToRGB8 = &Planar444ToRGB8Row_C;
  k.RGB8ToPlanar420 = &RGB8ToPlanar420Row_C;
  k.RGB8ToCbY0CrY1 = &RGB8ToCbY0CrY1Row_C;
  k.RGB8ToYCbCr444 = &RGB8ToYCbCr444Row_C;
  k.BytesToScaledWords = &BytesToScaledWordsRow_C;
  k.YCbCrToRgbBlock = &YCbCrToRgbBlockRow_C;
  k.RgbToYCbCrBlock = &RgbToYCbCrBlockRow_C;
  k.YCbCrPairsToRgbBlock = &YCbCrPairsToRgbBlockRow_C;
  k.ThreeTapChroma8 = &ThreeTapChroma8Row_C;
  k.RGBBytesToLumaBytes = &RGBBytesToLumaBytesRow_C;
  k.RGBBytesToLumaWords = &RGBBytesToLumaWordsRow_C;
  return k;
}

}  // namespace pxkt
