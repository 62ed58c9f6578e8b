// AVX2 rows of the colour block kernels: the matrices and depth changes of YCbCrToRgbBlockForm
// and RgbToYCbCrBlockForm on eight pixels at a time. Every double and single-precision product,
// sum and quotient is the scalar code's own operation on the same operands in the same order,
// four doubles or eight floats a register, but for the full-range forward chroma, whose quotient
// is a product by the reciprocal, tried on every difference whose result it could change; the
// roundings and clamps take shorter forms, each with the reason beside it that it gives the same
// integers. So each lane gives the C row's result for any 16-bit input.
#include <cstring>
#include <type_traits>

#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

constexpr uint64_t kPixels = 8;

PXKT_AVX2_INLINE __m256i Load8(const uint16_t* p) {
  return _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

// Eight signed 32-bit lanes of at most 65535 as 16-bit units: the unsigned pack keeps 0..65535 as
// they are, as the C row's static_cast does, and takes negative values to 0, so it is also the
// clamp at 0 of the steps before it.
PXKT_AVX2_INLINE void Store8(uint16_t* p, __m256i v) {
  const __m128i packed =
      _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), packed);
}

PXKT_AVX2_INLINE __m128i LowHalf(__m256i v) { return _mm256_castsi256_si128(v); }
PXKT_AVX2_INLINE __m128i HighHalf(__m256i v) { return _mm256_extracti128_si256(v, 1); }
PXKT_AVX2_INLINE __m256d LowDoubles(__m256i v) { return _mm256_cvtepi32_pd(LowHalf(v)); }
PXKT_AVX2_INLINE __m256d HighDoubles(__m256i v) { return _mm256_cvtepi32_pd(HighHalf(v)); }
PXKT_AVX2_INLINE __m256d LowDoubles(__m256 v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
PXKT_AVX2_INLINE __m256d HighDoubles(__m256 v) {
  return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
PXKT_AVX2_INLINE __m256i Join(__m128i low, __m128i high) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

// How a row changes the depth of its values: DepthRescale's three cases, the widening split by
// whether its products stay below 2^23 (always so for the matrix's clamped results), can pass
// 2^23, or can pass 2^31.
enum class Rescale { kSame, kDown, kUpNarrow, kUp, kUpWide };

Rescale RescaleOf(const RescaleLanes& r) {
  if (r.down) return Rescale::kDown;
  if (!r.up) return Rescale::kSame;
  // The largest product, as the lanes form it.
  const float top = 65535.0f * r.factor;
  if (top >= 2147483648.0f) return Rescale::kUpWide;
  return top >= 8388608.0f ? Rescale::kUp : Rescale::kUpNarrow;
}

struct RescaleConstants {
  __m256 factor;
  __m128i shift;
  PXKT_AVX2_INLINE explicit RescaleConstants(const RescaleLanes& r)
      : factor(_mm256_set1_ps(r.factor)), shift(_mm_cvtsi32_si128(r.shift)) {}
};

// DepthRescale on eight values v of 0..65535, as int32_t(uint32_t(result)), by RescaleValues.
// Widening is RoundNonNegative(float(v) * factor): the factor exceeds 1, so the product is 0 or
// at least 1 and the test against a half is not needed. A half is added below 2^23 only, where
// the rows' products can reach it: from there the product is an integer that x + 0.5f would
// round to even. A product from 2^31 on (1-bit values to 16 bits) wraps as the 32-bit unsigned
// result read as signed: product - 2^32, exact in single precision there. Widened gives the
// values before their truncation, which is the result.
template <Rescale M>
PXKT_AVX2_INLINE __m256 Widened(__m256i v, const RescaleConstants& k) {
  const __m256 x = _mm256_mul_ps(_mm256_cvtepi32_ps(v), k.factor);
  if constexpr (M == Rescale::kUpNarrow) return _mm256_add_ps(x, _mm256_set1_ps(0.5f));
  __m256 lifted =
      _mm256_add_ps(x, _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(8388608.0f), _CMP_LT_OQ),
                                     _mm256_set1_ps(0.5f)));
  if constexpr (M == Rescale::kUpWide) {
    lifted = _mm256_sub_ps(
        lifted, _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(2147483648.0f), _CMP_GE_OQ),
                              _mm256_set1_ps(4294967296.0f)));
  }
  return lifted;
}

template <Rescale M>
PXKT_AVX2_INLINE __m256i RescaleValues(__m256i v, const RescaleConstants& k) {
  if constexpr (M == Rescale::kSame) {
    return v;
  } else if constexpr (M == Rescale::kDown) {
    return _mm256_srl_epi32(v, k.shift);
  } else {
    return _mm256_cvttps_epi32(Widened<M>(v, k));
  }
}

