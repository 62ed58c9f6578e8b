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

// Pixels 0..7 of packed 8-bit RGB; reads 28 bytes.
PXKT_AVX2_INLINE Rgb32 LoadRgb8(const uint8_t* p) {
  const __m256i v = LoadHalves(p, p + 12);
  return {Shuffle(v, kRgbRed), Shuffle(v, kRgbGreen), Shuffle(v, kRgbBlue)};
}

struct ForwardLanes {
  __m256d kr, kg, kb;
  __m256i decimalRg, decimalB;
  __m256i cbSlope, cbPlus, cbMinus, crSlope, crPlus, crMinus;
  __m256 fkr, fkg, fkb, cbG, cbR, crG, crB;
};

PXKT_AVX2_INLINE ForwardLanes LoadForwardLanes(const RgbToYCbCr8Lanes& k) {
  const detail::LimitedForward& f = k.factors;
  return {_mm256_set1_pd(k.kr),
          _mm256_set1_pd(k.kg),
          _mm256_set1_pd(k.kb),
          _mm256_set1_epi32(Words(k.decimalR, k.decimalG)),
          _mm256_set1_epi32(Words(k.decimalB, 5000)),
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
          _mm256_set1_ps(f.crB)};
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
// term is non-negative.
PXKT_AVX2_INLINE __m128i FullLuma4(const ForwardLanes& k, __m128i r, __m128i g, __m128i b) {
  const __m256d sum = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_cvtepi32_pd(g), k.kg),
                                                  _mm256_mul_pd(_mm256_cvtepi32_pd(r), k.kr)),
                                    _mm256_mul_pd(_mm256_cvtepi32_pd(b), k.kb));
  return RoundNonNegative(sum);
}

PXKT_AVX2_INLINE __m128i Low(__m256i v) { return _mm256_castsi256_si128(v); }
PXKT_AVX2_INLINE __m128i High(__m256i v) { return _mm256_extracti128_si256(v, 1); }

// floor((double(x) + offset) + 0.5) of eight single-precision values, the integral offset added
// only where the formula adds one. The values here lie between 0 and 256 (the limited-range rows
// of 8-bit RGB): there x minus its floor is exact, so comparing that fraction with one half gives
// floor(x + 0.5) without leaving single precision, and the integral offset adds after.
template <bool Offset>
PXKT_AVX2_INLINE __m256i FloorHalf(__m256 x, int offset) {
  const __m256 whole = _mm256_floor_ps(x);
  const __m256 up = _mm256_cmp_ps(_mm256_sub_ps(x, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ);
  // A true comparison is all ones, -1 as an integer.
  __m256i v = _mm256_sub_epi32(_mm256_cvttps_epi32(whole), _mm256_castps_si256(up));
  if constexpr (Offset) v = _mm256_add_epi32(v, _mm256_set1_epi32(offset));
  return v;
}

// Full-range luma of eight pixels through the four-decimal factors: floor((N + 5000) / 10^4) in
// single precision, exact because N + 5000 is below 2^22 and ((N + 5000) + 1/2) x 10^-4 stays
// within 3.1 x 10^-5 of its value, less than the 5 x 10^-5 to the nearest integer. Pixels whose
// N ends in one half take the formula's double operations, with the other seven of their
// register.
PXKT_AVX2_INLINE __m256i FullLuma(const ForwardLanes& k, const Rgb32& p) {
  const __m256i rg = _mm256_or_si256(p.r, _mm256_slli_epi32(p.g, 16));
  const __m256i b1 = _mm256_or_si256(p.b, _mm256_set1_epi32(1 << 16));
  const __m256i n =
      _mm256_add_epi32(_mm256_madd_epi16(rg, k.decimalRg), _mm256_madd_epi16(b1, k.decimalB));
  const __m256 scaled = _mm256_mul_ps(_mm256_add_ps(_mm256_cvtepi32_ps(n), _mm256_set1_ps(0.5f)),
                                      _mm256_set1_ps(1e-4f));
  const __m256i y = _mm256_cvttps_epi32(_mm256_floor_ps(scaled));
  const __m256i tie = _mm256_cmpeq_epi32(_mm256_mullo_epi32(y, _mm256_set1_epi32(10000)), n);
  if (_mm256_testz_si256(tie, tie) != 0) return y;
  return _mm256_set_m128i(FullLuma4(k, High(p.r), High(p.g), High(p.b)),
                          FullLuma4(k, Low(p.r), Low(p.g), Low(p.b)));
}

// The luma of eight pixels, unclamped, in the formula's precision and order.
template <bool Limited>
PXKT_AVX2_INLINE __m256i ForwardLuma(const ForwardLanes& k, const Rgb32& p) {
  if constexpr (Limited) {
    const __m256 r = _mm256_cvtepi32_ps(p.r), g = _mm256_cvtepi32_ps(p.g),
                 b = _mm256_cvtepi32_ps(p.b);
    const __m256 sum = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(k.fkg, g), _mm256_mul_ps(r, k.fkr)), _mm256_mul_ps(b, k.fkb));
    const __m256 y =
        _mm256_div_ps(_mm256_mul_ps(sum, _mm256_set1_ps(219.0f)), _mm256_set1_ps(255.0f));
    return FloorHalf<true>(y, 16);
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
    const __m256 r = _mm256_cvtepi32_ps(p.r), g = _mm256_cvtepi32_ps(p.g),
                 b = _mm256_cvtepi32_ps(p.b);
    const __m256 half = _mm256_set1_ps(0.5f), scale = _mm256_set1_ps(224.0f),
                 full = _mm256_set1_ps(255.0f), centre = _mm256_set1_ps(128.0f);
    const __m256 blue = _mm256_add_ps(
        _mm256_sub_ps(_mm256_mul_ps(k.cbG, g), _mm256_mul_ps(k.cbR, r)), _mm256_mul_ps(b, half));
    const __m256 red = _mm256_sub_ps(_mm256_add_ps(_mm256_mul_ps(k.crG, g), _mm256_mul_ps(r, half)),
                                     _mm256_mul_ps(k.crB, b));
    cb =
        FloorHalf<false>(_mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(blue, scale), full), centre), 0);
    cr = FloorHalf<false>(_mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(red, scale), full), centre), 0);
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

