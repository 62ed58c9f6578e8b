// AVX2 rows of the colour block kernels: the matrices and depth changes of YCbCrToRgbBlockForm
// and RgbToYCbCrBlockForm on eight pixels at a time. Every double and single-precision step is
// the scalar code's own operation on the same operands in the same order, four doubles or eight
// floats a register, so each lane gives the C row's result for any 16-bit input.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

constexpr uint64_t kPixels = 8;

PXKT_AVX2_INLINE __m256i Load8(const uint16_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight values of 0..65535 in 32-bit lanes as 16-bit units: the unsigned pack keeps them as they
// are, as the C row's static_cast does.
PXKT_AVX2_INLINE void Store8(uint16_t* p, __m256i v) {
  const __m128i packed =
      _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}

PXKT_AVX2_INLINE __m128i LowHalf(__m256i v) { return _mm256_castsi256_si128(v); }
PXKT_AVX2_INLINE __m128i HighHalf(__m256i v) { return _mm256_extracti128_si256(v, 1); }
PXKT_AVX2_INLINE __m256d LowDoubles(__m256i v) { return _mm256_cvtepi32_pd(LowHalf(v)); }
PXKT_AVX2_INLINE __m256d HighDoubles(__m256i v) { return _mm256_cvtepi32_pd(HighHalf(v)); }
PXKT_AVX2_INLINE __m256d LowDoubles(__m256 v) {
  return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
PXKT_AVX2_INLINE __m256d HighDoubles(__m256 v) {
  return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
PXKT_AVX2_INLINE __m256i Join(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// How a row changes the depth of its values: DepthRescale's three cases, the widening split by
// whether a product can pass 2^31.
enum class Rescale { kSame, kDown, kUp, kUpWide };

Rescale RescaleOf(const RescaleLanes& r) {
  if (r.down) return Rescale::kDown;
  if (!r.up) return Rescale::kSame;
  return 65535.0f * r.factor >= 2147483648.0f ? Rescale::kUpWide : Rescale::kUp;
}

struct RescaleConstants {
  __m256 factor;
  __m128i shift;
  PXKT_AVX2_INLINE explicit RescaleConstants(const RescaleLanes& r)
      : factor(_mm256_set1_ps(r.factor)), shift(_mm_cvtsi32_si128(r.shift)) {}
};

// DepthRescale on eight values v of 0..65535, as int32_t(uint32_t(result)). Widening is
// RoundNonNegative(float(v) * factor): the factor exceeds 1, so the product is 0 or at least 1
// and the test against a half is not needed; below 2^23 a half is added, from there the product
// is an integer that x + 0.5f would round to even. A product from 2^31 on (1-bit values to 16
// bits) wraps as the 32-bit unsigned result read as signed: product - 2^32, exact in single
// precision there.
template <Rescale M>
PXKT_AVX2_INLINE __m256i RescaleValues(__m256i v, const RescaleConstants& k) {
  if constexpr (M == Rescale::kSame) {
    return v;
  } else if constexpr (M == Rescale::kDown) {
    return _mm256_srl_epi32(v, k.shift);
  } else {
    const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(v), k.factor);
    __m256 lifted = _mm256_add_ps(
        x, _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ),
                         _mm256_set1_ps(0.5f)));
    if constexpr (M == Rescale::kUpWide) {
      lifted = _mm256_sub_ps(
          lifted, _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ),
                                _mm256_set1_ps(4294967296.0f)));
    }
    return _mm256_cvttps_epi32(lifted);
  }
}

