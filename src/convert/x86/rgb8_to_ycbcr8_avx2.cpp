// AVX2 rows: 8-bit RGB to 8-bit planar 4:2:0, "CbY0CrY1" and 4:4:4 YCbCr.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

// The overloads here join the shared ones rather than hide them.
using avx2::HasExceptions;

// RGB to YCbCr at 8 bits. R, G and B of 8 pixels as 32-bit lanes.
struct Rgb32 {
  __m256i r, g, b;
};

constexpr ByteMask RgbComponent(int component) {
  return MakeByteMask([component](int i) { return i % 4 == 0 ? 3 * (i / 4) + component : kZero; });
}
constexpr ByteMask kRgbRed = RgbComponent(0);
constexpr ByteMask kRgbGreen = RgbComponent(1);
constexpr ByteMask kRgbBlue = RgbComponent(2);

// Four pixels of packed 8-bit RGB from each of `low` and `high`; reads 16 bytes at each.
PXKT_AVX2_INLINE Rgb32 LoadRgb8(const uint8_t* low, const uint8_t* high) {
  const __m256i v = LoadHalves(low, high);
  return {Shuffle(v, kRgbRed), Shuffle(v, kRgbGreen), Shuffle(v, kRgbBlue)};
}

// Pixels 0..7 of packed 8-bit RGB; reads 28 bytes.
PXKT_AVX2_INLINE Rgb32 LoadRgb8(const uint8_t* p) { return LoadRgb8(p, p + 12); }

// The constants of a ByteSums form, and the form on eight pixels' bytes B, G, R, G.
struct ByteSumLanes {
  __m256i bytes, words;
};

PXKT_AVX2_INLINE ByteSumLanes LoadByteSums(const ByteSums& s) {
  const auto byte = [](int8_t f) { return static_cast<uint32_t>(static_cast<uint8_t>(f)); };
  const uint32_t bytes =
      byte(s.bytes[0]) | byte(s.bytes[1]) << 8 | byte(s.bytes[2]) << 16 | byte(s.bytes[3]) << 24;
  return {_mm256_set1_epi32(static_cast<int32_t>(bytes)),
          _mm256_set1_epi32(Words(s.words[0], s.words[1]))};
}

PXKT_AVX2_INLINE __m256i ByteSum(const ByteSumLanes& k, __m256i bgrg) {
  return _mm256_madd_epi16(_mm256_maddubs_epi16(bgrg, k.bytes), k.words);
}

struct ForwardLanes {
  __m256d kr, kg, kb;
  __m256i decimalRg, decimalB;
  __m256i cbSlope, cbPlus, cbMinus, crSlope, crPlus, crMinus;
  __m256 fkr, fkg, fkb, cbG, cbR, crG, crB;
  // Limited range from the four-decimal factors: 2N, 20000 x B - 2N and 20000 x R - 2N to 16.16.
  __m256 decimalLuma, decimalBlue, decimalRed;
  // The same from 6N and the byte-pair forms of 6N, 20000 x B - 2N and 20000 x R - 2N.
  __m256 decimalLuma6;
  ByteSumLanes luma6, blue, red;
};

// 16.16 units per unit of 2N (N the four-decimal luma sum, 10^4 to a unit; of 6N with a unit of
// 60000) for the luma, and of 20000 x C - 2N for the chroma of C, rounded once to single
// precision.
inline float DecimalFactor(double scale, double chromaDecimal, double unit = 20000.0) {
  const double chroma = chromaDecimal == 0 ? 1.0 : 0.5 / (1.0 - chromaDecimal / 10000.0);
  return static_cast<float>(chroma * scale / 255.0 * 65536.0 / unit);
}

PXKT_AVX2_INLINE ForwardLanes LoadForwardLanes(const RgbToYCbCr8Lanes& k) {
  const detail::LimitedForward& f = k.factors;
  return {_mm256_set1_pd(k.kr),
          _mm256_set1_pd(k.kg),
          _mm256_set1_pd(k.kb),
          _mm256_set1_epi32(Words(2 * k.decimalR, 2 * k.decimalG)),
          _mm256_set1_epi32(Words(2 * k.decimalB, 10001)),
          _mm256_set1_epi16(k.cb.slope),
          _mm256_set1_epi16(k.cb.plus),
          _mm256_set1_epi16(k.cb.minus),
          _mm256_set1_epi16(k.cr.slope),
          _mm256_set1_epi16(k.cr.plus),
          _mm256_set1_epi16(k.cr.minus),
          _mm256_set1_ps(f.kr),
          _mm256_set1_ps(f.kg),
          _mm256_set1_ps(f.kb),
          _mm256_set1_ps(f.cbG),
          _mm256_set1_ps(f.cbR),
          _mm256_set1_ps(f.crG),
          _mm256_set1_ps(f.crB),
          _mm256_set1_ps(DecimalFactor(219.0, 0)),
          _mm256_set1_ps(DecimalFactor(224.0, k.decimalB)),
          _mm256_set1_ps(DecimalFactor(224.0, k.decimalR)),
          _mm256_set1_ps(DecimalFactor(219.0, 0, 60000.0)),
          LoadByteSums(k.luma6),
          LoadByteSums(k.blue),
          LoadByteSums(k.red)};
}

bool HasExceptions(const RgbToYCbCr8Lanes& k) {
  return !k.limited && (HasExceptions(k.cb) || HasExceptions(k.cr));
}

