// AVX2 rows: 8-bit "CbY0CrY1", planar 4:2:0 and packed and planar 4:4:4 YCbCr to 8-bit RGB.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

// The overloads here join the shared ones rather than hide them.
using avx2::HasExceptions;

// The double-precision 8-bit lanes of YCbCrToRgb8Lanes, broadcast; (B, R) word pairs where the
// two components differ.
struct Rgb8Lanes {
  __m256i lumaSlope, lumaPlus, lumaMinus;
  __m256i chromaSlope, chromaPlus, chromaMinus;
  __m256i slopes, plus, minus;
  __m256i gHigh, gLow, gBias;
  __m256i exception0, exception1;
};

PXKT_AVX2_INLINE Rgb8Lanes LoadRgb8Lanes(const YCbCrToRgb8Lanes& k) {
  const int64_t crHigh = detail::FloorDivide(k.gCr, 256);
  const int64_t cbHigh = detail::FloorDivide(k.gCb, 256);
  return {_mm256_set1_epi16(k.luma.slope),
          _mm256_set1_epi16(k.luma.plus),
          _mm256_set1_epi16(k.luma.minus),
          _mm256_set1_epi16(k.chroma.slope),
          _mm256_set1_epi16(k.chroma.plus),
          _mm256_set1_epi16(k.chroma.minus),
          _mm256_set1_epi32(Words(k.b.slope, k.r.slope)),
          _mm256_set1_epi32(Words(k.b.plus, k.r.plus)),
          _mm256_set1_epi32(Words(k.b.minus, k.r.minus)),
          _mm256_set1_epi32(Words(cbHigh, crHigh)),
          _mm256_set1_epi32(Words(k.gCb - 256 * cbHigh, k.gCr - 256 * crHigh)),
          _mm256_set1_epi32(k.gBias),
          _mm256_set1_epi32(static_cast<int32_t>(k.exceptions[0])),
          _mm256_set1_epi32(static_cast<int32_t>(k.exceptions[1]))};
}

bool HasExceptions(const YCbCrToRgb8Lanes& k) {
  return HasExceptions(k.luma) || HasExceptions(k.chroma) || HasExceptions(k.b) ||
         HasExceptions(k.r) || k.exceptions[0] != 0xFFFFFFFFu || k.exceptions[1] != 0xFFFFFFFFu;
}

// The offsets of YCbCrToRgb8LaneModel for eight pairs, laid out as FixedOffsets gives them.
template <bool Limited, bool Exceptions>
PXKT_AVX2_INLINE void Rgb8Offsets(const Rgb8Lanes& k, __m256i d, __m256i& rb, __m256i& g) {
  __m256i e =
      _mm256_sub_epi16(_mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF)), _mm256_set1_epi16(128));
  if constexpr (Limited) e = Rounding<Exceptions>(e, k.chromaSlope, k.chromaPlus, k.chromaMinus);
  rb = Rounding<Exceptions>(e, k.slopes, k.plus, k.minus);
  g = Green(e, k.gHigh, k.gLow, k.gBias);
}

// Luma words of 8 pairs (or pixels) as the lanes see them: expanded in limited range.
template <bool Limited, bool Exceptions>
PXKT_AVX2_INLINE __m256i Rgb8Luma(const Rgb8Lanes& k, __m256i d) {
  const __m256i luma = _mm256_srli_epi16(d, 8);
  if constexpr (!Limited) return luma;
  return Rounding<Exceptions>(_mm256_sub_epi16(luma, _mm256_set1_epi16(16)), k.lumaSlope,
                              k.lumaPlus, k.lumaMinus);
}

// True when one of the eight pairs is a lane exception.
PXKT_AVX2_INLINE bool HoldsException(const Rgb8Lanes& k, __m256i d) {
  const __m256i pair = _mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF));
  const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi32(pair, k.exception0),
                                      _mm256_cmpeq_epi32(pair, k.exception1));
  return _mm256_testz_si256(hit, hit) == 0;
}

// 16 pairs, ordered as for FixedPairsToRgb; false, writing nothing, when one is an exception.
template <bool Limited, bool Exceptions, bool Stream>
PXKT_AVX2_INLINE bool Rgb8PairsToRgb(const Rgb8Lanes& k, __m256i a, __m256i c, uint8_t* out) {
  if (Exceptions && (HoldsException(k, a) || HoldsException(k, c))) return false;
  __m256i rbA, gA, rbC, gC;
  Rgb8Offsets<Limited, Exceptions>(k, a, rbA, gA);
  Rgb8Offsets<Limited, Exceptions>(k, c, rbC, gC);
  PairSumsToRgb<Stream>(Rgb8Luma<Limited, Exceptions>(k, a), Rgb8Luma<Limited, Exceptions>(k, c),
                        rbA, gA, rbC, gC, out);
  return true;
}