// RoundToInteger on doubles: truncation (exact for any integral part here), the fraction beside
// it exact, then a step of one away from zero from a half on.
PXKT_AVX2_INLINE __m256d RoundToInteger(__m256d x) {
  const __m256d t = _mm256_round_pd(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d fraction = _mm256_sub_pd(x, t);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d up = _mm256_and_pd(_mm256_cmp_pd(fraction, _mm256_set1_pd(0.5), _CMP_GE_OQ), one);
  const __m256d down =
      _mm256_and_pd(_mm256_cmp_pd(fraction, _mm256_set1_pd(-0.5), _CMP_LE_OQ), one);
  return _mm256_sub_pd(_mm256_add_pd(t, up), down);
}

// The truncation of x clamped to 0..hi, for two registers of four doubles (FloorInRange, or a
// clamp of integral values): x is first capped at hi, so the conversion overflows only below
// -2^31, where it gives INT32_MIN, which the clamp at 0 then takes as the negative it is.
PXKT_AVX2_INLINE __m256i TruncateInRange(__m256d low, __m256d high, __m256d hi) {
  const __m256i v = Join(_mm256_cvttpd_epi32(_mm256_min_pd(low, hi)),
                         _mm256_cvttpd_epi32(_mm256_min_pd(high, hi)));
  return _mm256_max_epi32(v, _mm256_setzero_si256());
}

// ---- YCbCr to RGB ----

struct InverseConstants {
  __m256d lumaOffset, expandY, crScale, crGreen, cbGreen, cbScale, maxValue;
  __m256 expandC;
  __m256i half, maxValue32;
  RescaleConstants out;

  PXKT_AVX2_INLINE explicit InverseConstants(const YCbCrToRgbBlockForm& k)
      : lumaOffset(_mm256_set1_pd(k.lumaOffset)),
        expandY(_mm256_set1_pd(k.expandY)),
        crScale(_mm256_set1_pd(k.crScale)),
        crGreen(_mm256_set1_pd(k.crGreen)),
        cbGreen(_mm256_set1_pd(k.cbGreen)),
        cbScale(_mm256_set1_pd(k.cbScale)),
        maxValue(_mm256_set1_pd(k.maxValue)),
        expandC(_mm256_set1_ps(k.expandC)),
        half(_mm256_set1_epi32(k.half)),
        maxValue32(_mm256_set1_epi32(k.maxValue)),
        out(k.out) {}
};

// The luma term: the value itself at full range, else floor((y - offset) x kExpandY + 0.5),
// whose int64_t round trip is the identity on these integral values.
template <bool Full>
PXKT_AVX2_INLINE __m256d LumaTerm(const InverseConstants& k, __m256d y) {
  if constexpr (Full) return y;
  return _mm256_floor_pd(_mm256_add_pd(
      _mm256_mul_pd(_mm256_sub_pd(y, k.lumaOffset), k.expandY), _mm256_set1_pd(0.5)));
}

// The limited-range chroma offset from its single-precision product p x kExpandC (widened
// exactly): floor(x + 0.5) in double.
PXKT_AVX2_INLINE __m256d ChromaTerm(__m256d product) {
  return _mm256_floor_pd(_mm256_add_pd(product, _mm256_set1_pd(0.5)));
}

// RoundInRange(x, hi) of the red and blue sums: every value here is below 2^18 in magnitude
// (luma terms below 77,000, chroma terms below 75,000 times a scale below 2), so x + 0.5 is
// rounded and truncated as the scalar code does, and the conversion does not overflow. Below a
// half the truncation is 0 or negative, which the clamp at 0 takes, except for the one double
// just under a half, whose sum rounds up to 1: that sum is a luma term, an integer, plus the
// chroma term, an integer times a scale above 1, which is 0 or at least 1 in magnitude, so both
// operands and their sum are multiples of 2^-53 and the sum never is that double.
PXKT_AVX2_INLINE __m128i RoundSum(__m256d x) {
  return _mm256_cvttpd_epi32(_mm256_add_pd(x, _mm256_set1_pd(0.5)));
}

// RoundInRange(x, hi) of the green sum, whose chroma factors are below 1: the test against a
// half is kept, and the clamp to hi is done before the conversion.
PXKT_AVX2_INLINE __m128i RoundGreen(__m256d x, __m256d hi) {
  const __m256d lifted = _mm256_add_pd(x, _mm256_set1_pd(0.5));
  const __m256d kept = _mm256_and_pd(lifted, _mm256_cmp_pd(x, _mm256_set1_pd(0.5), _CMP_GE_OQ));
  return _mm256_cvttpd_epi32(_mm256_min_pd(kept, hi));
}

struct Rgb4 {
  __m128i r, g, b;
};

PXKT_AVX2_INLINE Rgb4 Combine(const InverseConstants& k, __m256d ypd, __m256d cbd, __m256d crd) {
  const __m256d r = _mm256_add_pd(_mm256_mul_pd(crd, k.crScale), ypd);
  const __m256d g =
      _mm256_sub_pd(_mm256_sub_pd(ypd, _mm256_mul_pd(k.crGreen, crd)), _mm256_mul_pd(k.cbGreen, cbd));
  const __m256d b = _mm256_add_pd(_mm256_mul_pd(cbd, k.cbScale), ypd);
  return {RoundSum(r), RoundGreen(g, k.maxValue), RoundSum(b)};
}

PXKT_AVX2_INLINE __m256i ClampSum(__m128i low, __m128i high, __m256i hi) {
  return _mm256_min_epi32(_mm256_max_epi32(Join(low, high), _mm256_setzero_si256()), hi);
}

template <bool Full, Rescale M>
PXKT_AVX2 uint64_t YCbCrToRgbBlocks(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                    uint16_t* r, uint16_t* g, uint16_t* b, uint64_t blocks,
                                    const InverseConstants& k) {
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    const __m256i luma = Load8(y + at);
    const __m256i blue = _mm256_sub_epi32(Load8(cb + at), k.half);
    const __m256i red = _mm256_sub_epi32(Load8(cr + at), k.half);
    Rgb4 low, high;
    if constexpr (Full) {
      low = Combine(k, LowDoubles(luma), LowDoubles(blue), LowDoubles(red));
      high = Combine(k, HighDoubles(luma), HighDoubles(blue), HighDoubles(red));
    } else {
      // float(p) x kExpandC for eight offsets at once: |p| < 2^17, so the conversion is exact.
      const __m256 bp = _mm256_mul_ps(_mm256_cvtepi32_ps(blue), k.expandC);
      const __m256 rp = _mm256_mul_ps(_mm256_cvtepi32_ps(red), k.expandC);
      low = Combine(k, LumaTerm<false>(k, LowDoubles(luma)), ChromaTerm(LowDoubles(bp)),
                    ChromaTerm(LowDoubles(rp)));
      high = Combine(k, LumaTerm<false>(k, HighDoubles(luma)), ChromaTerm(HighDoubles(bp)),
                     ChromaTerm(HighDoubles(rp)));
    }
    // Each component is 0..maxValue; widened, at most 2^16 - 1 again.
    Store8(r + at, RescaleValues<M>(ClampSum(low.r, high.r, k.maxValue32), k.out));
    Store8(g + at, RescaleValues<M>(Join(low.g, high.g), k.out));
    Store8(b + at, RescaleValues<M>(ClampSum(low.b, high.b, k.maxValue32), k.out));
  }
  return kPixels * blocks;
}

