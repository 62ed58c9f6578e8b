// Pieces the AVX2 rows share: the instruction-set attributes, byte shuffles, prefetch, the
// stores of packed 8-bit RGB and the lane arithmetic of the pair layouts. Included only by the
// files under src/convert/x86/.
#pragma once

#include <immintrin.h>

#include <cstdint>

#include "convert/common/fast_kernels.h"

#define PXKT_AVX2 __attribute__((target("avx2")))
#define PXKT_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace pxkt {
namespace avx2 {

// Outputs from this size on bypass the caches: a whole frame does not fit them, and the stores
// then need not read the lines they overwrite.
inline constexpr uint64_t kStreamBytes = 128 * 1024;

// How far ahead of the reads the source is fetched: one core keeps more lines in flight than the
// hardware prefetchers do on their own.
inline constexpr uintptr_t kPrefetchBytes = 2048;

// Touches the 64-byte lines at `bytes` and `bytes` + 64 past `p`; the address is formed as an
// integer because it may lie beyond the buffer, which a prefetch never faults on.
PXKT_AVX2_INLINE void PrefetchAhead(const uint8_t* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + kPrefetchBytes;
  _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(at + 64), _MM_HINT_T0);
}

inline constexpr int kZero = 0x80;

// A pshufb control, the same for both 128-bit lanes: byte i of a lane takes source byte
// pick(i), or zero for kZero.
struct ByteMask {
  alignas(32) uint8_t bytes[32];
};

template <typename Pick>
constexpr ByteMask MakeByteMask(Pick pick) {
  ByteMask m{};
  for (int i = 0; i < 32; ++i) m.bytes[i] = static_cast<uint8_t>(pick(i % 16));
  return m;
}

PXKT_AVX2_INLINE __m256i Shuffle(__m256i v, const ByteMask& m) {
  return _mm256_shuffle_epi8(v, _mm256_load_si256(reinterpret_cast<const __m256i*>(m.bytes)));
}

// Packed RGB from planar R, G and B bytes in pixel order (lane 0 pixels 0..15, lane 1 pixels
// 16..31): R and G are interleaved first, so each 16-byte chunk of output takes two or three
// shuffles. The sources: 0 = R, G of pixels 0..7, 1 = those of pixels 8..15, 2 = B.
constexpr ByteMask RgbChunkMask(int chunk, int source) {
  return MakeByteMask([chunk, source](int i) {
    const int pixel = (16 * chunk + i) / 3;
    const int component = (16 * chunk + i) % 3;
    if (component == 2) return source == 2 ? pixel : kZero;
    return source == pixel / 8 ? 2 * (pixel % 8) + component : kZero;
  });
}

inline constexpr ByteMask kChunk0Rg = RgbChunkMask(0, 0);
inline constexpr ByteMask kChunk0B = RgbChunkMask(0, 2);
inline constexpr ByteMask kChunk1RgLow = RgbChunkMask(1, 0);
inline constexpr ByteMask kChunk1RgHigh = RgbChunkMask(1, 1);
inline constexpr ByteMask kChunk1B = RgbChunkMask(1, 2);
inline constexpr ByteMask kChunk2Rg = RgbChunkMask(2, 1);
inline constexpr ByteMask kChunk2B = RgbChunkMask(2, 2);

// Writes 96 bytes from chunk registers whose lane 0 holds output bytes 16k..16k+15 and lane 1
// bytes 48 + 16k..: streaming stores need 32-byte alignment.
template <bool Stream>
PXKT_AVX2_INLINE void StoreChunks(uint8_t* out, __m256i v0, __m256i v1, __m256i v2) {
  if constexpr (Stream) {
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_stream_si256(o, _mm256_permute2x128_si256(v0, v1, 0x20));
    _mm256_stream_si256(o + 1, _mm256_permute2x128_si256(v2, v0, 0x30));
    _mm256_stream_si256(o + 2, _mm256_permute2x128_si256(v1, v2, 0x31));
  } else {
    __m256i* o = reinterpret_cast<__m256i*>(out);
    _mm256_storeu_si256(o, _mm256_permute2x128_si256(v0, v1, 0x20));
    _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(v2, v0, 0x30));
    _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(v1, v2, 0x31));
  }
}

template <bool Stream>
PXKT_AVX2_INLINE void StoreRgb32(uint8_t* out, __m256i r, __m256i g, __m256i b) {
  const __m256i low = _mm256_unpacklo_epi8(r, g);
  const __m256i high = _mm256_unpackhi_epi8(r, g);
  const __m256i v0 = _mm256_or_si256(Shuffle(low, kChunk0Rg), Shuffle(b, kChunk0B));
  const __m256i v1 =
      _mm256_or_si256(_mm256_or_si256(Shuffle(low, kChunk1RgLow), Shuffle(high, kChunk1RgHigh)),
                      Shuffle(b, kChunk1B));
  const __m256i v2 = _mm256_or_si256(Shuffle(high, kChunk2Rg), Shuffle(b, kChunk2B));
  StoreChunks<Stream>(out, v0, v1, v2);
}