// float(RescaleValues(v)), as the limited-range matrix converts the rescaled values: a widened
// value's truncation is already that float (an integer below 2^31 that single precision holds).
template <Rescale M>
PXKT_AVX2_INLINE __m256 RescaledFloats(__m256i v, const RescaleConstants& k) {
  if constexpr (M == Rescale::kSame || M == Rescale::kDown) {
    return _mm256_cvtepi32_ps(RescaleValues<M>(v, k));
  } else {
    return _mm256_round_ps(Widened<M>(v, k), _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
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

// The truncation of x capped at hi, for two registers of four doubles: with the clamp at 0 of
// Store8, FloorInRange or the clamp of an integral value. Capped, x converts without overflow
// but below -2^31, where the conversion gives INT32_MIN, negative as x is.
PXKT_AVX2_INLINE __m256i TruncateBelow(__m256d low, __m256d high, __m256d hi) {
  return Join(_mm256_cvttpd_epi32(_mm256_min_pd(low, hi)),
              _mm256_cvttpd_epi32(_mm256_min_pd(high, hi)));
}

// ---- YCbCr to RGB ----

struct InverseConstants {
  __m256d lumaOffset, expandY, crScale, crGreen, cbGreen, cbScale;
  __m256 expandC;
  __m256i half, maxValue32, maxValue16;
  RescaleConstants out;

  PXKT_AVX2_INLINE explicit InverseConstants(const YCbCrToRgbBlockForm& k)
      : lumaOffset(_mm256_set1_pd(k.lumaOffset)),
        expandY(_mm256_set1_pd(k.expandY)),
        crScale(_mm256_set1_pd(k.crScale)),
        crGreen(_mm256_set1_pd(k.crGreen)),
        cbGreen(_mm256_set1_pd(k.cbGreen)),
        cbScale(_mm256_set1_pd(k.cbScale)),
        expandC(_mm256_set1_ps(k.expandC)),
        half(_mm256_set1_epi32(k.half)),
        maxValue32(_mm256_set1_epi32(k.maxValue)),
        maxValue16(_mm256_set1_epi16(static_cast<int16_t>(k.maxValue))),
        out(k.out) {}
};

// The luma term: the value itself at full range, else floor((y - offset) x kExpandY + 0.5),
// whose int64_t round trip is the identity on these integral values.
template <bool Full>
PXKT_AVX2_INLINE __m256d LumaTerm(const InverseConstants& k, __m256d y) {
  if constexpr (Full) return y;
  return _mm256_floor_pd(
      _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(y, k.lumaOffset), k.expandY), _mm256_set1_pd(0.5)));
}

// The limited-range chroma offsets of eight values, floor(double(p x kExpandC) + 0.5), in single
// precision: the product is 0 or at least 1.1 in magnitude and below 2^17, so adding the half is
// exact except where the sum reaches the next power of two, and there the rounded sum keeps its
// floor. The integral results widen exactly.
PXKT_AVX2_INLINE __m256 ChromaTerms(__m256i offsets, __m256 expand) {
  const __m256 product = _mm256_mul_ps(_mm256_cvtepi32_ps(offsets), expand);
  return _mm256_floor_ps(_mm256_add_ps(product, _mm256_set1_ps(0.5f)));
}

// RoundInRange(x, hi) of a red, green or blue sum, before the clamp: every sum here is below 2^18
// in magnitude (luma terms below 77,000, chroma terms below 75,000 times a factor below 2), so
// x + 0.5 is rounded and truncated as the scalar code does and the conversion does not overflow.
// Below a half the truncation is 0 or negative, which the clamp at 0 takes, except for the one
// double just under a half, whose sum rounds up to 1. No sum is that double: red and blue add an
// integer to an integer times a scale above 1, both multiples of 2^-53, and so is their sum; for
// green the test ColourBlockRows.GreenSumsNeverFallJustBelowAHalf tries every pair of chroma
// terms whose products could make it.
PXKT_AVX2_INLINE __m128i RoundSum(__m256d x) {
  return _mm256_cvttpd_epi32(_mm256_add_pd(x, _mm256_set1_pd(0.5)));
}

struct Rgb4 {
  __m128i r, g, b;
};

PXKT_AVX2_INLINE Rgb4 Combine(const InverseConstants& k, __m256d ypd, __m256d cbd, __m256d crd) {
  const __m256d r = _mm256_add_pd(_mm256_mul_pd(crd, k.crScale), ypd);
  const __m256d g = _mm256_sub_pd(_mm256_sub_pd(ypd, _mm256_mul_pd(k.crGreen, crd)),
                                  _mm256_mul_pd(k.cbGreen, cbd));
  const __m256d b = _mm256_add_pd(_mm256_mul_pd(cbd, k.cbScale), ypd);
  return {RoundSum(r), RoundSum(g), RoundSum(b)};
}

// A sum's truncation capped at maxValue; clamped at 0 too before a shift, else Store8 does that,
// and a widening keeps negative values at or below 0.
template <Rescale M>
PXKT_AVX2_INLINE __m256i ClampSum(__m128i low, __m128i high, __m256i hi) {
  const __m256i v = _mm256_min_epi32(Join(low, high), hi);
  if constexpr (M == Rescale::kDown) return _mm256_max_epi32(v, _mm256_setzero_si256());
  return v;
}

// True for the rescales that keep a clamped value within 16 bits: those finish in 16-bit lanes.
constexpr bool NarrowRescale(Rescale m) { return m == Rescale::kSame || m == Rescale::kDown; }

// Sixteen rounded sums, packed to 16 bits, capped at maxValue and shifted: the unsigned pack
// clamps at 0 and at 2^16 - 1, which is maxValue or above it, so this is the clamp of ClampSum and
// Store8, and a shift of a 16-bit lane is the shift of its 32-bit value.
template <Rescale M>
PXKT_AVX2_INLINE __m256i ClampedWords(__m256i packed, const InverseConstants& k) {
  const __m256i v = _mm256_min_epu16(packed, k.maxValue16);
  if constexpr (M == Rescale::kDown) return _mm256_srl_epi16(v, k.out.shift);
  return v;
}

// One component of eight pixels from their rounded sums, clamped, rescaled and stored.
template <Rescale M>
PXKT_AVX2_INLINE void StoreSums(uint16_t* p, __m128i low, __m128i high, const InverseConstants& k) {
  if constexpr (NarrowRescale(M)) {
    __m128i v = _mm_min_epu16(_mm_packus_epi32(low, high), LowHalf(k.maxValue16));
    if constexpr (M == Rescale::kDown) v = _mm_srl_epi16(v, k.out.shift);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
  } else {
    // Each component is at most maxValue, negative ones left for Store8; widened, at most
    // 2^16 - 1 again.
    Store8(p, RescaleValues<M>(ClampSum<M>(low, high, k.maxValue32), k.out));
  }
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
      // |p| < 2^17, so its conversion to single precision is exact.
      const __m256 bt = ChromaTerms(blue, k.expandC), rt = ChromaTerms(red, k.expandC);
      low = Combine(k, LumaTerm<false>(k, LowDoubles(luma)), LowDoubles(bt), LowDoubles(rt));
      high = Combine(k, LumaTerm<false>(k, HighDoubles(luma)), HighDoubles(bt), HighDoubles(rt));
    }
    StoreSums<M>(r + at, low.r, high.r, k);
    StoreSums<M>(g + at, low.g, high.g, k);
    StoreSums<M>(b + at, low.b, high.b, k);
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
      // The matrix's results are below 2^15 where they widen, and widen to at most 2^16 - 1.
      return YCbCrToRgbBlocks<Full, Rescale::kUpNarrow>(y, cb, cr, r, g, b, blocks, k);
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

// Pixel pairs sharing chroma, eight pairs at a time: the sixteen luma values load as eight 32-bit
// lanes with the even pixel's value low and the odd one's high, so each pair's chroma terms and
// their products are formed once, in the lane of its pair, and serve both pixels with the very
// operations YCbCrToRgbBlocks gives each of them.
struct PairProducts {
  __m256d red, crGreen, cbGreen, blue;
};

PXKT_AVX2_INLINE PairProducts Products(const InverseConstants& k, __m256d cbd, __m256d crd) {
  return {_mm256_mul_pd(crd, k.crScale), _mm256_mul_pd(k.crGreen, crd),
          _mm256_mul_pd(k.cbGreen, cbd), _mm256_mul_pd(cbd, k.cbScale)};
}

PXKT_AVX2_INLINE Rgb4 CombinePair(const PairProducts& p, __m256d ypd) {
  const __m256d r = _mm256_add_pd(p.red, ypd);
  const __m256d g = _mm256_sub_pd(_mm256_sub_pd(ypd, p.crGreen), p.cbGreen);
  const __m256d b = _mm256_add_pd(p.blue, ypd);
  return {RoundSum(r), RoundSum(g), RoundSum(b)};
}

// One component of eight pairs from the rounded sums of their even pixels (pairs 0-3 and 4-7)
// and of their odd ones: each clamped and rescaled as YCbCrToRgbBlocks does, packed with Store8's
// unsigned saturation and put back in pixel order.
template <Rescale M>
PXKT_AVX2_INLINE void StorePairs(uint16_t* p, __m128i even0, __m128i even1, __m128i odd0,
                                 __m128i odd1, const InverseConstants& k, __m256i order) {
  if constexpr (NarrowRescale(M)) {
    const __m256i packed = _mm256_packus_epi32(Join(even0, even1), Join(odd0, odd1));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                        _mm256_shuffle_epi8(ClampedWords<M>(packed, k), order));
    return;
  }
  const __m256i even = RescaleValues<M>(ClampSum<M>(even0, even1, k.maxValue32), k.out);
  const __m256i odd = RescaleValues<M>(ClampSum<M>(odd0, odd1, k.maxValue32), k.out);
  const __m256i packed = _mm256_shuffle_epi8(_mm256_packus_epi32(even, odd), order);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), packed);
}