// round(s) for s >= 0, half away from zero: s minus its truncation is exact, so comparing that
// fraction with one half decides the rounding exactly.
PXKT_AVX2_INLINE __m128i RoundNonNegative(__m256d s) {
  const __m256d whole = _mm256_round_pd(s, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256d up = _mm256_and_pd(
      _mm256_cmp_pd(_mm256_sub_pd(s, whole), _mm256_set1_pd(0.5), _CMP_GE_OQ), _mm256_set1_pd(1.0));
  return _mm256_cvttpd_epi32(_mm256_add_pd(whole, up));
}

// Full-range luma of four pixels: (G x kg + R x kr) + B x kb in double precision, rounded. Every
// term is non-negative. `k` holds the factors kr, kg and kb.
template <typename Factors>
PXKT_AVX2_INLINE __m128i FullLuma4(const Factors& k, __m128i r, __m128i g, __m128i b) {
  const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(g), k.kg),
                                                  _mm256_mul_pd(_mm256_cvtepi32_pd(r), k.kr)),
                                    _mm256_mul_pd(_mm256_cvtepi32_pd(b), k.kb));
  return RoundNonNegative(sum);
}

PXKT_AVX2_INLINE __m128i Low(__m256i v) { return _mm256_castsi256_si128(v); }
PXKT_AVX2_INLINE __m128i High(__m256i v) { return _mm256_extracti128_si256(v, 1); }

// floor(x + 0.5) + offset of eight single-precision values x of 0 to 256: there x minus its
// floor is exact, so comparing that fraction with one half decides the rounding.
PXKT_AVX2_INLINE __m256i RoundFraction(__m256 whole, __m256 fraction, int offset) {
  const __m256 up = _mm256_cmp_ps(fraction, _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  // A true comparison is all ones, -1 as an integer.
  return _mm256_add_epi32(_mm256_sub_epi32(_mm256_cvttps_epi32(whole), _mm256_castps_si256(up)),
                          _mm256_set1_epi32(offset));
}

// The formula's limited-range value x = (v x scale) / 255, plus 128 for chroma, rounded as
// floor(double(x) + offset + 0.5) with an integral offset, division and all.
template <bool Centre>
PXKT_AVX2_INLINE __m256i LimitedExact(__m256 v, float scale, int offset) {
  __m256 x = _mm256_div_ps(_mm256_mul_ps(v, _mm256_set1_ps(scale)), _mm256_set1_ps(255.0f));
  if constexpr (Centre) x = _mm256_add_ps(x, _mm256_set1_ps(128.0f));
  const __m256 whole = _mm256_floor_ps(x);
  return RoundFraction(whole, _mm256_sub_ps(x, whole), offset);
}

// R, G and B of eight pixels in single precision.
struct RgbF {
  __m256 r, g, b;
};

PXKT_AVX2_INLINE RgbF ToFloat(const Rgb32& p) {
  return {_mm256_cvtepi32_ps(p.r), _mm256_cvtepi32_ps(p.g), _mm256_cvtepi32_ps(p.b)};
}

// The limited-range rows' sums of eight pixels in the formula's operations and order: luma,
// blue and red chroma, each before its scale.
PXKT_AVX2_INLINE __m256 LumaSum(const ForwardLanes& k, const RgbF& p) {
  return _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(k.fkg, p.g), _mm256_mul_ps(p.r, k.fkr)),
                       _mm256_mul_ps(p.b, k.fkb));
}

PXKT_AVX2_INLINE __m256 BlueSum(const ForwardLanes& k, const RgbF& p) {
  return _mm256_add_ps(_mm256_sub_ps(_mm256_mul_ps(k.cbG, p.g), _mm256_mul_ps(k.cbR, p.r)),
                       _mm256_mul_ps(p.b, _mm256_set1_ps(0.5f)));
}

PXKT_AVX2_INLINE __m256 RedSum(const ForwardLanes& k, const RgbF& p) {
  return _mm256_sub_ps(
      _mm256_add_ps(_mm256_mul_ps(k.crG, p.g), _mm256_mul_ps(p.r, _mm256_set1_ps(0.5f))),
      _mm256_mul_ps(k.crB, p.b));
}

constexpr float kLumaScale = 219.0f, kChromaScale = 224.0f;
constexpr int kLumaOffset = 16;

// The formula's limited-range luma, Cb and Cr of eight pixels, unclamped.
PXKT_AVX2_INLINE __m256i LumaExact(const ForwardLanes& k, const RgbF& p) {
  return LimitedExact<false>(LumaSum(k, p), kLumaScale, kLumaOffset);
}
PXKT_AVX2_INLINE __m256i BlueExact(const ForwardLanes& k, const RgbF& p) {
  return LimitedExact<true>(BlueSum(k, p), kChromaScale, 0);
}
PXKT_AVX2_INLINE __m256i RedExact(const ForwardLanes& k, const RgbF& p) {
  return LimitedExact<true>(RedSum(k, p), kChromaScale, 0);
}

// How near a multiple of 2^16 the fixed-point forms below may come before the formula decides.
constexpr int kNearEdge = 16;

// The limited-range values without the division, in 16.16 fixed point from the four-decimal
// factors: the formula's luma is N / 10^4 x 219 / 255 + 16 and its chroma of C (B or R) is
// 0.5 x (C - N / 10^4) / (1 - kc) x 224 / 255 + 128, kc C's decimal factor, all within 3 x 10^-5
// of the values of its single-precision factors. 2N (or 6N) and 20000 x C - 2N are exact integers
// below 2^24 (multiply-adds of the doubled decimals or byte-pair sums), and w = trunc(integer x
// factor + (offset + 0.5) x 2^16) takes one product and one sum in single precision. With the
// formula's own roundings (at most five of 2^-24 relative to its terms' magnitudes, below 224 in
// every row, and half a unit for its +128), w stays within 11 units of 2^-16 of the formula's
// x + offset + 0.5. So the result is w's high word unless its low word, read as a signed word,
// lies within 15 of 0; the low words' magnitudes go into `nearest` for NearEdge.
PXKT_AVX2_INLINE __m256i DecimalFixed(__m256i integral, __m256 factor, float bias,
                                      __m256i& nearest) {
  const __m256 s =
      _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(integral), factor), _mm256_set1_ps(bias));
  const __m256i w = _mm256_cvttps_epi32(s);
  nearest = _mm256_min_epu16(nearest, _mm256_abs_epi16(w));
  return w;
}