// Runs a block loop in the variant the lanes and the destination allow; returns the blocks
// converted, which stop before the first block holding an exception.
template <template <bool, bool, bool> class Loop, typename... Args>
PXKT_AVX2_INLINE uint64_t RunRgb8Blocks(const YCbCrToRgb8Lanes& lanes, uint8_t* out, uint64_t bytes,
                                        Args... args) {
  const Rgb8Lanes k = LoadRgb8Lanes(lanes);
  const bool stream = bytes >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & 31) == 0;
  const bool exceptions = HasExceptions(lanes);
  uint64_t done = 0;
  if (lanes.limited) {
    if (exceptions) {
      done = stream ? Loop<true, true, true>::Run(out, k, args...)
                    : Loop<true, true, false>::Run(out, k, args...);
    } else {
      done = stream ? Loop<true, false, true>::Run(out, k, args...)
                    : Loop<true, false, false>::Run(out, k, args...);
    }
  } else if (exceptions) {
    done = stream ? Loop<false, true, true>::Run(out, k, args...)
                  : Loop<false, true, false>::Run(out, k, args...);
  } else {
    done = stream ? Loop<false, false, true>::Run(out, k, args...)
                  : Loop<false, false, false>::Run(out, k, args...);
  }
  if (stream) _mm_sfence();
  return done;
}

template <bool Limited, bool Exceptions, bool Stream>
struct CbY0CrY1Loop {
  PXKT_AVX2 static uint64_t Run(uint8_t* out, const Rgb8Lanes& k, const uint8_t* in,
                                uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 64, out += 96) {
      if (i % 2 == 0) PrefetchAhead(in);
      if (!Rgb8PairsToRgb<Limited, Exceptions, Stream>(k, LoadHalves(in, in + 32),
                                                       LoadHalves(in + 16, in + 48), out)) {
        return i;
      }
    }
    return blocks;
  }
};

// 16 pairs of 8-bit "CbY0CrY1" bytes a block: each pair is already Cb, Y0, Cr, Y1.
PXKT_AVX2 uint64_t CbY0CrY1ToRGB8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pairs,
                                          const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pairs / 16;
  return 16 * RunRgb8Blocks<CbY0CrY1Loop>(lanes, out, 96 * blocks, in, blocks);
}

// Cb, Y0, Cr, Y1 of 16 pairs of a planar row: `a` pairs 0..3 and 8..11, `c` 4..7 and 12..15.
PXKT_AVX2_INLINE void Planar420Samples(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                       __m256i& a, __m256i& c) {
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cb));
  const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cr));
  const __m128i low = _mm_unpacklo_epi8(b, r);
  const __m128i high = _mm_unpackhi_epi8(b, r);
  const __m128i y0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
  const __m128i y1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16));
  a = _mm256_set_m128i(_mm_unpacklo_epi8(high, y1), _mm_unpacklo_epi8(low, y0));
  c = _mm256_set_m128i(_mm_unpackhi_epi8(high, y1), _mm_unpackhi_epi8(low, y0));
}

template <bool Limited, bool Exceptions, bool Stream>
struct Planar420Loop {
  PXKT_AVX2 static uint64_t Run(uint8_t* out, const Rgb8Lanes& k, const uint8_t* y,
                                const uint8_t* cb, const uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, y += 32, cb += 16, cr += 16, out += 96) {
      __m256i a, c;
      Planar420Samples(y, cb, cr, a, c);
      if (!Rgb8PairsToRgb<Limited, Exceptions, Stream>(k, a, c, out)) return i;
    }
    return blocks;
  }
};

// 16 pairs of one planar 4:2:0 row a block: 32 luma bytes and 16 of each chroma row.
PXKT_AVX2 uint64_t Planar420ToRGB8Row_Avx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                           uint8_t* out, uint64_t pairs,
                                           const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pairs / 16;
  return 16 * RunRgb8Blocks<Planar420Loop>(lanes, out, 96 * blocks, y, cb, cr, blocks);
}