// The chroma products of eight pairs from their Cb and Cr, pairs 0-3 in `low`, 4-7 in `high`.
template <bool Full>
PXKT_AVX2_INLINE void ChromaProducts(const InverseConstants& k, const uint16_t* cb,
                                     const uint16_t* cr, PairProducts& low, PairProducts& high) {
  const __m256i blue = _mm256_sub_epi32(Load8(cb), k.half);
  const __m256i red = _mm256_sub_epi32(Load8(cr), k.half);
  if constexpr (Full) {
    low = Products(k, LowDoubles(blue), LowDoubles(red));
    high = Products(k, HighDoubles(blue), HighDoubles(red));
  } else {
    const __m256 bt = ChromaTerms(blue, k.expandC), rt = ChromaTerms(red, k.expandC);
    low = Products(k, LowDoubles(bt), LowDoubles(rt));
    high = Products(k, HighDoubles(bt), HighDoubles(rt));
  }
}

template <bool Full, Rescale M>
PXKT_AVX2 uint64_t YCbCrPairsToRgbBlocks(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                         uint16_t* r, uint16_t* g, uint16_t* b, uint64_t blocks,
                                         const InverseConstants& k) {
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  // The pack leaves four even values then four odd ones in each 128-bit half.
  const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1,
                                         8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * at));
    const __m256i even = _mm256_and_si256(words, lowWord);
    const __m256i odd = _mm256_srli_epi32(words, 16);
    PairProducts low, high;
    ChromaProducts<Full>(k, cb + at, cr + at, low, high);
    const Rgb4 e0 = CombinePair(low, LumaTerm<Full>(k, LowDoubles(even)));
    const Rgb4 e1 = CombinePair(high, LumaTerm<Full>(k, HighDoubles(even)));
    const Rgb4 o0 = CombinePair(low, LumaTerm<Full>(k, LowDoubles(odd)));
    const Rgb4 o1 = CombinePair(high, LumaTerm<Full>(k, HighDoubles(odd)));
    StorePairs<M>(r + 2 * at, e0.r, e1.r, o0.r, o1.r, k, order);
    StorePairs<M>(g + 2 * at, e0.g, e1.g, o0.g, o1.g, k, order);
    StorePairs<M>(b + 2 * at, e0.b, e1.b, o0.b, o1.b, k, order);
  }
  return kPixels * blocks;
}

// Byte-valued pairs at a working depth of at most 8 bits: the luma terms are integers, so each
// pair's red and blue products round once to integer offsets, floor(product + 0.5), and each
// pixel adds its luma term to them in 16-bit lanes (terms and offsets stay within 2^10 in
// magnitude). For every luma term and chroma term a byte gives at such a depth, the clamped sum
// equals RoundInRange of the double sum (ColourBlockRows.BytePairOffsetsRoundAsTheSums tries them
// all). Green takes the offset floor(((0 - cr product) - cb product) + 0.5) too where that sum
// lies at least 2^-16 from an integer: its two products can sum to about a half, which the double
// steps with the luma round either way, so a block with such a pair keeps the double steps. The
// clamped values rescale by the form's ByteRescale16, which gives DepthRescale's value for each.
PXKT_AVX2_INLINE __m256i PairOffset(__m256d low, __m256d high) {
  const __m256d half = _mm256_set1_pd(0.5);
  return Join(_mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(low, half))),
              _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(high, half))));
}

struct ByteConstants {
  __m256i maxValue, offset, scale;
  __m128i shift;
  PXKT_AVX2_INLINE explicit ByteConstants(const YCbCrToRgbBlockForm& k)
      : maxValue(_mm256_set1_epi16(static_cast<int16_t>(k.maxValue))),
        offset(_mm256_set1_epi16(static_cast<int16_t>(k.bytes.offset))),
        scale(_mm256_set1_epi16(static_cast<int16_t>(k.bytes.scale))),
        shift(_mm_cvtsi32_si128(k.bytes.shift)) {}
};

// Sixteen values in 16-bit lanes, in the pack's order (four even pixels, then their four odd
// ones, in each half), clamped to [0, maxValue], rescaled and stored in pixel order.
PXKT_AVX2_INLINE void StoreBytePairs(uint16_t* p, __m256i v, const ByteConstants& c,
                                     __m256i order) {
  const __m256i clamped = _mm256_max_epi16(_mm256_min_epi16(v, c.maxValue), _mm256_setzero_si256());
  const __m256i rescaled =
      _mm256_mulhi_epu16(_mm256_add_epi16(_mm256_sll_epi16(clamped, c.shift), c.offset), c.scale);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_shuffle_epi8(rescaled, order));
}

// The same from 32-bit lanes, widened in single precision, for a form without a ByteRescale16
// (wider outputs, whose factors need more bits).
PXKT_AVX2_INLINE void StoreWidenedPairs(uint16_t* p, __m256i even, __m256i odd,
                                        const InverseConstants& k, __m256i order) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i e = _mm256_max_epi32(_mm256_min_epi32(even, k.maxValue32), zero);
  const __m256i o = _mm256_max_epi32(_mm256_min_epi32(odd, k.maxValue32), zero);
  const __m256i packed = _mm256_packus_epi32(RescaleValues<Rescale::kUpNarrow>(e, k.out),
                                             RescaleValues<Rescale::kUpNarrow>(o, k.out));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_shuffle_epi8(packed, order));
}

// Eight pairs' offsets in 16-bit lanes, each where both pixels of its pair lie after the pack.
PXKT_AVX2_INLINE __m256i Twice(__m256i offsets) { return _mm256_packs_epi32(offsets, offsets); }

// Eight pairs' luma terms: both pixels' in 16-bit lanes, and the even and the odd ones in 32-bit.
template <bool Words>
struct PairLuma {
  __m256i both, even, odd;
};