constexpr float kLumaBias = (kLumaOffset + 0.5f) * 65536.0f, kChromaBias = 128.5f * 65536.0f;

// 2N of eight pixels, from R and G as the words of each lane and B in the low word.
PXKT_AVX2_INLINE __m256i DoubledDecimalSum(const ForwardLanes& k, __m256i rg, __m256i b) {
  return _mm256_add_epi32(_mm256_madd_epi16(rg, k.decimalRg), _mm256_madd_epi16(b, k.decimalB));
}

// 20000 x C - 2N, C in the low word of each lane.
PXKT_AVX2_INLINE __m256i DoubledDifference(__m256i c, __m256i n) {
  return _mm256_sub_epi32(_mm256_madd_epi16(c, _mm256_set1_epi32(20000)), n);
}

// True when a value of the fixed-point forms came within kNearEdge of a multiple of 2^16: a low
// word of `nearest` below kNearEdge as a signed word (true too of 0x8000, the magnitude of -2^15,
// which only sends a block to the formula). The high words, magnitudes of values of 0..255,
// never compare below 0.
PXKT_AVX2_INLINE bool NearEdge(__m256i nearest) {
  const __m256i near = _mm256_cmpgt_epi16(_mm256_set1_epi32(Words(kNearEdge, 0)), nearest);
  return _mm256_testz_si256(near, near) == 0;
}

PXKT_AVX2_INLINE __m256i NoneNear() { return _mm256_set1_epi32(-1); }

PXKT_AVX2_INLINE __m256i RedGreenWords(const Rgb32& p) {
  return _mm256_or_si256(p.r, _mm256_slli_epi32(p.g, 16));
}

// Limited-range luma of eight pixels.
PXKT_AVX2_INLINE __m256i LimitedLuma(const ForwardLanes& k, const Rgb32& p) {
  __m256i nearest = NoneNear();
  const __m256i n = DoubledDecimalSum(k, RedGreenWords(p), p.b);
  const __m256i w = DecimalFixed(n, k.decimalLuma, kLumaBias, nearest);
  return NearEdge(nearest) ? LumaExact(k, ToFloat(p)) : _mm256_srli_epi32(w, 16);
}

// Limited-range Cb and Cr of eight pixels, unclamped.
PXKT_AVX2_INLINE void LimitedChroma(const ForwardLanes& k, const Rgb32& p, __m256i& cb,
                                    __m256i& cr) {
  __m256i nearest = NoneNear();
  const __m256i n = DoubledDecimalSum(k, RedGreenWords(p), p.b);
  const __m256i wb = DecimalFixed(DoubledDifference(p.b, n), k.decimalBlue, kChromaBias, nearest);
  const __m256i wr = DecimalFixed(DoubledDifference(p.r, n), k.decimalRed, kChromaBias, nearest);
  if (NearEdge(nearest)) {
    const RgbF f = ToFloat(p);
    cb = BlueExact(k, f);
    cr = RedExact(k, f);
  } else {
    cb = _mm256_srli_epi32(wb, 16);
    cr = _mm256_srli_epi32(wr, 16);
  }
}

// Full-range luma of eight pixels through the four-decimal factors, from R and G as the words
// of each lane and B in the low word. The multiply-adds give t = 2N + 10001, odd and below 2^23,
// and the luma floor((N + 5000) / 10^4) is floor(t / 20000), whose fraction lies 1/20000 or more
// from every integer; q = t x 5 x 10^-5 in single precision stays within 3.1 x 10^-5 of
// t / 20000, so truncating it is exact. N / 10^4 ends in one half exactly where that fraction is
// 1/20000 rather than 3/20000 or more: there (with a luma of 1 or more) q - 10^-4 truncates to
// one less, the subtraction rounding by 7.7 x 10^-6 at most, and those lanes are set in `ties`,
// for the formula's double operations.
PXKT_AVX2_INLINE __m256i FullLumaOf(const ForwardLanes& k, __m256i rg, __m256i b, __m256i& ties) {
  const __m256i one = _mm256_set1_epi32(1 << 16);
  const __m256i t = _mm256_add_epi32(_mm256_madd_epi16(rg, k.decimalRg),
                                     _mm256_madd_epi16(_mm256_or_si256(b, one), k.decimalB));
  const __m256 q = _mm256_mul_ps(_mm256_cvtepi32_ps(t), _mm256_set1_ps(5e-5f));
  const __m256i y = _mm256_cvttps_epi32(q);
  const __m256i below = _mm256_cvttps_epi32(_mm256_sub_ps(q, _mm256_set1_ps(1e-4f)));
  ties = _mm256_or_si256(ties, _mm256_xor_si256(y, below));
  return y;
}

PXKT_AVX2_INLINE bool AnyTie(__m256i ties) { return _mm256_testz_si256(ties, ties) == 0; }