// One row to planar 4:2:0: the luma of every pixel, and on odd rows (cb non-null) the chroma of
// the odd pixels, the bottom-right ones of their blocks. Sixteen pixels at a time, so their
// values stay in registers.
template <bool Limited, bool Exceptions>
struct ToPlanar420Loop {
  PXKT_AVX2 static void Run(const ForwardLanes& k, const uint8_t* in, uint8_t* y, uint8_t* cb,
                            uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < 2 * blocks; ++i, in += 48, y += 16) {
      const Rgb32 a = LoadRgb8(in), b = LoadRgb8(in + 24);
      const __m256i la = ForwardLuma<Limited>(k, a), lb = ForwardLuma<Limited>(k, b);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(y), PackBytes16(la, lb));
      if (cb == nullptr) continue;
      __m256i blue, red;
      ForwardChroma<Limited, Exceptions>(k, EveryOther(1, a, b), EveryOther<1>(la, lb), blue, red);
      // Blue's eight bytes, then red's.
      const __m128i both = PackBytes16(blue, red);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cb + 8 * i), both);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(cr + 8 * i), _mm_srli_si128(both, 8));
    }
  }
};

PXKT_AVX2 uint64_t RGB8ToPlanar420Row_Avx2(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr,
                                           uint64_t pairs, const RgbToYCbCr8Lanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunForwardBlocks<ToPlanar420Loop>(lanes, in, y, cb, cr, blocks);
  return 16 * blocks;
}

PXKT_AVX2_INLINE __m256i ClampToByte(__m256i v) {
  return _mm256_min_epi32(_mm256_max_epi32(v, _mm256_setzero_si256()), _mm256_set1_epi32(255));
}

// Four values, each clamped to 0..255, as the four bytes of each 32-bit lane.
PXKT_AVX2_INLINE __m256i Bytes4(__m256i b0, __m256i b1, __m256i b2, __m256i b3) {
  return _mm256_or_si256(_mm256_or_si256(ClampToByte(b0), _mm256_slli_epi32(ClampToByte(b1), 8)),
                         _mm256_or_si256(_mm256_slli_epi32(ClampToByte(b2), 16),
                                         _mm256_slli_epi32(ClampToByte(b3), 24)));
}

// Pairs of "CbY0CrY1": the even pixel's chroma and both lumas, sixteen pixels at a time.
template <bool Limited, bool Exceptions>
struct ToCbY0CrY1Loop {
  PXKT_AVX2 static void Run(const ForwardLanes& k, const uint8_t* in, uint8_t* out,
                            uint64_t blocks) {
    for (uint64_t i = 0; i < 2 * blocks; ++i, in += 48, out += 32) {
      const Rgb32 a = LoadRgb8(in), b = LoadRgb8(in + 24);
      const __m256i la = ForwardLuma<Limited>(k, a), lb = ForwardLuma<Limited>(k, b);
      const __m256i y0 = EveryOther<0>(la, lb);
      const __m256i y1 = EveryOther<1>(la, lb);
      __m256i blue, red;
      ForwardChroma<Limited, Exceptions>(k, EveryOther(0, a, b), y0, blue, red);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), Bytes4(blue, y0, red, y1));
    }
  }
};

PXKT_AVX2 uint64_t RGB8ToCbY0CrY1Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pairs,
                                          const RgbToYCbCr8Lanes& lanes) {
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