// One component of eight pairs from their luma terms and the pairs' offsets.
template <bool Words>
PXKT_AVX2_INLINE void StoreOffsetPairs(uint16_t* p, const PairLuma<Words>& l, __m256i offset,
                                       const InverseConstants& k, const ByteConstants& c,
                                       __m256i order) {
  if constexpr (Words) {
    StoreBytePairs(p, _mm256_add_epi16(l.both, Twice(offset)), c, order);
  } else {
    StoreWidenedPairs(p, _mm256_add_epi32(l.even, offset), _mm256_add_epi32(l.odd, offset), k,
                      order);
  }
}

// The green sums of four pixels, rounded as CombinePair rounds them.
PXKT_AVX2_INLINE __m128i GreenSum(const PairProducts& p, __m256d ypd) {
  return RoundSum(_mm256_sub_pd(_mm256_sub_pd(ypd, p.crGreen), p.cbGreen));
}

// ((0 - cr product) - cb product) + 0.5 of four pairs, the green offset before its floor.
PXKT_AVX2_INLINE __m256d GreenLifted(const PairProducts& p) {
  return _mm256_add_pd(_mm256_sub_pd(_mm256_sub_pd(_mm256_setzero_pd(), p.crGreen), p.cbGreen),
                       _mm256_set1_pd(0.5));
}

// The lanes whose lifted sum x lies within 2^-16 of an integer, as a mask of set bits.
PXKT_AVX2_INLINE __m256d NearInteger(__m256d x, __m256d floor) {
  const __m256d fraction = _mm256_sub_pd(x, floor);
  return _mm256_or_pd(_mm256_cmp_pd(fraction, _mm256_set1_pd(0x1p-16), _CMP_LT_OQ),
                      _mm256_cmp_pd(fraction, _mm256_set1_pd(1.0 - 0x1p-16), _CMP_GT_OQ));
}

template <bool Full, bool Words>
PXKT_AVX2 uint64_t BytePairsToRgbBlocks(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                        uint16_t* r, uint16_t* g, uint16_t* b, uint64_t blocks,
                                        const InverseConstants& k, const ByteConstants& c) {
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  const __m256i order = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1,
                                         8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    const __m256i words = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * at));
    __m256i even = _mm256_and_si256(words, lowWord);
    __m256i odd = _mm256_srli_epi32(words, 16);
    if constexpr (!Full) {
      // Integral and below 2^10 in magnitude: the conversions are exact.
      even = Join(_mm256_cvttpd_epi32(LumaTerm<false>(k, LowDoubles(even))),
                  _mm256_cvttpd_epi32(LumaTerm<false>(k, HighDoubles(even))));
      odd = Join(_mm256_cvttpd_epi32(LumaTerm<false>(k, LowDoubles(odd))),
                 _mm256_cvttpd_epi32(LumaTerm<false>(k, HighDoubles(odd))));
    }
    // Both pixels' luma terms beside each other, as the offsets repeated below pair with them.
    const __m256i luma = Words ? _mm256_packs_epi32(even, odd) : even;
    PairProducts low, high;
    ChromaProducts<Full>(k, cb + at, cr + at, low, high);
    const PairLuma<Words> l{luma, even, odd};
    StoreOffsetPairs(r + 2 * at, l, PairOffset(low.red, high.red), k, c, order);
    StoreOffsetPairs(b + 2 * at, l, PairOffset(low.blue, high.blue), k, c, order);
    const __m256d greenLow = GreenLifted(low), greenHigh = GreenLifted(high);
    const __m256d floorLow = _mm256_floor_pd(greenLow), floorHigh = _mm256_floor_pd(greenHigh);
    if (_mm256_movemask_pd(_mm256_or_pd(NearInteger(greenLow, floorLow),
                                        NearInteger(greenHigh, floorHigh))) == 0) {
      StoreOffsetPairs(g + 2 * at, l,
                       Join(_mm256_cvttpd_epi32(floorLow), _mm256_cvttpd_epi32(floorHigh)), k, c,
                       order);
      continue;
    }
    // The luma terms again as doubles, exact as they are; the rounded sums are within 2^11.
    const __m128i e0 = GreenSum(low, LowDoubles(even)), e1 = GreenSum(high, HighDoubles(even));
    const __m128i o0 = GreenSum(low, LowDoubles(odd)), o1 = GreenSum(high, HighDoubles(odd));
    if constexpr (Words) {
      StoreBytePairs(g + 2 * at, _mm256_packs_epi32(Join(e0, e1), Join(o0, o1)), c, order);
    } else {
      StoreWidenedPairs(g + 2 * at, Join(e0, e1), Join(o0, o1), k, order);
    }
  }
  return kPixels * blocks;
}

// True when the luma and chroma of `blocks` blocks of eight pairs are all below 256.
PXKT_AVX2_INLINE bool BytesOnly(const uint16_t* y, const uint16_t* cb, const uint16_t* cr,
                                uint64_t blocks) {
  __m256i luma = _mm256_setzero_si256();
  __m128i chroma = _mm_setzero_si128();
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    luma = _mm256_or_si256(luma, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + 2 * at)));
    chroma = _mm_or_si128(chroma, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb + at)));
    chroma = _mm_or_si128(chroma, _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr + at)));
  }
  const __m256i any = _mm256_or_si256(luma, Join(chroma, chroma));
  return _mm256_testz_si256(any, _mm256_set1_epi16(static_cast<int16_t>(0xFF00))) != 0;
}

PXKT_AVX2 uint64_t YCbCrPairsToRgbBlockRow_Avx2(const uint16_t* y, const uint16_t* cb,
                                                const uint16_t* cr, uint16_t* r, uint16_t* g,
                                                uint16_t* b, uint64_t count,
                                                const YCbCrToRgbBlockForm& form) {
  const uint64_t blocks = count / kPixels;
  const InverseConstants k(form);
  if (form.maxValue <= 255 && BytesOnly(y, cb, cr, blocks)) {
    const ByteConstants c(form);
    const auto bytes = [&](auto full, auto words) -> uint64_t {
      return BytePairsToRgbBlocks<decltype(full)::value, decltype(words)::value>(y, cb, cr, r, g, b,
                                                                                 blocks, k, c);
    };
    // Without a ByteRescale16 the rescale widens: a narrowing or none always has one.
    if (form.bytes.found) {
      return form.fullRange ? bytes(std::true_type{}, std::true_type{})
                            : bytes(std::false_type{}, std::true_type{});
    }
    return form.fullRange ? bytes(std::true_type{}, std::false_type{})
                          : bytes(std::false_type{}, std::false_type{});
  }
  const auto run = [&](auto full) -> uint64_t {
    constexpr bool kFull = decltype(full)::value;
    switch (RescaleOf(form.out)) {
      case Rescale::kSame:
        return YCbCrPairsToRgbBlocks<kFull, Rescale::kSame>(y, cb, cr, r, g, b, blocks, k);
      case Rescale::kDown:
        return YCbCrPairsToRgbBlocks<kFull, Rescale::kDown>(y, cb, cr, r, g, b, blocks, k);
      default:
        // As YCbCrToRgbRescaled: the matrix's results widen to at most 2^16 - 1.
        return YCbCrPairsToRgbBlocks<kFull, Rescale::kUpNarrow>(y, cb, cr, r, g, b, blocks, k);
    }
  };
  if (form.fullRange) return run(std::true_type{});
  return run(std::false_type{});
}