template <bool Full>
PXKT_AVX2_INLINE uint64_t YCbCrToRgbRescaled(const uint16_t* y, const uint16_t* cb,
                                             const uint16_t* cr, uint16_t* r, uint16_t* g,
                                             uint16_t* b, uint64_t blocks,
                                             const YCbCrToRgbBlockForm& form) {
  const InverseConstants k(form);
  switch (RescaleOf(form.out)) {
    case Rescale::kSame:
      return YCbCrToRgbBlocks<Full, Rescale::kSame>(y, cb, cr, r, g, b, blocks, k);
    case Rescale::kDown:
      return YCbCrToRgbBlocks<Full, Rescale::kDown>(y, cb, cr, r, g, b, blocks, k);
    default:
      // The matrix's results are at most 2^16 - 1 and widen below 2^17.
      return YCbCrToRgbBlocks<Full, Rescale::kUp>(y, cb, cr, r, g, b, blocks, k);
  }
}

PXKT_AVX2 uint64_t YCbCrToRgbBlockRow_Avx2(const uint16_t* y, const uint16_t* cb,
                                           const uint16_t* cr, uint16_t* r, uint16_t* g,
                                           uint16_t* b, uint64_t count,
                                           const YCbCrToRgbBlockForm& form) {
  const uint64_t blocks = count / kPixels;
  if (form.fullRange) return YCbCrToRgbRescaled<true>(y, cb, cr, r, g, b, blocks, form);
  return YCbCrToRgbRescaled<false>(y, cb, cr, r, g, b, blocks, form);
}

// ---- RGB to YCbCr ----

struct ForwardConstants {
  __m256d kr, kg, kb, cbScale, crScale, lumaOffset, halfValue, maxValue;
  __m256 fkr, fkg, fkb, cbG, cbR, crG, crB, chromaHalf;
  RescaleConstants in;