// The fixed-point lane constants, each broadcast: the 16-bit ones as (Cb, Cr) word pairs.
struct Lanes {
  __m256i slopes, exceptions, gHigh, gLow, gBias;
};

PXKT_AVX2_INLINE int32_t Words(int64_t low, int64_t high) {
  return static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(high)) << 16) |
                              static_cast<uint16_t>(low));
}

PXKT_AVX2_INLINE Lanes LoadLanes(const FixedPointLanes& k) {
  const int64_t crHigh = detail::FloorDivide(k.gCr, 256);
  const int64_t cbHigh = detail::FloorDivide(k.gCb, 256);
  return {_mm256_set1_epi32(Words(k.bSlope, k.rSlope)),
          _mm256_set1_epi32(Words(k.bException, k.rException)),
          _mm256_set1_epi32(Words(cbHigh, crHigh)),
          _mm256_set1_epi32(Words(k.gCb - 256 * cbHigh, k.gCr - 256 * crHigh)),
          _mm256_set1_epi32(k.gBias)};
}

inline bool HasExceptions(const FixedPointLanes& k) {
  return k.bException != kNoException || k.rException != kNoException;
}

// The linear green form on (Cb, Cr) word pairs, the slopes split into a high part and a low byte
// so that two 16-bit multiply-adds form the exact 32-bit products.
PXKT_AVX2_INLINE __m256i Green(__m256i chroma, __m256i high, __m256i low, __m256i bias) {
  const __m256i h = _mm256_slli_epi32(_mm256_madd_epi16(chroma, high), 8);
  const __m256i sum = _mm256_add_epi32(_mm256_add_epi32(h, _mm256_madd_epi16(chroma, low)), bias);
  return _mm256_srai_epi32(sum, kGreenShift);
}

// FixedPointLaneOffsets for eight chroma pairs. Each 32-bit lane of `d` holds one pair as bytes
// Cb, Y0, Cr, Y1; `rb` receives the B offset in its low word and the R offset in its high word,
// `g` the G offset in 32 bits.
template <bool Exceptions>
PXKT_AVX2_INLINE void FixedOffsets(const Lanes& k, __m256i d, __m256i& rb, __m256i& g) {
  const __m256i centred =
      _mm256_sub_epi16(_mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF)), _mm256_set1_epi16(128));
  rb = _mm256_add_epi16(centred, _mm256_mulhrs_epi16(centred, k.slopes));
  if constexpr (Exceptions) rb = _mm256_sub_epi16(rb, _mm256_cmpeq_epi16(centred, k.exceptions));
  g = Green(centred, k.gHigh, k.gLow, k.gBias);
}

// Word 0 or 1 of each 32-bit lane into both of its words.
constexpr ByteMask WordTwice(int word) {
  return MakeByteMask([word](int i) { return 4 * (i / 4) + 2 * word + i % 2; });
}
inline constexpr ByteMask kLowWordTwice = WordTwice(0);

// Luma words Y0, Y1 of eight pairs plus their pair's offset.
PXKT_AVX2_INLINE __m256i AddOffset(__m256i luma, __m256i offsets, const ByteMask& word) {
  return _mm256_add_epi16(luma, Shuffle(offsets, word));
}

// Packed RGB from the sums of 16 pixel pairs in pair order (lane 0 pairs 0..7, lane 1 pairs
// 8..15), two bytes per pair in each register: `redBlue` holds R0, B1, `green` G0, G1 and
// `blueRed` B0, R1. Red-blue and green are interleaved first; the sources of the masks are 0 = that
// interleave for pairs 0..3, 1 = for pairs 4..7, 2 = blue-red.
constexpr ByteMask PairChunkMask(int chunk, int source) {
  return MakeByteMask([chunk, source](int i) {
    const int pixel = (16 * chunk + i) / 3;
    const int component = (16 * chunk + i) % 3;
    const int pair = pixel / 2;
    const bool odd = pixel % 2 != 0;
    if (component == (odd ? 0 : 2)) {  // B0 or R1
      return source == 2 ? 2 * pair + (odd ? 1 : 0) : kZero;
    }
    const int at = component == 1 ? (odd ? 3 : 1) : (odd ? 2 : 0);
    return source == pair / 4 ? 4 * (pair % 4) + at : kZero;
  });
}