// ---- RGB to YCbCr ----

struct ForwardConstants {
  __m256d kr, kg, kb, cbReciprocal, crReciprocal, lumaOffset, maxValue;
  __m256 fkr, fkg, fkb, cbG, cbR, crG, crB, chromaHalf, maxValuef;
  __m256i maxValue32, lumaOffset32;
  __m128i halfValue4, maxValue8;
  bool integralOffset;
  RescaleConstants in;

  PXKT_AVX2_INLINE explicit ForwardConstants(const RgbToYCbCrBlockForm& k)
      : kr(_mm256_set1_pd(k.kr)),
        kg(_mm256_set1_pd(k.kg)),
        kb(_mm256_set1_pd(k.kb)),
        cbReciprocal(_mm256_set1_pd(k.cbReciprocal)),
        crReciprocal(_mm256_set1_pd(k.crReciprocal)),
        lumaOffset(_mm256_set1_pd(k.lumaOffset)),
        maxValue(_mm256_set1_pd(k.maxValue)),
        fkr(_mm256_set1_ps(k.factors.kr)),
        fkg(_mm256_set1_ps(k.factors.kg)),
        fkb(_mm256_set1_ps(k.factors.kb)),
        cbG(_mm256_set1_ps(k.factors.cbG)),
        cbR(_mm256_set1_ps(k.factors.cbR)),
        crG(_mm256_set1_ps(k.factors.crG)),
        crB(_mm256_set1_ps(k.factors.crB)),
        chromaHalf(_mm256_set1_ps(k.chromaHalf)),
        maxValuef(_mm256_set1_ps(static_cast<float>(k.maxValue))),
        maxValue32(_mm256_set1_epi32(k.maxValue)),
        lumaOffset32(_mm256_set1_epi32(static_cast<int32_t>(k.lumaOffset))),
        halfValue4(_mm_set1_epi32(k.halfValue)),
        maxValue8(_mm_set1_epi16(static_cast<int16_t>(k.maxValue))),
        integralOffset(k.lumaOffset >= 1.0),
        in(k.in) {}
};

// The four-decimal luma alone: the doubled factors as word pairs, the component caps and the cap
// of 2N + 10001, beside the forward constants for the blocks that take the formula.
struct DecimalConstants {
  ForwardConstants forward;
  __m256i decimalRg, decimalB, capR, capG, capB, capT;

  PXKT_AVX2_INLINE explicit DecimalConstants(const RgbToYCbCrBlockForm& k)
      : forward(k),
        decimalRg(_mm256_set1_epi32(Words(2 * k.decimalR, 2 * k.decimalG))),
        decimalB(_mm256_set1_epi32(Words(2 * k.decimalB, 10001))),
        capR(_mm256_set1_epi32(k.capR)),
        capG(_mm256_set1_epi32(k.capG)),
        capB(_mm256_set1_epi32(k.capB)),
        capT(_mm256_set1_epi32(20000 * (k.maxValue + 1) + 10001)) {}
};

// The full-range luma sum of four pixels, unrounded: (G x kg + R x kr) + B x kb.
PXKT_AVX2_INLINE __m256d FullLumaSum(const ForwardConstants& k, __m256d r, __m256d g, __m256d b) {
  return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(g, k.kg), _mm256_mul_pd(r, k.kr)),
                       _mm256_mul_pd(b, k.kb));
}

// The full-range luma, RoundToInteger of the sum. The rounding of the luma alone, RoundInRange,
// gives the same clamped result. Components that are not negative give a sum that is not
// negative, and never the double just below a half (the test
// ColourBlockRows.FullRangeLumaSumsNeverFallJustBelowAHalf tries every sum below 1); only the
// wrapped products of 1-bit sources make components negative, and those take the full rounding.
// `Truncated` false leaves the truncation to the luma's store, which converts by truncating: that
// is for a luma no chroma is formed from.
template <Rescale M, bool Truncated = true>
PXKT_AVX2_INLINE __m256d FullLuma(const ForwardConstants& k, __m256d r, __m256d g, __m256d b) {
  const __m256d sum = FullLumaSum(k, r, g, b);
  if constexpr (M == Rescale::kUpWide) return RoundToInteger(sum);
  const __m256d lifted = _mm256_add_pd(sum, _mm256_set1_pd(0.5));
  if constexpr (!Truncated) return lifted;
  return _mm256_round_pd(lifted, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
}

// A full-range chroma's rounded quotient, RoundToInteger(double(c - y) / scale), from the product
// of the difference and 1 / scale rounded to the nearest integer: the rescaled components are
// 32-bit and the luma an integer below 2^34, so the difference is an exact integer, and for every
// integer of magnitude up to 2^20 that rounding of the product is the quotient's RoundToInteger
// (ColourBlockRows.FullRangeChromaProductsRoundAsTheQuotients tries them all, for each scale).
// Past 2^20 both the product and the quotient, monotonic in the difference, exceed 2^19 in
// magnitude, where the result clamps to 0 or the maximum at any depth. A division here would cost
// more than the rest of the pixel. Where the rescaled components stay below 2^31 (all but the
// wrapped products of 1-bit sources), so do the luma and the differences, and the products, at
// most 0.72 of them, convert and take the half without overflow. Otherwise products from 2^30 on
// are capped there, where the result clamps to the maximum either way; those below -2^31 convert
// to INT32_MIN, which stays negative with the half added and clamps to 0.
template <Rescale M>
PXKT_AVX2_INLINE __m128i FullChroma(__m256d c, __m256d y, __m256d reciprocal) {
  const __m256d q = _mm256_round_pd(_mm256_mul_pd(_mm256_sub_pd(c, y), reciprocal),
                                    _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
  if constexpr (M != Rescale::kUpWide) return _mm256_cvttpd_epi32(q);
  return _mm256_cvttpd_epi32(_mm256_min_pd(q, _mm256_set1_pd(1073741824.0)));
}

// Two registers of four signed 32-bit values as eight units clamped to [0, maxValue]: the unsigned
// pack clamps at 0 and at 2^16 - 1, which is maxValue or above it, before the cap, so it stores
// what the clamp of the 32-bit values and Store8 would.
PXKT_AVX2_INLINE void StoreClamped(uint16_t* p, __m128i low, __m128i high,
                                   const ForwardConstants& k) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p),
                   _mm_min_epu16(_mm_packus_epi32(low, high), k.maxValue8));
}