  PXKT_AVX2_INLINE explicit ForwardConstants(const RgbToYCbCrBlockForm& k)
      : kr(_mm256_set1_pd(k.kr)),
        kg(_mm256_set1_pd(k.kg)),
        kb(_mm256_set1_pd(k.kb)),
        cbScale(_mm256_set1_pd(k.cbScale)),
        crScale(_mm256_set1_pd(k.crScale)),
        lumaOffset(_mm256_set1_pd(k.lumaOffset)),
        halfValue(_mm256_set1_pd(k.halfValue)),
        maxValue(_mm256_set1_pd(k.maxValue)),
        fkr(_mm256_set1_ps(k.factors.kr)),
        fkg(_mm256_set1_ps(k.factors.kg)),
        fkb(_mm256_set1_ps(k.factors.kb)),
        cbG(_mm256_set1_ps(k.factors.cbG)),
        cbR(_mm256_set1_ps(k.factors.cbR)),
        crG(_mm256_set1_ps(k.factors.crG)),
        crB(_mm256_set1_ps(k.factors.crB)),
        chromaHalf(_mm256_set1_ps(k.chromaHalf)),
        in(k.in) {}
};

// The full-range luma sum of four pixels, unrounded: (G x kg + R x kr) + B x kb.
PXKT_AVX2_INLINE __m256d FullLumaSum(const ForwardConstants& k, __m256d r, __m256d g, __m256d b) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, k.kg), _mm256_mul_pd(r, k.kr)),
                       _mm256_mul_pd(b, k.kb));
}

// A full-range chroma: RoundToInteger(double(c - y) / scale) + half. The rescaled components are
// 32-bit and the luma an integer below 2^34, so the difference is exact in double precision.
PXKT_AVX2_INLINE __m256d FullChroma(const ForwardConstants& k, __m256d c, __m256d y,
                                    __m256d scale) {
  return _mm256_add_pd(RoundToInteger(_mm256_div_pd(_mm256_sub_pd(c, y), scale)), k.halfValue);
}

// The rounding of full-range luma, RoundToInteger for the chroma and RoundInRange for the luma
// alone, gives the same clamped result, so both take RoundToInteger here.
template <bool Chroma, Rescale M>
PXKT_AVX2 uint64_t FullRgbToYCbCrBlocks(const uint16_t* r, const uint16_t* g, const uint16_t* b,
                                        uint16_t* y, uint16_t* cb, uint16_t* cr, uint64_t blocks,
                                        const ForwardConstants& k) {
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    const __m256i rv = RescaleValues<M>(Load8(r + at), k.in);
    const __m256i gv = RescaleValues<M>(Load8(g + at), k.in);
    const __m256i bv = RescaleValues<M>(Load8(b + at), k.in);
    const __m256d rl = LowDoubles(rv), gl = LowDoubles(gv), bl = LowDoubles(bv);
    const __m256d rh = HighDoubles(rv), gh = HighDoubles(gv), bh = HighDoubles(bv);
    const __m256d yl = RoundToInteger(FullLumaSum(k, rl, gl, bl));
    const __m256d yh = RoundToInteger(FullLumaSum(k, rh, gh, bh));
    Store8(y + at, TruncateInRange(yl, yh, k.maxValue));
    if constexpr (Chroma) {
      Store8(cb + at, TruncateInRange(FullChroma(k, bl, yl, k.cbScale),
                                      FullChroma(k, bh, yh, k.cbScale), k.maxValue));
      Store8(cr + at, TruncateInRange(FullChroma(k, rl, yl, k.crScale),
                                      FullChroma(k, rh, yh, k.crScale), k.maxValue));
    }
  }
  return kPixels * blocks;
}

// FloorInRange(double(x) + 0.5, hi) of eight single-precision values.
PXKT_AVX2_INLINE __m256i FloorHalf(__m256 x, __m256d hi) {
  const __m256d half = _mm256_set1_pd(0.5);
  return TruncateInRange(_mm256_add_pd(LowDoubles(x), half), _mm256_add_pd(HighDoubles(x), half),
                         hi);
}