// The formula's full-range luma of eight pixels in double precision.
PXKT_AVX2_INLINE __m256i FullLumaFormula(const ForwardLanes& k, const Rgb32& p) {
  return _mm256_set_m128i(FullLuma4(k, High(p.r), High(p.g), High(p.b)),
                          FullLuma4(k, Low(p.r), Low(p.g), Low(p.b)));
}

PXKT_AVX2_INLINE __m256i FullLuma(const ForwardLanes& k, const Rgb32& p) {
  __m256i ties = _mm256_setzero_si256();
  const __m256i y = FullLumaOf(k, RedGreenWords(p), p.b, ties);
  return AnyTie(ties) ? FullLumaFormula(k, p) : y;
}

// The luma of eight pixels, unclamped, in the formula's precision and order.
template <bool Limited>
PXKT_AVX2_INLINE __m256i ForwardLuma(const ForwardLanes& k, const Rgb32& p) {
  if constexpr (Limited) {
    return LimitedLuma(k, p);
  } else {
    return FullLuma(k, p);
  }
}

// round(d / scale) + 128 for differences of -255..255 in 32-bit lanes: the rounding form runs on
// the low words, whose result is then sign-extended.
template <bool Exceptions>
PXKT_AVX2_INLINE __m256i Quotient(__m256i d, __m256i slope, __m256i plus, __m256i minus) {
  const __m256i f = Rounding<Exceptions>(d, slope, plus, minus);
  return _mm256_add_epi32(_mm256_srai_epi32(_mm256_slli_epi32(f, 16), 16), _mm256_set1_epi32(128));
}

// Cb and Cr of eight pixels, unclamped; full range takes the pixels' unclamped luma.
template <bool Limited, bool Exceptions>
PXKT_AVX2_INLINE void ForwardChroma(const ForwardLanes& k, const Rgb32& p, __m256i luma,
                                    __m256i& cb, __m256i& cr) {
  if constexpr (Limited) {
    LimitedChroma(k, p, cb, cr);
  } else {
    cb = Quotient<Exceptions>(_mm256_sub_epi32(p.b, luma), k.cbSlope, k.cbPlus, k.cbMinus);
    cr = Quotient<Exceptions>(_mm256_sub_epi32(p.r, luma), k.crSlope, k.crPlus, k.crMinus);
  }
}

// 32 values in pixel order (four registers of eight) to 32 bytes, clamped to 0..255.
PXKT_AVX2_INLINE __m256i PackBytes32(__m256i n0, __m256i n1, __m256i n2, __m256i n3) {
  const __m256i b = _mm256_packus_epi16(_mm256_packs_epi32(n0, n1), _mm256_packs_epi32(n2, n3));
  return _mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// 16 values in pixel order (two registers) to 16 bytes, clamped to 0..255.
PXKT_AVX2_INLINE __m128i PackBytes16(__m256i n0, __m256i n1) {
  const __m256i w = _mm256_packs_epi32(n0, n1);
  const __m256i b = _mm256_packus_epi16(w, w);
  return Low(_mm256_permutevar8x32_epi32(b, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

// The even (or odd) ones of 16 values held as pixels 0..7 and 8..15, in order.
template <int First>
PXKT_AVX2_INLINE __m256i EveryOther(__m256i a, __m256i b) {
  constexpr int kPick = First == 0 ? _MM_SHUFFLE(2, 0, 2, 0) : _MM_SHUFFLE(3, 1, 3, 1);
  const __m256i s =
      _mm256_castps_si256(_mm256_shuffle_ps(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b), kPick));
  return _mm256_permutevar8x32_epi32(s, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

PXKT_AVX2_INLINE Rgb32 EveryOther(int first, const Rgb32& a, const Rgb32& b) {
  if (first == 0)
    return {EveryOther<0>(a.r, b.r), EveryOther<0>(a.g, b.g), EveryOther<0>(a.b, b.b)};
  return {EveryOther<1>(a.r, b.r), EveryOther<1>(a.g, b.g), EveryOther<1>(a.b, b.b)};
}

// 32 pixels of packed RGB, their luma and (where asked) their chroma.
struct ForwardBlock {
  Rgb32 pixels[4];
  __m256i luma[4];
};

template <bool Limited>
PXKT_AVX2_INLINE ForwardBlock LoadForwardBlock(const ForwardLanes& k, const uint8_t* in) {
  ForwardBlock f;
  for (int j = 0; j < 4; ++j) {
    f.pixels[j] = LoadRgb8(in + 24 * j);
    f.luma[j] = ForwardLuma<Limited>(k, f.pixels[j]);
  }
  return f;
}

// Runs a forward block loop in the variant the lanes allow.
template <template <bool, bool> class Loop, typename... Args>
PXKT_AVX2_INLINE void RunForwardBlocks(const RgbToYCbCr8Lanes& lanes, Args... args) {
  const ForwardLanes k = LoadForwardLanes(lanes);
  if (lanes.limited) {
    Loop<true, false>::Run(k, args...);
  } else if (HasExceptions(lanes)) {
    Loop<false, true>::Run(k, args...);
  } else {
    Loop<false, false>::Run(k, args...);
  }
}

// The even (or odd) ones of 16 values held as pixels 0..3 and 8..11 in `a`, 4..7 and 12..15 in
// `b`, in order.
template <int First>
PXKT_AVX2_INLINE __m256 PairHalves(__m256 a, __m256 b) {
  return _mm256_shuffle_ps(a, b, First == 0 ? _MM_SHUFFLE(2, 0, 2, 0) : _MM_SHUFFLE(3, 1, 3, 1));
}

template <int First>
PXKT_AVX2_INLINE __m256i PairHalves(__m256i a, __m256i b) {
  return _mm256_castps_si256(PairHalves<First>(_mm256_castsi256_ps(a), _mm256_castsi256_ps(b)));
}

// A pshufb control whose lanes differ: byte i of lane l takes source byte pick(l, i), or zero.
template <typename Pick>
constexpr ByteMask MakeLaneByteMask(Pick pick) {
  ByteMask m{};
  for (int i = 0; i < 32; ++i) m.bytes[i] = static_cast<uint8_t>(pick(i / 16, i % 16));
  return m;
}

// Pixels 0..7 from 32 bytes read 4 before them: lane 0 holds pixels 0..3 from its byte 4, lane 1
// pixels 4..7 from its byte 0. So one load gives eight pixels, the byte of each a mask picks.
constexpr int EightPixelByte(int lane, int pixel, int component) {
  return (lane == 0 ? 4 : 0) + 3 * pixel + component;
}

// Each pixel's bytes B, G, R, G in its 32-bit lane, the operands of the byte-pair multiply-adds
// of 6N; B and R as the lane's words after a mask, the operands of the chroma differences.
constexpr ByteMask kEightBgrg = MakeLaneByteMask([](int lane, int i) {
  constexpr int kComponent[4] = {2, 1, 0, 1};
  return EightPixelByte(lane, i / 4, kComponent[i % 4]);
});

struct PixelBytes {
  __m256i bgrg;
};

// Eight pixels at `p`; reads 4 bytes before p and 28 from p.
PXKT_AVX2_INLINE PixelBytes LoadEight(const uint8_t* p) {
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 4));
  return {Shuffle(v, kEightBgrg)};
}

// The same for a row's first pixels, reading nothing before p: lane 0 is shifted into place.
PXKT_AVX2_INLINE PixelBytes LoadFirstEight(const uint8_t* p) {
  const __m128i low = _mm_slli_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), 4);
  const __m256i v = _mm256_inserti128_si256(
      _mm256_castsi128_si256(low), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 12)), 1);
  return {Shuffle(v, kEightBgrg)};
}