// The full-range luma alone of eight pixels at up to 8 bits from the four-decimal sum
// N = kr' R + kg' G + kb' B of the rescaled components, each capped first at the least value
// whose term alone makes N / 10^4 at least maxValue + 1: past it the luma is maxValue with or
// without the cap. The double sum of the formula then lies within 10^-8 of N / 10^4 (components
// below 2^15, factors within 10^-13 of the decimals, roundings below 10^-12), so unless N / 10^4
// ends in exactly one half it rounds to the integer nearest N / 10^4, floor(t / 20000) for the
// odd t = 2N + 10001, whose fraction is 1/20000 or more from every integer. t comes from two
// multiply-adds of the capped components as words and is capped in turn at
// 20000 (maxValue + 1) + 10001, which leaves maxValue after the clamp; so it stays below 2^23 and
// q = t x 5 x 10^-5 in single precision lies within 3.1 x 10^-5 of t / 20000 and truncates to
// the luma. The fraction is 1/20000 exactly where N / 10^4 ends in one half, the one case where
// q - 10^-4 truncates lower; a block holding such a lane takes the formula's double operations.
// The test ColourBlockRows.FourDecimalLumaTruncatesAsTheSum tries every t.
PXKT_AVX2_INLINE __m256i DecimalLuma(const DecimalConstants& k, __m256i rv, __m256i gv, __m256i bv,
                                     __m256i& ties) {
  const __m256i one = _mm256_set1_epi32(1 << 16);
  // R and G as the words of each lane, B below a word of 1 for the 10001.
  const __m256i rg = _mm256_or_si256(_mm256_min_epi32(rv, k.capR),
                                     _mm256_slli_epi32(_mm256_min_epi32(gv, k.capG), 16));
  const __m256i bo = _mm256_or_si256(_mm256_min_epi32(bv, k.capB), one);
  const __m256i t = _mm256_min_epi32(
      _mm256_add_epi32(_mm256_madd_epi16(rg, k.decimalRg), _mm256_madd_epi16(bo, k.decimalB)),
      k.capT);
  const __m256 q = _mm256_mul_ps(_mm256_cvtepi32_ps(t), _mm256_set1_ps(5e-5f));
  const __m256i luma = _mm256_cvttps_epi32(q);
  const __m256i below = _mm256_cvttps_epi32(_mm256_sub_ps(q, _mm256_set1_ps(1e-4f)));
  ties = _mm256_xor_si256(luma, below);
  return _mm256_min_epi32(luma, k.forward.maxValue32);
}

// The formula's luma of eight pixels from their rescaled components, unclamped: components
// below 2^31 that are not negative give a sum from 0 to below 2^31, whose conversion is its
// truncation.
template <Rescale M>
PXKT_AVX2_INLINE __m256i FormulaLuma(const ForwardConstants& k, __m256i rv, __m256i gv,
                                     __m256i bv) {
  return Join(
      _mm256_cvttpd_epi32(FullLuma<M, false>(k, LowDoubles(rv), LowDoubles(gv), LowDoubles(bv))),
      _mm256_cvttpd_epi32(
          FullLuma<M, false>(k, HighDoubles(rv), HighDoubles(gv), HighDoubles(bv))));
}

// The full-range luma of eight pixels from their components as read, rescaled, by the formula's
// double operations and clamped: at most maxValue.
template <Rescale M>
PXKT_AVX2_INLINE __m256i ClampedFormulaLuma(const ForwardConstants& k, __m256i r, __m256i g,
                                            __m256i b) {
  return _mm256_min_epi32(FormulaLuma<M>(k, RescaleValues<M>(r, k.in), RescaleValues<M>(g, k.in),
                                         RescaleValues<M>(b, k.in)),
                          k.maxValue32);
}

// The same by the four-decimal sum, unless the block holds a half-way sum.
template <Rescale M>
PXKT_AVX2_INLINE __m256i FourDecimalLuma(const DecimalConstants& d, __m256i r, __m256i g,
                                         __m256i b) {
  const ForwardConstants& k = d.forward;
  __m256i ties;
  const __m256i luma = DecimalLuma(d, RescaleValues<M>(r, k.in), RescaleValues<M>(g, k.in),
                                   RescaleValues<M>(b, k.in), ties);
  return _mm256_testz_si256(ties, ties) ? luma : ClampedFormulaLuma<M>(k, r, g, b);
}

template <Rescale M>
PXKT_AVX2 uint64_t DecimalLumaBlocks(const uint16_t* r, const uint16_t* g, const uint16_t* b,
                                     uint16_t* y, uint64_t blocks, const DecimalConstants& d) {
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    Store8(y + at, FourDecimalLuma<M>(d, Load8(r + at), Load8(g + at), Load8(b + at)));
  }
  return kPixels * blocks;
}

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
    const __m256d yl = FullLuma<M, Chroma>(k, rl, gl, bl);
    const __m256d yh = FullLuma<M, Chroma>(k, rh, gh, bh);
    if constexpr (M == Rescale::kUpWide) {
      Store8(y + at, TruncateBelow(yl, yh, k.maxValue));
    } else {
      // Components below 2^31 that are not negative give a luma from 0 to below 2^31, whose
      // conversion is its truncation.
      StoreClamped(y + at, _mm256_cvttpd_epi32(yl), _mm256_cvttpd_epi32(yh), k);
    }
    if constexpr (Chroma) {
      StoreClamped(cb + at, _mm_add_epi32(FullChroma<M>(bl, yl, k.cbReciprocal), k.halfValue4),
                   _mm_add_epi32(FullChroma<M>(bh, yh, k.cbReciprocal), k.halfValue4), k);
      StoreClamped(cr + at, _mm_add_epi32(FullChroma<M>(rl, yl, k.crReciprocal), k.halfValue4),
                   _mm_add_epi32(FullChroma<M>(rh, yh, k.crReciprocal), k.halfValue4), k);
    }
  }
  return kPixels * blocks;
}

// FloorInRange(double(x) + 0.5, hi) of eight limited-range chroma values, in single precision.
// x is first capped at hi (below 2^16; from 2^23 on, where x + 0.5f would round to even, only the
// cap is left). The rounded x + 0.5f then has the exact sum's floor: from 1/2 on the rounding
// stays between the same integers, below 1/4 and for negative x the floor is 0 or less either
// way, and from 1/4 to 1/2 x = q + 2^(bits - 1) comes from a q of at least 1/2 in magnitude, so it
// is a multiple of 2^-24 and the sum is exact. A conversion overflow (below -2^31) gives
// INT32_MIN, which Store8's clamp at 0 takes.
PXKT_AVX2_INLINE __m256i FloorChroma(__m256 x, __m256 hi) {
  return _mm256_cvttps_epi32(
      _mm256_floor_ps(_mm256_add_ps(_mm256_min_ps(x, hi), _mm256_set1_ps(0.5f))));
}