template <bool Chroma, Rescale M>
PXKT_AVX2 uint64_t LimitedRgbToYCbCrBlocks(const uint16_t* r, const uint16_t* g,
                                           const uint16_t* b, uint16_t* y, uint16_t* cb,
                                           uint16_t* cr, uint64_t blocks,
                                           const ForwardConstants& k) {
  const __m256 luma = _mm256_set1_ps(219.0f), chroma = _mm256_set1_ps(224.0f),
               full = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  const __m256d halfd = _mm256_set1_pd(0.5);
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    // The rescaled components are 32-bit integers, rounded to single precision as the scalar
    // conversion rounds them.
    const __m256 rf = _mm256_cvtepi32_ps(RescaleValues<M>(Load8(r + at), k.in));
    const __m256 gf = _mm256_cvtepi32_ps(RescaleValues<M>(Load8(g + at), k.in));
    const __m256 bf = _mm256_cvtepi32_ps(RescaleValues<M>(Load8(b + at), k.in));
    const __m256 ys = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(k.fkg, gf), _mm256_mul_ps(rf, k.fkr)), _mm256_mul_ps(bf, k.fkb));
    const __m256 yf = _mm256_div_ps(_mm256_mul_ps(ys, luma), full);
    Store8(y + at, TruncateInRange(_mm256_add_pd(_mm256_add_pd(LowDoubles(yf), k.lumaOffset), halfd),
                                   _mm256_add_pd(_mm256_add_pd(HighDoubles(yf), k.lumaOffset), halfd),
                                   k.maxValue));
    if constexpr (Chroma) {
      const __m256 cbs = _mm256_add_ps(
          _mm256_sub_ps(_mm256_mul_ps(k.cbG, gf), _mm256_mul_ps(k.cbR, rf)), _mm256_mul_ps(bf, half));
      const __m256 crs = _mm256_sub_ps(
          _mm256_add_ps(_mm256_mul_ps(k.crG, gf), _mm256_mul_ps(rf, half)), _mm256_mul_ps(k.crB, bf));
      const __m256 cbf =
          _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(cbs, chroma), full), k.chromaHalf);
      const __m256 crf =
          _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(crs, chroma), full), k.chromaHalf);
      Store8(cb + at, FloorHalf(cbf, k.maxValue));
      Store8(cr + at, FloorHalf(crf, k.maxValue));
    }
  }
  return kPixels * blocks;
}

template <bool Full, bool Chroma>
PXKT_AVX2_INLINE uint64_t RgbToYCbCrRescaled(const uint16_t* r, const uint16_t* g,
                                             const uint16_t* b, uint16_t* y, uint16_t* cb,
                                             uint16_t* cr, uint64_t blocks,
                                             const RgbToYCbCrBlockForm& form) {
  const ForwardConstants k(form);
  using Blocks = uint64_t (*)(const uint16_t*, const uint16_t*, const uint16_t*, uint16_t*,
                              uint16_t*, uint16_t*, uint64_t, const ForwardConstants&);
  Blocks run = nullptr;
  switch (RescaleOf(form.in)) {
    case Rescale::kSame:
      run = Full ? &FullRgbToYCbCrBlocks<Chroma, Rescale::kSame>
                 : &LimitedRgbToYCbCrBlocks<Chroma, Rescale::kSame>;
      break;
    case Rescale::kDown:
      run = Full ? &FullRgbToYCbCrBlocks<Chroma, Rescale::kDown>
                 : &LimitedRgbToYCbCrBlocks<Chroma, Rescale::kDown>;
      break;
    case Rescale::kUp:
      run = Full ? &FullRgbToYCbCrBlocks<Chroma, Rescale::kUp>
                 : &LimitedRgbToYCbCrBlocks<Chroma, Rescale::kUp>;
      break;
    case Rescale::kUpWide:
      run = Full ? &FullRgbToYCbCrBlocks<Chroma, Rescale::kUpWide>
                 : &LimitedRgbToYCbCrBlocks<Chroma, Rescale::kUpWide>;
      break;
  }
  return run(r, g, b, y, cb, cr, blocks, k);
}

PXKT_AVX2 uint64_t RgbToYCbCrBlockRow_Avx2(const uint16_t* r, const uint16_t* g,
                                           const uint16_t* b, uint16_t* y, uint16_t* cb,
                                           uint16_t* cr, uint64_t count,
                                           const RgbToYCbCrBlockForm& form) {
  const uint64_t blocks = count / kPixels;
  const bool chroma = cb != nullptr && cr != nullptr;
  if (form.fullRange) {
    return chroma ? RgbToYCbCrRescaled<true, true>(r, g, b, y, cb, cr, blocks, form)
                  : RgbToYCbCrRescaled<true, false>(r, g, b, y, cb, cr, blocks, form);
  }
  return chroma ? RgbToYCbCrRescaled<false, true>(r, g, b, y, cb, cr, blocks, form)
                : RgbToYCbCrRescaled<false, false>(r, g, b, y, cb, cr, blocks, form);
}

}  // namespace

void AddColourBlockRows(FastKernels& k) {
  k.YCbCrToRgbBlock = &YCbCrToRgbBlockRow_Avx2;
  k.RgbToYCbCrBlock = &RgbToYCbCrBlockRow_Avx2;
}

}  // namespace avx2
}  // namespace pxkt