PXKT_AVX2_INLINE Rgb32 FromBytes(const PixelBytes& p) {
  const __m256i low = _mm256_set1_epi32(0xFF);
  return {_mm256_and_si256(_mm256_srli_epi32(p.bgrg, 16), low),
          _mm256_and_si256(_mm256_srli_epi32(p.bgrg, 8), low), _mm256_and_si256(p.bgrg, low)};
}

// The full-range constants of the planar 4:2:0 row.
struct FullLanes {
  __m256d kr, kg, kb;
  ByteSumLanes luma6;
  __m256i pairFactor, pairPlus, pairMinus;  // (Cb, Cr) word pairs
};

// The rounding form x + ((x x slope + 2^14) >> 15) is (x x (slope + 2^15) + 2^14) >> 15, one
// rounding multiply, where slope + 2^15 is a word: true of the quotients' slopes, all below 0.
inline bool FitsOneMultiply(const RoundingFit& f) { return f.slope < 0; }

inline int16_t OneMultiplyFactor(const RoundingFit& f) {
  return static_cast<int16_t>(f.slope + 32768);
}

PXKT_AVX2_INLINE FullLanes LoadFullLanes(const RgbToYCbCr8Lanes& k) {
  return {_mm256_set1_pd(k.kr),
          _mm256_set1_pd(k.kg),
          _mm256_set1_pd(k.kb),
          LoadByteSums(k.luma6),
          _mm256_set1_epi32(Words(OneMultiplyFactor(k.cb), OneMultiplyFactor(k.cr))),
          _mm256_set1_epi32(Words(k.cb.plus, k.cr.plus)),
          _mm256_set1_epi32(Words(k.cb.minus, k.cr.minus))};
}

// Full-range luma of eight pixels in 16.16 fixed point through the four-decimal factors: the
// byte-pair and word multiply-adds give 6N exactly, and t = 6N + 30003 = 3 x (2N + 10001) is
// below 2^24; the luma floor((N + 5000) / 10^4) is floor(t / 60000). w = trunc(t x 2^16 /
// 60000), the factor and the product each rounded once to single precision, stays within 2 units
// of t x 2^16 / 60000, whose fraction is an odd multiple of 1/20000 (3.3 units): so no fraction
// carries, w's high word is the luma, and its low word lies between 1 and 6 exactly where
// N / 10^4 ends in one half (the fraction 1/20000) and at 7 or more (the fraction 3/20000 and
// up) everywhere else.
PXKT_AVX2_INLINE __m256i FullLumaFixed(const FullLanes& k, const PixelBytes& p) {
  const __m256i t = _mm256_add_epi32(ByteSum(k.luma6, p.bgrg), _mm256_set1_epi32(30003));
  const __m256 q =
      _mm256_mul_ps(_mm256_cvtepi32_ps(t), _mm256_set1_ps(static_cast<float>(65536.0 / 60000.0)));
  return _mm256_cvttps_epi32(q);
}

// True when a low word of `near` (the least of the fixed-point lumas) marks a luma ending in
// one half: 7 less it, saturated, is then above 0, and the high words give 0 against 0.
PXKT_AVX2_INLINE bool AnyHalf(__m256i near) {
  const __m256i below = _mm256_subs_epu16(_mm256_set1_epi32(7), near);
  return _mm256_testz_si256(below, below) == 0;
}