// The limited-range luma of eight pixels, FloorInRange((double(yf) + offset) + 0.5, hi). With
// components that are not negative, yf is 0 or at least 0.05, so both double additions are exact
// and the result is floor(yf + offset + 0.5); for an integral offset (4 bits and more) that is
// floor(yf + 0.5) + offset, which single precision gives for yf capped at hi as FloorChroma
// argues, but for the float just below a half, which no luma is (the test
// ColourBlockRows.LimitedRangeLumaNeverFallsJustBelowAHalf tries every luma below 1). A cap that
// takes effect leaves the maximum either way. Otherwise the double steps.
template <bool Single>
PXKT_AVX2_INLINE __m256i LimitedLuma(const ForwardConstants& k, __m256 yf) {
  if constexpr (Single) {
    const __m256 f =
        _mm256_floor_ps(_mm256_add_ps(_mm256_min_ps(yf, k.maxValuef), _mm256_set1_ps(0.5f)));
    return _mm256_min_epi32(_mm256_add_epi32(_mm256_cvttps_epi32(f), k.lumaOffset32), k.maxValue32);
  }
  const __m256d half = _mm256_set1_pd(0.5);
  return TruncateBelow(_mm256_add_pd(_mm256_add_pd(LowDoubles(yf), k.lumaOffset), half),
                       _mm256_add_pd(_mm256_add_pd(HighDoubles(yf), k.lumaOffset), half),
                       k.maxValue);
}

template <bool Chroma, Rescale M, bool SingleLuma>
PXKT_AVX2 uint64_t LimitedRgbToYCbCrBlocks(const uint16_t* r, const uint16_t* g, const uint16_t* b,
                                           uint16_t* y, uint16_t* cb, uint16_t* cr, uint64_t blocks,
                                           const ForwardConstants& k) {
  const __m256 luma = _mm256_set1_ps(219.0f), chroma = _mm256_set1_ps(224.0f),
               full = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
  for (uint64_t i = 0; i < blocks; ++i) {
    const uint64_t at = kPixels * i;
    // The rescaled components are 32-bit integers, rounded to single precision as the scalar
    // conversion rounds them.
    const __m256 rf = RescaledFloats<M>(Load8(r + at), k.in);
    const __m256 gf = RescaledFloats<M>(Load8(g + at), k.in);
    const __m256 bf = RescaledFloats<M>(Load8(b + at), k.in);
    const __m256 ys =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(k.fkg, gf), _mm256_mul_ps(rf, k.fkr)),
                      _mm256_mul_ps(bf, k.fkb));
    const __m256 yf = _mm256_div_ps(_mm256_mul_ps(ys, luma), full);
    Store8(y + at, LimitedLuma<SingleLuma>(k, yf));
    if constexpr (Chroma) {
      const __m256 cbs =
          _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(k.cbG, gf), _mm256_mul_ps(k.cbR, rf)),
                        _mm256_mul_ps(bf, half));
      const __m256 crs =
          _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(k.crG, gf), _mm256_mul_ps(rf, half)),
                        _mm256_mul_ps(k.crB, bf));
      const __m256 cbf =
          _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(cbs, chroma), full), k.chromaHalf);
      const __m256 crf =
          _mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(crs, chroma), full), k.chromaHalf);
      Store8(cb + at, FloorChroma(cbf, k.maxValuef));
      Store8(cr + at, FloorChroma(crf, k.maxValuef));
    }
  }
  return kPixels * blocks;
}

template <bool Full, bool Chroma, Rescale M>
PXKT_AVX2_INLINE uint64_t ForwardBlocks(const uint16_t* r, const uint16_t* g, const uint16_t* b,
                                        uint16_t* y, uint16_t* cb, uint16_t* cr, uint64_t blocks,
                                        const ForwardConstants& k) {
  if constexpr (Full) {
    return FullRgbToYCbCrBlocks<Chroma, M>(r, g, b, y, cb, cr, blocks, k);
  } else if constexpr (M == Rescale::kUpWide) {
    return LimitedRgbToYCbCrBlocks<Chroma, M, false>(r, g, b, y, cb, cr, blocks, k);
  } else {
    // Below 4 bits the luma offset is a fraction.
    if (k.integralOffset)
      return LimitedRgbToYCbCrBlocks<Chroma, M, true>(r, g, b, y, cb, cr, blocks, k);
    return LimitedRgbToYCbCrBlocks<Chroma, M, false>(r, g, b, y, cb, cr, blocks, k);
  }
}

// f(std::integral_constant<Rescale, M>) for the form's rescale M; false, with no call, for
// kUpWide, whose products the 32-bit lanes of the luma rows do not hold.
template <typename F>
bool WithLaneRescale(const RescaleLanes& in, const F& f) {
  switch (RescaleOf(in)) {
    case Rescale::kSame:
      f(std::integral_constant<Rescale, Rescale::kSame>{});
      return true;
    case Rescale::kDown:
      f(std::integral_constant<Rescale, Rescale::kDown>{});
      return true;
    case Rescale::kUpNarrow:
      f(std::integral_constant<Rescale, Rescale::kUpNarrow>{});
      return true;
    case Rescale::kUp:
      f(std::integral_constant<Rescale, Rescale::kUp>{});
      return true;
    case Rescale::kUpWide:
      break;
  }
  return false;
}

template <bool Full, bool Chroma>
PXKT_AVX2_INLINE uint64_t RgbToYCbCrRescaled(const uint16_t* r, const uint16_t* g,
                                             const uint16_t* b, uint16_t* y, uint16_t* cb,
                                             uint16_t* cr, uint64_t blocks,
                                             const RgbToYCbCrBlockForm& form) {
  const ForwardConstants k(form);
  switch (RescaleOf(form.in)) {
    case Rescale::kSame:
      return ForwardBlocks<Full, Chroma, Rescale::kSame>(r, g, b, y, cb, cr, blocks, k);
    case Rescale::kDown:
      return ForwardBlocks<Full, Chroma, Rescale::kDown>(r, g, b, y, cb, cr, blocks, k);
    case Rescale::kUpNarrow:
      return ForwardBlocks<Full, Chroma, Rescale::kUpNarrow>(r, g, b, y, cb, cr, blocks, k);
    case Rescale::kUp:
      return ForwardBlocks<Full, Chroma, Rescale::kUp>(r, g, b, y, cb, cr, blocks, k);
    case Rescale::kUpWide:
      break;
  }
  return ForwardBlocks<Full, Chroma, Rescale::kUpWide>(r, g, b, y, cb, cr, blocks, k);
}