// 4:4:4 pixels with their own chroma: four registers of Cb, Y, Cr and a spare byte per 32-bit
// lane, holding pixels 0..3, 4..7, 8..11 and 12..15 of each lane; false, writing nothing, when
// one of them is an exception.
template <bool Limited, bool Exceptions, bool Stream>
PXKT_AVX2_INLINE bool Rgb8PixelsToRgb(const Rgb8Lanes& k, const __m256i (&d)[4], uint8_t* out) {
  if constexpr (Exceptions) {
    for (const __m256i& v : d) {
      if (HoldsException(k, v)) return false;
    }
  }
  __m256i r[4], g[4], b[4];
  for (int j = 0; j < 4; ++j) {
    __m256i rb, green;
    Rgb8Offsets<Limited, Exceptions>(k, d[j], rb, green);
    PixelSums(Rgb8Luma<Limited, Exceptions>(k, d[j]), rb, green, r[j], g[j], b[j]);
  }
  StoreRgb32<Stream>(out, PackPixels(r[0], r[1], r[2], r[3]), PackPixels(g[0], g[1], g[2], g[3]),
                     PackPixels(b[0], b[1], b[2], b[3]));
  return true;
}

// Packed "YCbCr" bytes Y, Cb, Cr of 4 pixels per lane into Cb, Y, Cr, 0.
constexpr ByteMask kPacked444Samples = MakeByteMask([](int i) {
  const int pixel = i / 4;
  const int at[4] = {1, 0, 2, -1};
  return at[i % 4] < 0 ? kZero : 3 * pixel + at[i % 4];
});

template <bool Limited, bool Exceptions, bool Stream>
struct YCbCr444Loop {
  PXKT_AVX2 static uint64_t Run(uint8_t* out, const Rgb8Lanes& k, const uint8_t* in,
                                uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 96, out += 96) {
      if (i % 2 == 0) PrefetchAhead(in);
      const __m256i d[4] = {Shuffle(LoadHalves(in, in + 48), kPacked444Samples),
                            Shuffle(LoadHalves(in + 12, in + 60), kPacked444Samples),
                            Shuffle(LoadHalves(in + 24, in + 72), kPacked444Samples),
                            Shuffle(LoadHalves(in + 36, in + 84), kPacked444Samples)};
      if (!Rgb8PixelsToRgb<Limited, Exceptions, Stream>(k, d, out)) return i;
    }
    return blocks;
  }
};

// 32 pixels of packed 8-bit "YCbCr" a block; reads 4 bytes past the last block.
PXKT_AVX2 uint64_t YCbCr444ToRGB8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pixels,
                                          const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pixels / 32;
  return 32 * RunRgb8Blocks<YCbCr444Loop>(lanes, out, 96 * blocks, in, blocks);
}

template <bool Limited, bool Exceptions, bool Stream>
struct Planar444Loop {
  PXKT_AVX2 static uint64_t Run(uint8_t* out, const Rgb8Lanes& k, const uint8_t* y,
                                const uint8_t* cb, const uint8_t* cr, uint64_t blocks) {
    const __m256i zero = _mm256_setzero_si256();
    for (uint64_t i = 0; i < blocks; ++i, y += 32, cb += 32, cr += 32, out += 96) {
      const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
      const __m256i blue = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cb));
      const __m256i red = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cr));
      const __m256i low = _mm256_unpacklo_epi8(blue, luma);
      const __m256i high = _mm256_unpackhi_epi8(blue, luma);
      const __m256i redLow = _mm256_unpacklo_epi8(red, zero);
      const __m256i redHigh = _mm256_unpackhi_epi8(red, zero);
      const __m256i d[4] = {_mm256_unpacklo_epi16(low, redLow), _mm256_unpackhi_epi16(low, redLow),
                            _mm256_unpacklo_epi16(high, redHigh),
                            _mm256_unpackhi_epi16(high, redHigh)};
      if (!Rgb8PixelsToRgb<Limited, Exceptions, Stream>(k, d, out)) return i;
    }
    return blocks;
  }
};

// 32 pixels of 8-bit planar 4:4:4 a block: 32 bytes of each plane.
PXKT_AVX2 uint64_t Planar444ToRGB8Row_Avx2(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                           uint8_t* out, uint64_t pixels,
                                           const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pixels / 32;
  return 32 * RunRgb8Blocks<Planar444Loop>(lanes, out, 96 * blocks, y, cb, cr, blocks);
}

}  // namespace

void AddYCbCr8ToRGB8Rows(FastKernels& k) {
  k.CbY0CrY1ToRGB8 = &CbY0CrY1ToRGB8Row_Avx2;
  k.Planar420ToRGB8 = &Planar420ToRGB8Row_Avx2;
  k.YCbCr444ToRGB8 = &YCbCr444ToRGB8Row_Avx2;
  k.Planar444ToRGB8 = &Planar444ToRGB8Row_Avx2;
}

}  // namespace avx2
}  // namespace pxkt