// The formula's full-range luma of eight pixels in the fixed-point place.
PXKT_AVX2_INLINE __m256i FullLumaFormulaFixed(const FullLanes& k, const PixelBytes& p) {
  const Rgb32 c = FromBytes(p);
  const __m256i y = _mm256_set_m128i(FullLuma4(k, High(c.r), High(c.g), High(c.b)),
                                     FullLuma4(k, Low(c.r), Low(c.g), Low(c.b)));
  return _mm256_slli_epi32(y, 16);
}

// The luma of sixteen pixels (0..7 in fixed point in `wa`, 8..15 in `wb`) as words: pixels
// 4l..4l + 3, then 8 + 4l..11 + 4l in lane l. The bytes of the fixed-point words saturate, the
// lumas (0..255) among them unchanged in the odd bytes.
PXKT_AVX2_INLINE __m256i LumaWords(__m256i wa, __m256i wb) {
  return _mm256_srli_epi16(_mm256_packus_epi16(wa, wb), 8);
}

// Pixels 0..31 in order as bytes, from the LumaWords of pixels 0..15 and 16..31: per lane
// groups of four pixels 0, 8, 16, 24 (4, 12, 20, 28 in lane 1), put in order by one permute.
PXKT_AVX2_INLINE __m256i LumaBytes(__m256i low, __m256i high) {
  return _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high),
                                     _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

// Full-range Cb and Cr of the odd pixels of 16 (pixels 0..7 in `a`, 8..15 in `b`, their
// LumaWords `luma`), as (Cb, Cr) word pairs less 128, unclamped: round(d / scale) of each
// difference d, in the order pixels 1, 3, 9, 11 | 5, 7, 13, 15.
template <bool Exceptions>
PXKT_AVX2_INLINE __m256i FullOddChroma(const FullLanes& k, const PixelBytes& a, const PixelBytes& b,
                                       __m256i luma) {
  // Each odd pixel's luma twice, from words 1, 3, 5 and 7.
  constexpr ByteMask kOddLumaTwice = MakeByteMask([](int i) {
    constexpr int kFrom[4] = {2, 6, 10, 14};
    return i % 2 == 1 ? kZero : kFrom[i / 4];
  });
  const __m256i y = Shuffle(luma, kOddLumaTwice);
  // Words (B, R) less (Y, Y): both differences lie within -255..255.
  const __m256i br = _mm256_and_si256(PairHalves<1>(a.bgrg, b.bgrg), _mm256_set1_epi32(0x00FF00FF));
  const __m256i d = _mm256_sub_epi16(br, y);
  const __m256i f = _mm256_mulhrs_epi16(d, k.pairFactor);
  if constexpr (!Exceptions) return f;
  return _mm256_add_epi16(_mm256_sub_epi16(f, _mm256_cmpeq_epi16(d, k.pairPlus)),
                          _mm256_cmpeq_epi16(d, k.pairMinus));
}

// Cb and Cr of 16 odd pixels (two FullOddChroma registers) to 16 bytes each.
PXKT_AVX2_INLINE void StoreOddChroma(__m256i c0, __m256i c1, uint8_t* cb, uint8_t* cr) {
  // Signed saturation then the sign flipped is the unsigned clamp of the value plus 128.
  const __m256i bytes = _mm256_xor_si256(_mm256_packs_epi16(c0, c1), _mm256_set1_epi8(-128));
  // Per lane eight Cb, then eight Cr: pixels 1, 3, 9, 11, 17, 19, 25, 27 in lane 0 and the
  // pixels four on in lane 1, whose pairs of bytes interleave into order.
  constexpr ByteMask kSplit = MakeByteMask([](int i) { return 2 * (i % 8) + i / 8; });
  const __m256i split = Shuffle(bytes, kSplit);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cb), _mm_unpacklo_epi16(Low(split), High(split)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cr), _mm_unpackhi_epi16(Low(split), High(split)));
}

// Eight pixels of a block, the first of a row read without the bytes before it.
template <bool First>
PXKT_AVX2_INLINE PixelBytes LoadBlockEight(const uint8_t* in, int j) {
  return First && j == 0 ? LoadFirstEight(in) : LoadEight(in + 24 * j);
}

// The fixed-point luma of eight pixels, through the four-decimal factors or the formula.
template <bool Formula>
PXKT_AVX2_INLINE __m256i FullLumaFixedOf(const FullLanes& k, const PixelBytes& p) {
  if constexpr (Formula) {
    return FullLumaFormulaFixed(k, p);
  } else {
    return FullLumaFixed(k, p);
  }
}

// 32 pixels of a full-range row to planar 4:2:0: the luma of each and, with Chroma, the chroma
// of the odd ones. Chroma is formed per sixteen pixels so that little stays in registers.
// Returns the least fixed-point luma of the block.
template <bool Chroma, bool Exceptions, bool First, bool Formula>
PXKT_AVX2_INLINE __m256i FullBlockFrom(const FullLanes& k, const uint8_t* in, uint8_t* y,
                                       uint8_t* cb, uint8_t* cr) {
  const PixelBytes p0 = LoadBlockEight<First>(in, 0), p1 = LoadBlockEight<First>(in, 1);
  const __m256i w0 = FullLumaFixedOf<Formula>(k, p0), w1 = FullLumaFixedOf<Formula>(k, p1);
  const __m256i low = LumaWords(w0, w1);
  __m256i c0 = low;
  if constexpr (Chroma) c0 = FullOddChroma<Exceptions>(k, p0, p1, low);
  const PixelBytes p2 = LoadBlockEight<First>(in, 2), p3 = LoadBlockEight<First>(in, 3);
  const __m256i w2 = FullLumaFixedOf<Formula>(k, p2), w3 = FullLumaFixedOf<Formula>(k, p3);
  const __m256i high = LumaWords(w2, w3);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(y), LumaBytes(low, high));
  if constexpr (Chroma) StoreOddChroma(c0, FullOddChroma<Exceptions>(k, p2, p3, high), cb, cr);
  return _mm256_min_epu16(_mm256_min_epu16(w0, w1), _mm256_min_epu16(w2, w3));
}