PXKT_AVX2 uint64_t RgbToYCbCrBlockRow_Avx2(const uint16_t* r, const uint16_t* g, const uint16_t* b,
                                           uint16_t* y, uint16_t* cb, uint16_t* cr, uint64_t count,
                                           const RgbToYCbCrBlockForm& form) {
  const uint64_t blocks = count / kPixels;
  const bool chroma = cb != nullptr && cr != nullptr;
  if (!chroma && form.decimalLuma) {
    const DecimalConstants d(form);
    uint64_t done = 0;
    if (WithLaneRescale(form.in, [&](auto m) {
          done = DecimalLumaBlocks<decltype(m)::value>(r, g, b, y, blocks, d);
        }))
      return done;
  }
  if (form.fullRange) {
    return chroma ? RgbToYCbCrRescaled<true, true>(r, g, b, y, cb, cr, blocks, form)
                  : RgbToYCbCrRescaled<true, false>(r, g, b, y, cb, cr, blocks, form);
  }
  return chroma ? RgbToYCbCrRescaled<false, true>(r, g, b, y, cb, cr, blocks, form)
                : RgbToYCbCrRescaled<false, false>(r, g, b, y, cb, cr, blocks, form);
}

// ---- Packed RGB bytes to luma bytes ----

constexpr ByteMask RgbByte(int component) {
  return MakeByteMask([component](int i) { return i % 4 == 0 ? 3 * (i / 4) + component : kZero; });
}
constexpr ByteMask kRgbByteRed = RgbByte(0);
constexpr ByteMask kRgbByteGreen = RgbByte(1);
constexpr ByteMask kRgbByteBlue = RgbByte(2);

// R, G and B of eight pixels as 32-bit lanes; reads 28 bytes.
PXKT_AVX2_INLINE void LoadRgbBytes(const uint8_t* p, __m256i& r, __m256i& g, __m256i& b) {
  const __m256i v = LoadHalves(p, p + 12);
  r = Shuffle(v, kRgbByteRed);
  g = Shuffle(v, kRgbByteGreen);
  b = Shuffle(v, kRgbByteBlue);
}

// Eight 32-bit lanes of 0..255 as bytes.
PXKT_AVX2_INLINE void StoreBytes8(uint8_t* p, __m256i v) {
  const __m128i words = _mm_packus_epi32(LowHalf(v), HighHalf(v));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
}

// DecimalLumaBlocks on pixels read straight from packed bytes and stored as bytes: the luma is at
// most maxValue, below 2^8.
template <Rescale M>
PXKT_AVX2 uint64_t DecimalLumaBytes(const uint8_t* rgb, uint8_t* y, uint64_t blocks,
                                    const DecimalConstants& d) {
  for (uint64_t i = 0; i < blocks; ++i) {
    __m256i r, g, b;
    LoadRgbBytes(rgb + 3 * kPixels * i, r, g, b);
    StoreBytes8(y + kPixels * i, FourDecimalLuma<M>(d, r, g, b));
  }
  return kPixels * blocks;
}

// The luma of `pixels` packed byte pixels (whole blocks) through the block row on their
// components as 16-bit values, a block of kColourBlock at a time: store(luma, first, n).
template <typename Store>
PXKT_AVX2_INLINE void LumaThroughBlockRow(const uint8_t* rgb, uint64_t pixels,
                                          const RgbToYCbCrBlockForm& form, const Store& store) {
  alignas(32) uint16_t r[kColourBlock], g[kColourBlock], b[kColourBlock], luma[kColourBlock];
  for (uint64_t done = 0; done < pixels;) {
    const uint64_t n = pixels - done < kColourBlock ? pixels - done : kColourBlock;
    for (uint64_t j = 0; j < n; j += kPixels) {
      __m256i rv, gv, bv;
      LoadRgbBytes(rgb + 3 * (done + j), rv, gv, bv);
      Store8(r + j, rv);
      Store8(g + j, gv);
      Store8(b + j, bv);
    }
    RgbToYCbCrBlockRow_Avx2(r, g, b, luma, nullptr, nullptr, n, form);
    store(luma, done, n);
    done += n;
  }
}

PXKT_AVX2 uint64_t RGBBytesToLumaBytesRow_Avx2(const uint8_t* rgb, uint8_t* y, uint64_t count,
                                               const RgbToYCbCrBlockForm& form) {
  const uint64_t blocks = count / kPixels;
  if (form.decimalLuma) {
    const DecimalConstants d(form);
    uint64_t done = 0;
    if (WithLaneRescale(form.in, [&](auto m) {
          done = DecimalLumaBytes<decltype(m)::value>(rgb, y, blocks, d);
        }))
      return done;
  }
  // The other forms through the block row, each luma stored as its low byte.
  const __m128i low = _mm_set1_epi16(0xFF);
  LumaThroughBlockRow(
      rgb, kPixels * blocks, form, [&](const uint16_t* luma, uint64_t at, uint64_t n) {
        for (uint64_t j = 0; j < n; j += kPixels) {
          const __m128i v =
              _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(luma + j)), low);
          _mm_storel_epi64(reinterpret_cast<__m128i*>(y + at + j), _mm_packus_epi16(v, v));
        }
      });
  return kPixels * blocks;
}

// The full-range luma of eight pixels read straight from packed bytes, by the formula's double
// operations, as 16-bit words: the luma is at most maxValue.
template <Rescale M>
PXKT_AVX2 uint64_t FormulaLumaWords(const uint8_t* rgb, uint8_t* y, uint64_t blocks,
                                    const ForwardConstants& k) {
  for (uint64_t i = 0; i < blocks; ++i) {
    __m256i r, g, b;
    LoadRgbBytes(rgb + 3 * kPixels * i, r, g, b);
    Store8(reinterpret_cast<uint16_t*>(y + 2 * kPixels * i), ClampedFormulaLuma<M>(k, r, g, b));
  }
  return kPixels * blocks;
}

PXKT_AVX2 uint64_t RGBBytesToLumaWordsRow_Avx2(const uint8_t* rgb, uint8_t* y, uint64_t count,
                                               const RgbToYCbCrBlockForm& form) {
  const uint64_t blocks = count / kPixels;
  if (form.fullRange) {
    const ForwardConstants k(form);
    uint64_t done = 0;
    if (WithLaneRescale(form.in, [&](auto m) {
          done = FormulaLumaWords<decltype(m)::value>(rgb, y, blocks, k);
        }))
      return done;
  }
  // The other forms through the block row, straight into the words.
  LumaThroughBlockRow(
      rgb, kPixels * blocks, form,
      [&](const uint16_t* luma, uint64_t at, uint64_t n) { std::memcpy(y + 2 * at, luma, 2 * n); });
  return kPixels * blocks;
}

}  // namespace

void AddColourBlockRows(FastKernels& k) {
  k.YCbCrToRgbBlock = &YCbCrToRgbBlockRow_Avx2;
  k.RgbToYCbCrBlock = &RgbToYCbCrBlockRow_Avx2;
  k.YCbCrPairsToRgbBlock = &YCbCrPairsToRgbBlockRow_Avx2;
  k.RGBBytesToLumaBytes = &RGBBytesToLumaBytesRow_Avx2;
  k.RGBBytesToLumaWords = &RGBBytesToLumaWordsRow_Avx2;
}

}  // namespace avx2
}  // namespace pxkt