inline constexpr ByteMask kPairChunk0Low = PairChunkMask(0, 0);
inline constexpr ByteMask kPairChunk0Blue = PairChunkMask(0, 2);
inline constexpr ByteMask kPairChunk1Low = PairChunkMask(1, 0);
inline constexpr ByteMask kPairChunk1High = PairChunkMask(1, 1);
inline constexpr ByteMask kPairChunk1Blue = PairChunkMask(1, 2);
inline constexpr ByteMask kPairChunk2High = PairChunkMask(2, 1);
inline constexpr ByteMask kPairChunk2Blue = PairChunkMask(2, 2);

template <bool Stream>
PXKT_AVX2_INLINE void StorePairRgb32(uint8_t* out, __m256i redBlue, __m256i green,
                                     __m256i blueRed) {
  const __m256i low = _mm256_unpacklo_epi8(redBlue, green);
  const __m256i high = _mm256_unpackhi_epi8(redBlue, green);
  const __m256i v0 =
      _mm256_or_si256(Shuffle(low, kPairChunk0Low), Shuffle(blueRed, kPairChunk0Blue));
  const __m256i v1 =
      _mm256_or_si256(_mm256_or_si256(Shuffle(low, kPairChunk1Low), Shuffle(high, kPairChunk1High)),
                      Shuffle(blueRed, kPairChunk1Blue));
  const __m256i v2 =
      _mm256_or_si256(Shuffle(high, kPairChunk2High), Shuffle(blueRed, kPairChunk2Blue));
  StoreChunks<Stream>(out, v0, v1, v2);
}

// The two words of each 32-bit lane swapped.
inline constexpr ByteMask kSwapWords = MakeByteMask([](int i) { return i ^ 2; });

// 16 pairs from their luma words (Y0, Y1 per 32-bit lane) and offsets, in two registers each:
// the first holds pairs 0..3 and 8..11, the second pairs 4..7 and 12..15. Luma plus offset in
// 16 bits, then the unsigned saturating pack, is the clamp to 0..255, and leaves the pairs in
// order. The (B, R) offset words added as they are give B0 and R1, swapped R0 and B1.
template <bool Stream>
PXKT_AVX2_INLINE void PairSumsToRgb(__m256i lumaA, __m256i lumaC, __m256i rbA, __m256i gA,
                                    __m256i rbC, __m256i gC, uint8_t* out) {
  const __m256i blueRed =
      _mm256_packus_epi16(_mm256_add_epi16(lumaA, rbA), _mm256_add_epi16(lumaC, rbC));
  const __m256i redBlue =
      _mm256_packus_epi16(AddOffset(lumaA, rbA, kSwapWords), AddOffset(lumaC, rbC, kSwapWords));
  const __m256i g =
      _mm256_packus_epi16(AddOffset(lumaA, gA, kLowWordTwice), AddOffset(lumaC, gC, kLowWordTwice));
  StorePairRgb32<Stream>(out, redBlue, g, blueRed);
}

// 16 pairs as two registers of Cb, Y0, Cr, Y1 bytes per 32-bit lane, ordered as above.
template <bool Exceptions, bool Stream>
PXKT_AVX2_INLINE void FixedPairsToRgb(const Lanes& k, __m256i a, __m256i c, uint8_t* out) {
  __m256i rbA, gA, rbC, gC;
  FixedOffsets<Exceptions>(k, a, rbA, gA);
  FixedOffsets<Exceptions>(k, c, rbC, gC);
  PairSumsToRgb<Stream>(_mm256_srli_epi16(a, 8), _mm256_srli_epi16(c, 8), rbA, gA, rbC, gC, out);
}

PXKT_AVX2_INLINE __m256i LoadHalves(const uint8_t* low, const uint8_t* high) {
  return _mm256_inserti128_si256(
      _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(low))),
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(high)), 1);
}

// The high bytes of a lane's two 8-byte groups into its bytes 0..7 or 8..15.
constexpr ByteMask HighBytes(int half) {
  return MakeByteMask([half](int i) { return i / 8 == half ? 2 * (i % 8) + 1 : kZero; });
}
inline constexpr ByteMask kHighBytesLow = HighBytes(0);
inline constexpr ByteMask kHighBytesHigh = HighBytes(1);

// Cb, Y0, Cr, Y1 of pairs 0..3 of `in` in lane 0 and pairs 8..11 in lane 1.
PXKT_AVX2_INLINE __m256i QVARX422Samples(const uint8_t* in) {
  return _mm256_or_si256(Shuffle(LoadHalves(in, in + 64), kHighBytesLow),
                         Shuffle(LoadHalves(in + 16, in + 80), kHighBytesHigh));
}

// 8 pixels with their own chroma: luma in the low word of each 32-bit lane plus its offsets, the
// high word cleared for the unsigned pack.
PXKT_AVX2_INLINE void PixelSums(__m256i luma, __m256i rb, __m256i green, __m256i& r, __m256i& g,
                                __m256i& b) {
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  r = _mm256_and_si256(_mm256_add_epi16(luma, _mm256_srli_epi32(rb, 16)), low);
  g = _mm256_and_si256(_mm256_add_epi16(luma, green), low);
  b = _mm256_and_si256(_mm256_add_epi16(luma, rb), low);
}