// The block again through the formula's luma, for the rare block where one ends in one half.
template <bool Chroma, bool Exceptions, bool First>
__attribute__((noinline)) PXKT_AVX2 void FullBlockFormula(const FullLanes& k, const uint8_t* in,
                                                          uint8_t* y, uint8_t* cb, uint8_t* cr) {
  FullBlockFrom<Chroma, Exceptions, First, true>(k, in, y, cb, cr);
}

// 32 pixels through the four-decimal luma, done again through the formula where one ends in one
// half.
template <bool Chroma, bool Exceptions, bool First>
PXKT_AVX2_INLINE void FullBlock(const FullLanes& k, const uint8_t* in, uint8_t* y, uint8_t* cb,
                                uint8_t* cr) {
  const __m256i near = FullBlockFrom<Chroma, Exceptions, First, false>(k, in, y, cb, cr);
  if (AnyHalf(near)) FullBlockFormula<Chroma, Exceptions, First>(k, in, y, cb, cr);
}

// One full-range row to planar 4:2:0, 32 pixels at a time; the first block reads nothing before
// the row.
template <bool Chroma, bool Exceptions>
PXKT_AVX2 void FullToPlanar420(const RgbToYCbCr8Lanes& lanes, const uint8_t* in, uint8_t* y,
                               uint8_t* cb, uint8_t* cr, uint64_t blocks) {
  if (blocks == 0) return;
  const FullLanes k = LoadFullLanes(lanes);
  FullBlock<Chroma, Exceptions, true>(k, in, y, cb, cr);
  for (uint64_t i = 1; i < blocks; ++i) {
    uint8_t* const blue = Chroma ? cb + 16 * i : nullptr;
    uint8_t* const red = Chroma ? cr + 16 * i : nullptr;
    FullBlock<Chroma, Exceptions, false>(k, in + 96 * i, y + 32 * i, blue, red);
  }
}

// One limited-range row to planar 4:2:0: the luma of every pixel, and on odd rows (cb non-null)
// the chroma of the odd pixels, the bottom-right ones of their blocks. Sixteen pixels at a time,
// so their values stay in registers.
PXKT_AVX2 void LimitedToPlanar420(const ForwardLanes& k, const uint8_t* in, uint8_t* y, uint8_t* cb,
                                  uint8_t* cr, uint64_t blocks) {
  for (uint64_t i = 0; i < 2 * blocks; ++i, in += 48, y += 16) {
    const Rgb32 a = LoadRgb8(in), b = LoadRgb8(in + 24);
    const __m256i la = ForwardLuma<true>(k, a), lb = ForwardLuma<true>(k, b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(y), PackBytes16(la, lb));
    if (cb == nullptr) continue;
    __m256i blue, red;
    ForwardChroma<true, false>(k, EveryOther(1, a, b), EveryOther<1>(la, lb), blue, red);
    // Blue's eight bytes, then red's.
    const __m128i both = PackBytes16(blue, red);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 8 * i), both);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 8 * i), _mm_srli_si128(both, 8));
  }
}

PXKT_AVX2 uint64_t RGB8ToPlanar420Row_Avx2(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                           uint64_t pairs, const RgbToYCbCr8Lanes& lanes) {
  const uint64_t blocks = pairs / 16;
  if (lanes.limited) {
    LimitedToPlanar420(LoadForwardLanes(lanes), in, y, cb, cr, blocks);
  } else if (!HasByteSums(lanes) || !FitsOneMultiply(lanes.cb) || !FitsOneMultiply(lanes.cr)) {
    // The C row takes any slope.
    return 0;
  } else if (cb == nullptr) {
    // The chroma's exceptions do not touch the luma.
    FullToPlanar420<false, false>(lanes, in, y, cb, cr, blocks);
  } else if (HasExceptions(lanes)) {
    FullToPlanar420<true, true>(lanes, in, y, cb, cr, blocks);
  } else {
    FullToPlanar420<true, false>(lanes, in, y, cb, cr, blocks);
  }
  return 16 * blocks;
}

// Cb, Y0, Cr and Y1 of eight pairs, clamped to bytes, as eight groups.
PXKT_AVX2_INLINE __m256i PairGroups(__m256i cb, __m256i y0, __m256i cr, __m256i y1) {
  // Each lane: four Cb, four Cr, four Y0, four Y1.
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(cb, cr), _mm256_packs_epi32(y0, y1));
  constexpr ByteMask kGroups = MakeByteMask([](int i) {
    return (i / 4) + 4 * (i % 4 == 1 ? 2 : i % 4 == 2 ? 1 : i % 4);
  });
  return Shuffle(bytes, kGroups);
}

// Sixteen pixels of limited-range "CbY0CrY1" pairs: the fixed-point forms from 6N and the
// byte-pair chroma sums, or the formula's operations for all sixteen where one value comes near
// an edge. The first of a row reads nothing before `in`.
template <bool First>
PXKT_AVX2_INLINE void CbY0CrY1Limited(const ForwardLanes& k, const uint8_t* in, uint8_t* out) {
  // Pixels 0..3 | 4..7 and 8..11 | 12..15; the even ones, of pairs 0, 1, 4, 5 | 2, 3, 6, 7.
  const PixelBytes a = First ? LoadFirstEight(in) : LoadEight(in), b = LoadEight(in + 24);
  const PixelBytes even = {PairHalves<0>(a.bgrg, b.bgrg)};
  __m256i nearest = NoneNear();
  __m256i la = DecimalFixed(ByteSum(k.luma6, a.bgrg), k.decimalLuma6, kLumaBias, nearest);
  __m256i lb = DecimalFixed(ByteSum(k.luma6, b.bgrg), k.decimalLuma6, kLumaBias, nearest);
  __m256i blue = DecimalFixed(ByteSum(k.blue, even.bgrg), k.decimalBlue, kChromaBias, nearest);
  __m256i red = DecimalFixed(ByteSum(k.red, even.bgrg), k.decimalRed, kChromaBias, nearest);
  if (NearEdge(nearest)) {
    // The formula's values, in the same place.
    const RgbF e = ToFloat(FromBytes(even));
    la = _mm256_slli_epi32(LumaExact(k, ToFloat(FromBytes(a))), 16);
    lb = _mm256_slli_epi32(LumaExact(k, ToFloat(FromBytes(b))), 16);
    blue = _mm256_slli_epi32(BlueExact(k, e), 16);
    red = _mm256_slli_epi32(RedExact(k, e), 16);
  }
  // The high words hold values of 0..255. Saturated to bytes, the lumas' words keep them in
  // their high bytes, in the order Y0, Y1 of pairs 0, 1, 4, 5 (2, 3, 6, 7 in lane 1); the chroma
  // words Cb, Cr of the same pairs fill the low bytes.
  const __m256i luma = _mm256_packus_epi16(la, lb);
  const __m256i chroma = _mm256_blend_epi16(_mm256_srli_epi32(blue, 16), red, 0xAA);
  const __m256i groups = _mm256_blendv_epi8(luma, chroma, _mm256_set1_epi16(0x0080));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute4x64_epi64(groups, _MM_SHUFFLE(3, 1, 2, 0)));
}

// Pairs of "CbY0CrY1": the even pixel's chroma and both lumas, sixteen pixels at a time.
template <bool Limited, bool Exceptions>
struct ToCbY0CrY1Loop {
  PXKT_AVX2 static void Run(const ForwardLanes& k, const uint8_t* in, uint8_t* out,
                            uint64_t blocks) {
    for (uint64_t i = 0; i < 2 * blocks; ++i, in += 48, out += 32) {
      __m256i y0, y1, blue, red;
      if constexpr (Limited) {
        if (i == 0) {
          CbY0CrY1Limited<true>(k, in, out);
        } else {
          CbY0CrY1Limited<false>(k, in, out);
        }
        continue;
      } else {
        const Rgb32 a = LoadRgb8(in, in + 24), b = LoadRgb8(in + 12, in + 36);
        const __m256i la = FullLuma(k, a), lb = FullLuma(k, b);
        y0 = PairHalves<0>(la, lb);
        y1 = PairHalves<1>(la, lb);
        const Rgb32 even = {PairHalves<0>(a.r, b.r), PairHalves<0>(a.g, b.g),
                            PairHalves<0>(a.b, b.b)};
        ForwardChroma<false, Exceptions>(k, even, y0, blue, red);
      }
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), PairGroups(blue, y0, red, y1));
    }
  }
};

PXKT_AVX2 uint64_t RGB8ToCbY0CrY1Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pairs,
                                          const RgbToYCbCr8Lanes& lanes) {
  // The limited-range row takes the byte-pair sums.
  if (lanes.limited && !HasByteSums(lanes)) return 0;
  const uint64_t blocks = pairs / 16;
  RunForwardBlocks<ToCbY0CrY1Loop>(lanes, in, out, blocks);
  return 16 * blocks;
}

// Every pixel's Y, Cb and Cr: packed ("YCbCr" bytes per pixel) or into three planes.
template <bool Limited, bool Exceptions>
struct To444Loop {
  PXKT_AVX2 static void Run(const ForwardLanes& k, const uint8_t* in, uint8_t* y, uint8_t* cb,
                            uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 96) {
      const ForwardBlock f = LoadForwardBlock<Limited>(k, in);
      __m256i blue[4], red[4];
      for (int j = 0; j < 4; ++j) {
        ForwardChroma<Limited, Exceptions>(k, f.pixels[j], f.luma[j], blue[j], red[j]);
      }
      const __m256i luma = PackBytes32(f.luma[0], f.luma[1], f.luma[2], f.luma[3]);
      const __m256i b = PackBytes32(blue[0], blue[1], blue[2], blue[3]);
      const __m256i r = PackBytes32(red[0], red[1], red[2], red[3]);
      if (cb == nullptr) {
        StoreRgb32<false>(y + 96 * i, luma, b, r);
      } else {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 32 * i), luma);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cb + 32 * i), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cr + 32 * i), r);
      }
    }
  }
};

PXKT_AVX2 uint64_t RGB8ToYCbCr444Row_Avx2(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                          uint64_t pixels, const RgbToYCbCr8Lanes& lanes) {
  const uint64_t blocks = pixels / 32;
  RunForwardBlocks<To444Loop>(lanes, in, y, cb, cr, blocks);
  return 32 * blocks;
}

}  // namespace

void AddRGB8ToYCbCr8Rows(FastKernels& k) {
  k.RGB8ToPlanar420 = &RGB8ToPlanar420Row_Avx2;
  k.RGB8ToCbY0CrY1 = &RGB8ToCbY0CrY1Row_Avx2;
  k.RGB8ToYCbCr444 = &RGB8ToYCbCr444Row_Avx2;
}

}  // namespace avx2
}  // namespace pxkt