// 8 pixels as 32-bit lanes of Cb, Y, Cr and a spare byte.
template <bool Exceptions>
PXKT_AVX2_INLINE void FixedPixels(const Lanes& k, __m256i d, __m256i& r, __m256i& g, __m256i& b) {
  __m256i rb, green;
  FixedOffsets<Exceptions>(k, d, rb, green);
  PixelSums(_mm256_srli_epi16(d, 8), rb, green, r, g, b);
}

// Four registers of 8 pixels, holding pixels 0..3, 4..7, 8..11 and 12..15 of each lane, to
// bytes in pixel order. The 32-bit pack keeps each word's bits, so the 16-bit pack sees the
// signed sums and clamps them to 0..255.
PXKT_AVX2_INLINE __m256i PackPixels(__m256i p0, __m256i p1, __m256i p2, __m256i p3) {
  return _mm256_packus_epi16(_mm256_packus_epi32(p0, p1), _mm256_packus_epi32(p2, p3));
}

// Luma bytes 1 and 2 of each 4-byte "QVARX" 4:2:0 group into bytes 1 and 3 (Y0, Y1), and the
// chroma byte 0 of each group into byte 2 (Cr); Cb keeps byte 0 by a mask.
inline constexpr ByteMask kQVARX420Luma = MakeByteMask(
    [](int i) { return i % 4 == 1 ? i - i % 4 + 1 : (i % 4 == 3 ? i - i % 4 + 2 : kZero); });
inline constexpr ByteMask kQVARX420Cr =
    MakeByteMask([](int i) { return i % 4 == 2 ? i - i % 4 : kZero; });

// Cb, Y0, Cr, Y1 of groups 0..3 of a row in lane 0 and 8..11 in lane 1, with the chroma of the
// same groups of the row pair's Cb and Cr rows.
PXKT_AVX2_INLINE __m256i QVARX420Samples(const uint8_t* luma, const uint8_t* cb,
                                         const uint8_t* cr) {
  const __m256i y = Shuffle(LoadHalves(luma, luma + 32), kQVARX420Luma);
  const __m256i b = _mm256_and_si256(LoadHalves(cb, cb + 32), _mm256_set1_epi32(0xFF));
  const __m256i r = Shuffle(LoadHalves(cr, cr + 32), kQVARX420Cr);
  return _mm256_or_si256(_mm256_or_si256(y, b), r);
}

// Runs a block loop in the variant the constants and the destination allow.
template <template <bool, bool> class Loop, typename... Args>
PXKT_AVX2_INLINE void RunFixedBlocks(const FixedPointLanes& lanes, uint8_t* out, uint64_t bytes,
                                     Args... args) {
  const Lanes k = LoadLanes(lanes);
  const bool stream = bytes >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & 31) == 0;
  if (HasExceptions(lanes)) {
    stream ? Loop<true, true>::Run(out, k, args...) : Loop<true, false>::Run(out, k, args...);
  } else {
    stream ? Loop<false, true>::Run(out, k, args...) : Loop<false, false>::Run(out, k, args...);
  }
  if (stream) _mm_sfence();
}

template <bool Exceptions, bool Stream>
struct QVARX422Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* in, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 128, out += 96) {
      PrefetchAhead(in);
      FixedPairsToRgb<Exceptions, Stream>(k, QVARX422Samples(in), QVARX422Samples(in + 32), out);
    }
  }
};

template <bool Exceptions, bool Stream>
struct QVARX420Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* luma, const uint8_t* cb,
                            const uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, luma += 64, cb += 64, cr += 64, out += 96) {
      if (i % 2 == 0) PrefetchAhead(luma);
      FixedPairsToRgb<Exceptions, Stream>(k, QVARX420Samples(luma, cb, cr),
                                          QVARX420Samples(luma + 16, cb + 16, cr + 16), out);
    }
  }
};

inline bool HasExceptions(const RoundingFit& f) {
  return f.plus != kNoException || f.minus != kNoException;
}

// RoundingForm on 16-bit lanes.
template <bool Exceptions>
PXKT_AVX2_INLINE __m256i Rounding(__m256i x, __m256i slope, __m256i plus, __m256i minus) {
  const __m256i f = _mm256_add_epi16(x, _mm256_mulhrs_epi16(x, slope));
  if constexpr (!Exceptions) return f;
  return _mm256_add_epi16(_mm256_sub_epi16(f, _mm256_cmpeq_epi16(x, plus)),
                          _mm256_cmpeq_epi16(x, minus));
}

}  // namespace avx2
}  // namespace pxkt
