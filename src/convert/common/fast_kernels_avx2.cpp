// AVX2 kernels, compiled for that instruction set function by function so the rest of the
// library stays baseline x86-64; they run only after the processor check in fast_kernels.cpp.
#include <immintrin.h>

#include <cstdint>

#include "convert/common/fast_kernels.h"
#include "convert/common/ycbcr8_lanes.h"

#define PXKT_AVX2 __attribute__((target("avx2")))
#define PXKT_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace pxkt {

namespace {

// Outputs from this size on bypass the caches: a whole frame does not fit them, and the stores
// then need not read the lines they overwrite.
constexpr uint64_t kStreamBytes = 128 * 1024;

// How far ahead of the reads the source is fetched: one core keeps more lines in flight than the
// hardware prefetchers do on their own.
constexpr uintptr_t kPrefetchBytes = 2048;

// Touches the 64-byte lines at `bytes` and `bytes` + 64 past `p`; the address is formed as an
// integer because it may lie beyond the buffer, which a prefetch never faults on.
PXKT_AVX2_INLINE void PrefetchAhead(const uint8_t* p) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(p) + kPrefetchBytes;
  _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
  _mm_prefetch(reinterpret_cast<const char*>(at + 64), _MM_HINT_T0);
}

constexpr int kZero = 0x80;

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

constexpr ByteMask kChunk0Rg = RgbChunkMask(0, 0);
constexpr ByteMask kChunk0B = RgbChunkMask(0, 2);
constexpr ByteMask kChunk1RgLow = RgbChunkMask(1, 0);
constexpr ByteMask kChunk1RgHigh = RgbChunkMask(1, 1);
constexpr ByteMask kChunk1B = RgbChunkMask(1, 2);
constexpr ByteMask kChunk2Rg = RgbChunkMask(2, 1);
constexpr ByteMask kChunk2B = RgbChunkMask(2, 2);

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

bool HasExceptions(const FixedPointLanes& k) {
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
constexpr ByteMask kLowWordTwice = WordTwice(0);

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

constexpr ByteMask kPairChunk0Low = PairChunkMask(0, 0);
constexpr ByteMask kPairChunk0Blue = PairChunkMask(0, 2);
constexpr ByteMask kPairChunk1Low = PairChunkMask(1, 0);
constexpr ByteMask kPairChunk1High = PairChunkMask(1, 1);
constexpr ByteMask kPairChunk1Blue = PairChunkMask(1, 2);
constexpr ByteMask kPairChunk2High = PairChunkMask(2, 1);
constexpr ByteMask kPairChunk2Blue = PairChunkMask(2, 2);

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
constexpr ByteMask kSwapWords = MakeByteMask([](int i) { return i ^ 2; });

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
constexpr ByteMask kHighBytesLow = HighBytes(0);
constexpr ByteMask kHighBytesHigh = HighBytes(1);

// Cb, Y0, Cr, Y1 of pairs 0..3 of `in` in lane 0 and pairs 8..11 in lane 1.
PXKT_AVX2_INLINE __m256i Qvarx422Samples(const uint8_t* in) {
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
constexpr ByteMask kQvarx420Luma = MakeByteMask(
    [](int i) { return i % 4 == 1 ? i - i % 4 + 1 : (i % 4 == 3 ? i - i % 4 + 2 : kZero); });
constexpr ByteMask kQvarx420Cr = MakeByteMask([](int i) { return i % 4 == 2 ? i - i % 4 : kZero; });

// Cb, Y0, Cr, Y1 of groups 0..3 of a row in lane 0 and 8..11 in lane 1, with the chroma of the
// same groups of the row pair's Cb and Cr rows.
PXKT_AVX2_INLINE __m256i Qvarx420Samples(const uint8_t* luma, const uint8_t* cb,
                                         const uint8_t* cr) {
  const __m256i y = Shuffle(LoadHalves(luma, luma + 32), kQvarx420Luma);
  const __m256i b = _mm256_and_si256(LoadHalves(cb, cb + 32), _mm256_set1_epi32(0xFF));
  const __m256i r = Shuffle(LoadHalves(cr, cr + 32), kQvarx420Cr);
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
struct Qvarx422Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* in, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 128, out += 96) {
      PrefetchAhead(in);
      FixedPairsToRgb<Exceptions, Stream>(k, Qvarx422Samples(in), Qvarx422Samples(in + 32), out);
    }
  }
};

template <bool Exceptions, bool Stream>
struct Qvarx420Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* luma, const uint8_t* cb,
                            const uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, luma += 64, cb += 64, cr += 64, out += 96) {
      if (i % 2 == 0) PrefetchAhead(luma);
      FixedPairsToRgb<Exceptions, Stream>(k, Qvarx420Samples(luma, cb, cr),
                                          Qvarx420Samples(luma + 16, cb + 16, cr + 16), out);
    }
  }
};

// 16 pairs of 4-byte groups a block: the row's luma groups and the same groups of the Cb and Cr
// rows.
PXKT_AVX2 uint64_t Qvarx420ToRgb8(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                  uint8_t* out, uint64_t pairs, const FixedPointLanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunFixedBlocks<Qvarx420Loop>(lanes, out, 96 * blocks, luma, cb, cr, blocks);
  return blocks * 16;
}

template <bool Exceptions, bool Stream>
struct Qvarx444Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* in, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 128, out += 96) {
      PrefetchAhead(in);
      __m256i r[4], g[4], b[4];
      for (int j = 0; j < 4; ++j) {
        FixedPixels<Exceptions>(k, LoadHalves(in + 16 * j, in + 64 + 16 * j), r[j], g[j], b[j]);
      }
      StoreRgb32<Stream>(out, PackPixels(r[0], r[1], r[2], r[3]),
                         PackPixels(g[0], g[1], g[2], g[3]), PackPixels(b[0], b[1], b[2], b[3]));
    }
  }
};

// 32 pixels of 4 bytes (Cb, Y, Cr, spare) a block, each with its own chroma.
PXKT_AVX2 uint64_t Qvarx444ToRgb8(const uint8_t* in, uint8_t* out, uint64_t pixels,
                                  const FixedPointLanes& lanes) {
  const uint64_t blocks = pixels / 32;
  RunFixedBlocks<Qvarx444Loop>(lanes, out, 96 * blocks, in, blocks);
  return blocks * 32;
}

// 6-byte groups of three little-endian words, two to a 16-byte window: high byte `word` (0..2) of
// window group j % 2 into byte `at` of 32-bit lane j, for the lanes j / 2 == half.
constexpr ByteMask WordHighBytes(int half, int word, int at) {
  return MakeByteMask([half, word, at](int i) {
    const int lane = i / 4;
    return lane / 2 == half && i % 4 == at ? 6 * (lane % 2) + 2 * word + 1 : kZero;
  });
}

// 6-byte "QVARX" 4:4:4 pixels (Cb, Y, Cr words): the high bytes as Cb, Y, Cr, 0.
constexpr ByteMask kWords444First[3] = {WordHighBytes(0, 0, 0), WordHighBytes(0, 1, 1),
                                        WordHighBytes(0, 2, 2)};
constexpr ByteMask kWords444Second[3] = {WordHighBytes(1, 0, 0), WordHighBytes(1, 1, 1),
                                         WordHighBytes(1, 2, 2)};

PXKT_AVX2_INLINE __m256i Or3(__m256i a, __m256i b, __m256i c) {
  return _mm256_or_si256(_mm256_or_si256(a, b), c);
}

// Pixels 0..3 at `in` and 16..19 at `in` + 96, as Cb, Y, Cr, 0 per 32-bit lane.
PXKT_AVX2_INLINE __m256i Words444Samples(const uint8_t* in) {
  const __m256i first = LoadHalves(in, in + 96);
  const __m256i second = LoadHalves(in + 12, in + 108);
  return _mm256_or_si256(
      Or3(Shuffle(first, kWords444First[0]), Shuffle(first, kWords444First[1]),
          Shuffle(first, kWords444First[2])),
      Or3(Shuffle(second, kWords444Second[0]), Shuffle(second, kWords444Second[1]),
          Shuffle(second, kWords444Second[2])));
}

template <bool Exceptions, bool Stream>
struct Words444Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* in, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 192, out += 96) {
      PrefetchAhead(in);
      PrefetchAhead(in + 128);
      __m256i r[4], g[4], b[4];
      for (int j = 0; j < 4; ++j) {
        FixedPixels<Exceptions>(k, Words444Samples(in + 24 * j), r[j], g[j], b[j]);
      }
      StoreRgb32<Stream>(out, PackPixels(r[0], r[1], r[2], r[3]),
                         PackPixels(g[0], g[1], g[2], g[3]), PackPixels(b[0], b[1], b[2], b[3]));
    }
  }
};

// 32 pixels of 6 bytes a block; reads 4 bytes past the last block.
PXKT_AVX2 uint64_t Qvarx444WordsToRgb8(const uint8_t* in, uint8_t* out, uint64_t pixels,
                                       const FixedPointLanes& lanes) {
  const uint64_t blocks = pixels / 32;
  RunFixedBlocks<Words444Loop>(lanes, out, 96 * blocks, in, blocks);
  return blocks * 32;
}

// 6-byte "QVARX" 4:2:0 groups (C, Y0, Y1 words): Y0, Y1 of the row's groups into bytes 1 and 3,
// the C of the Cb and Cr rows' groups into bytes 0 and 2.
constexpr ByteMask kWords420LumaFirst[2] = {WordHighBytes(0, 1, 1), WordHighBytes(0, 2, 3)};
constexpr ByteMask kWords420LumaSecond[2] = {WordHighBytes(1, 1, 1), WordHighBytes(1, 2, 3)};
constexpr ByteMask kWords420Chroma[2][2] = {{WordHighBytes(0, 0, 0), WordHighBytes(1, 0, 0)},
                                            {WordHighBytes(0, 0, 2), WordHighBytes(1, 0, 2)}};

// Groups 0..3 of a row in lane 0 and 8..11 in lane 1, with the same groups of the Cb and Cr rows.
PXKT_AVX2_INLINE __m256i Words420Samples(const uint8_t* luma, const uint8_t* cb,
                                         const uint8_t* cr) {
  const __m256i y0 = LoadHalves(luma, luma + 48), y1 = LoadHalves(luma + 12, luma + 60);
  const __m256i b0 = LoadHalves(cb, cb + 48), b1 = LoadHalves(cb + 12, cb + 60);
  const __m256i r0 = LoadHalves(cr, cr + 48), r1 = LoadHalves(cr + 12, cr + 60);
  const __m256i y = _mm256_or_si256(
      _mm256_or_si256(Shuffle(y0, kWords420LumaFirst[0]), Shuffle(y0, kWords420LumaFirst[1])),
      _mm256_or_si256(Shuffle(y1, kWords420LumaSecond[0]), Shuffle(y1, kWords420LumaSecond[1])));
  const __m256i c = _mm256_or_si256(
      _mm256_or_si256(Shuffle(b0, kWords420Chroma[0][0]), Shuffle(b1, kWords420Chroma[0][1])),
      _mm256_or_si256(Shuffle(r0, kWords420Chroma[1][0]), Shuffle(r1, kWords420Chroma[1][1])));
  return _mm256_or_si256(y, c);
}

template <bool Exceptions, bool Stream>
struct Words420Loop {
  PXKT_AVX2 static void Run(uint8_t* out, const Lanes& k, const uint8_t* luma, const uint8_t* cb,
                            const uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, luma += 96, cb += 96, cr += 96, out += 96) {
      PrefetchAhead(luma);
      FixedPairsToRgb<Exceptions, Stream>(k, Words420Samples(luma, cb, cr),
                                          Words420Samples(luma + 24, cb + 24, cr + 24), out);
    }
  }
};

// 16 pairs of 6-byte groups a block; reads 4 bytes past the last block of each row.
PXKT_AVX2 uint64_t Qvarx420WordsToRgb8(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                       uint8_t* out, uint64_t pairs, const FixedPointLanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunFixedBlocks<Words420Loop>(lanes, out, 96 * blocks, luma, cb, cr, blocks);
  return blocks * 16;
}

// 16 pairs of 8-byte groups a block; the high bytes of the words are the 8-bit samples.
PXKT_AVX2 uint64_t Qvarx422ToRgb8(const uint8_t* in, uint8_t* out, uint64_t pairs,
                                  const FixedPointLanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunFixedBlocks<Qvarx422Loop>(lanes, out, 96 * blocks, in, blocks);
  return blocks * 16;
}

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

bool HasExceptions(const RoundingFit& f) {
  return f.plus != kNoException || f.minus != kNoException;
}

bool HasExceptions(const YCbCrToRgb8Lanes& k) {
  return HasExceptions(k.luma) || HasExceptions(k.chroma) || HasExceptions(k.b) ||
         HasExceptions(k.r) || k.exceptions[0] != 0xFFFFFFFFu || k.exceptions[1] != 0xFFFFFFFFu;
}

// RoundingForm on 16-bit lanes.
template <bool Exceptions>
PXKT_AVX2_INLINE __m256i Rounding(__m256i x, __m256i slope, __m256i plus, __m256i minus) {
  const __m256i f = _mm256_add_epi16(x, _mm256_mulhrs_epi16(x, slope));
  if constexpr (!Exceptions) return f;
  return _mm256_add_epi16(_mm256_sub_epi16(f, _mm256_cmpeq_epi16(x, plus)),
                          _mm256_cmpeq_epi16(x, minus));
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
struct Uyvy8Loop {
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
PXKT_AVX2 uint64_t Uyvy8ToRgb8(const uint8_t* in, uint8_t* out, uint64_t pairs,
                               const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pairs / 16;
  return 16 * RunRgb8Blocks<Uyvy8Loop>(lanes, out, 96 * blocks, in, blocks);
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
PXKT_AVX2 uint64_t Planar420ToRgb8(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                   uint8_t* out, uint64_t pairs, const YCbCrToRgb8Lanes& lanes) {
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
struct Packed444Loop {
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
PXKT_AVX2 uint64_t Packed444ToRgb8(const uint8_t* in, uint8_t* out, uint64_t pixels,
                                   const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pixels / 32;
  return 32 * RunRgb8Blocks<Packed444Loop>(lanes, out, 96 * blocks, in, blocks);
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
PXKT_AVX2 uint64_t Planar444ToRgb8(const uint8_t* y, const uint8_t* cb, const uint8_t* cr,
                                   uint8_t* out, uint64_t pixels, const YCbCrToRgb8Lanes& lanes) {
  const uint64_t blocks = pixels / 32;
  return 32 * RunRgb8Blocks<Planar444Loop>(lanes, out, 96 * blocks, y, cb, cr, blocks);
}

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

// floor((double(x) + offset) + 0.5) of eight single-precision values; the offset is added only
// where the formula adds one.
template <bool Offset>
PXKT_AVX2_INLINE __m256i FloorHalf(__m256 x, __m256d offset) {
  __m256d low = _mm256_cvtps_pd(_mm256_castps256_ps128(x));
  __m256d high = _mm256_cvtps_pd(_mm256_extractf128_ps(x, 1));
  if constexpr (Offset) {
    low = _mm256_add_pd(low, offset);
    high = _mm256_add_pd(high, offset);
  }
  const __m256d half = _mm256_set1_pd(0.5);
  return _mm256_set_m128i(_mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(high, half))),
                          _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(low, half))));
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
    return FloorHalf<true>(y, _mm256_set1_pd(16.0));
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
    const __m256d none = _mm256_setzero_pd();
    cb = FloorHalf<false>(_mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(blue, scale), full), centre),
                          none);
    cr = FloorHalf<false>(_mm256_add_ps(_mm256_div_ps(_mm256_mul_ps(red, scale), full), centre),
                          none);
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
// the odd pixels, the bottom-right ones of their blocks.
template <bool Limited, bool Exceptions>
struct ToPlanar420Loop {
  PXKT_AVX2 static void Run(const ForwardLanes& k, const uint8_t* in, uint8_t* y, uint8_t* cb,
                            uint8_t* cr, uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 96, y += 32) {
      const ForwardBlock f = LoadForwardBlock<Limited>(k, in);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(y),
                          PackBytes32(f.luma[0], f.luma[1], f.luma[2], f.luma[3]));
      if (cb == nullptr) continue;
      __m256i blue[2], red[2];
      for (int h = 0; h < 2; ++h) {
        const Rgb32 odd = EveryOther(1, f.pixels[2 * h], f.pixels[2 * h + 1]);
        ForwardChroma<Limited, Exceptions>(k, odd, EveryOther<1>(f.luma[2 * h], f.luma[2 * h + 1]),
                                           blue[h], red[h]);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + 16 * i), PackBytes16(blue[0], blue[1]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + 16 * i), PackBytes16(red[0], red[1]));
    }
  }
};

PXKT_AVX2 uint64_t Rgb8ToPlanar420(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr,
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

// Pairs of "CbY0CrY1": the even pixel's chroma and both lumas.
template <bool Limited, bool Exceptions>
struct ToUyvyLoop {
  PXKT_AVX2 static void Run(const ForwardLanes& k, const uint8_t* in, uint8_t* out,
                            uint64_t blocks) {
    for (uint64_t i = 0; i < blocks; ++i, in += 96, out += 64) {
      const ForwardBlock f = LoadForwardBlock<Limited>(k, in);
      for (int h = 0; h < 2; ++h) {
        const Rgb32 even = EveryOther(0, f.pixels[2 * h], f.pixels[2 * h + 1]);
        const __m256i y0 = EveryOther<0>(f.luma[2 * h], f.luma[2 * h + 1]);
        const __m256i y1 = EveryOther<1>(f.luma[2 * h], f.luma[2 * h + 1]);
        __m256i blue, red;
        ForwardChroma<Limited, Exceptions>(k, even, y0, blue, red);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32 * h), Bytes4(blue, y0, red, y1));
      }
    }
  }
};

PXKT_AVX2 uint64_t Rgb8ToUyvy(const uint8_t* in, uint8_t* out, uint64_t pairs,
                              const RgbToYCbCr8Lanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunForwardBlocks<ToUyvyLoop>(lanes, in, out, blocks);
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

PXKT_AVX2 uint64_t Rgb8To444(const uint8_t* in, uint8_t* y, uint8_t* cb, uint8_t* cr,
                             uint64_t pixels, const RgbToYCbCr8Lanes& lanes) {
  const uint64_t blocks = pixels / 32;
  RunForwardBlocks<To444Loop>(lanes, in, y, cb, cr, blocks);
  return 32 * blocks;
}

// roundf(x) for x >= 0, half away from zero, exactly: x minus its truncation is exact.
PXKT_AVX2_INLINE __m256i RoundNonNegative(__m256 x) {
  const __m256 whole = _mm256_round_ps(x, _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC);
  const __m256 up =
      _mm256_and_ps(_mm256_cmp_ps(_mm256_sub_ps(x, whole), _mm256_set1_ps(0.5f), _CMP_GE_OQ),
                    _mm256_set1_ps(1.0f));
  return _mm256_cvttps_epi32(_mm256_add_ps(whole, up));
}

template <bool Stream>
PXKT_AVX2 void ScaledWordBlocks(const uint8_t* in, uint8_t* out, uint64_t blocks, float factor) {
  const __m256 f = _mm256_set1_ps(factor);
  const __m256i low16 = _mm256_set1_epi32(0xFFFF);
  for (uint64_t i = 0; i < blocks; ++i, in += 16, out += 32) {
    if (i % 4 == 0) PrefetchAhead(in);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    const __m256i a =
        RoundNonNegative(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(v)), f));
    const __m256i b = RoundNonNegative(
        _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(_mm_srli_si128(v, 8))), f));
    // The low 16 bits of each result, as the store of a 16-bit unit keeps them.
    const __m256i words =
        _mm256_packus_epi32(_mm256_and_si256(a, low16), _mm256_and_si256(b, low16));
    const __m256i ordered = _mm256_permute4x64_epi64(words, _MM_SHUFFLE(3, 1, 2, 0));
    __m256i* o = reinterpret_cast<__m256i*>(out);
    if constexpr (Stream) {
      _mm256_stream_si256(o, ordered);
    } else {
      _mm256_storeu_si256(o, ordered);
    }
  }
}

// 16 bytes a block to 16 little-endian words: trunc(roundf(float(v) x factor)), RescaleDepth's
// widening in the same single-precision operations.
PXKT_AVX2 uint64_t BytesToScaledWords(const uint8_t* in, uint8_t* out, uint64_t count,
                                      float factor) {
  const uint64_t blocks = count / 16;
  if (32 * blocks >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & 31) == 0) {
    ScaledWordBlocks<true>(in, out, blocks, factor);
    _mm_sfence();
  } else {
    ScaledWordBlocks<false>(in, out, blocks, factor);
  }
  return 16 * blocks;
}

// Grey: each sample byte of a raw "QVARX" group (bytes 0..2 of 4) written three times. A block
// of 16 groups, 48 samples, gives 9 output chunks of 16 bytes; chunk c shuffles a 16-byte window
// of the block that starts at byte window[c].
struct GreyChunks {
  int window[9];
  alignas(16) uint8_t mask[9][16];
};

constexpr GreyChunks MakeGreyChunks() {
  GreyChunks g{};
  for (int c = 0; c < 9; ++c) {
    const int firstSample = 16 * c / 3;
    const int window = 4 * (firstSample / 3) < 48 ? 4 * (firstSample / 3) : 48;
    g.window[c] = window;
    for (int i = 0; i < 16; ++i) {
      const int sample = (16 * c + i) / 3;
      g.mask[c][i] = static_cast<uint8_t>(4 * (sample / 3) + sample % 3 - window);
    }
  }
  return g;
}

constexpr GreyChunks kGreyChunks = MakeGreyChunks();

constexpr bool GreyWindowsFit(const GreyChunks& g) {
  for (const auto& m : g.mask) {
    for (uint8_t b : m) {
      if (b > 15) return false;
    }
  }
  return true;
}
static_assert(GreyWindowsFit(kGreyChunks), "each chunk's bytes lie in its 16-byte window");

template <bool Stream>
PXKT_AVX2 void RawGreyBlocks(const uint8_t* in, uint8_t* out, uint64_t blocks) {
  for (uint64_t i = 0; i < blocks; ++i, in += 64, out += 144) {
    if (i % 2 == 0) PrefetchAhead(in);
    for (int c = 0; c < 9; ++c) {
      const __m128i window =
          _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kGreyChunks.window[c]));
      const __m128i grey = _mm_shuffle_epi8(
          window, _mm_load_si128(reinterpret_cast<const __m128i*>(kGreyChunks.mask[c])));
      __m128i* o = reinterpret_cast<__m128i*>(out) + c;
      if constexpr (Stream) {
        _mm_stream_si128(o, grey);
      } else {
        _mm_storeu_si128(o, grey);
      }
    }
  }
}

PXKT_AVX2 uint64_t RawQvarxToGrey8(const uint8_t* in, uint8_t* out, uint64_t samples) {
  const uint64_t blocks = samples / 48;
  if (144 * blocks >= kStreamBytes && (reinterpret_cast<uintptr_t>(out) & 15) == 0) {
    RawGreyBlocks<true>(in, out, blocks);
    _mm_sfence();
  } else {
    RawGreyBlocks<false>(in, out, blocks);
  }
  return blocks * 48;
}

}  // namespace

FastKernels Avx2FastKernels() {
  FastKernels k;
  k.qvarx422ToRgb8 = &Qvarx422ToRgb8;
  k.qvarx420ToRgb8 = &Qvarx420ToRgb8;
  k.qvarx444ToRgb8 = &Qvarx444ToRgb8;
  k.qvarx444WordsToRgb8 = &Qvarx444WordsToRgb8;
  k.qvarx420WordsToRgb8 = &Qvarx420WordsToRgb8;
  k.rawQvarxToGrey8 = &RawQvarxToGrey8;
  k.uyvyToRgb8 = &Uyvy8ToRgb8;
  k.planar420ToRgb8 = &Planar420ToRgb8;
  k.packed444ToRgb8 = &Packed444ToRgb8;
  k.planar444ToRgb8 = &Planar444ToRgb8;
  k.rgb8ToPlanar420 = &Rgb8ToPlanar420;
  k.rgb8ToUyvy = &Rgb8ToUyvy;
  k.rgb8To444 = &Rgb8To444;
  k.bytesToScaledWords = &BytesToScaledWords;
  return k;
}

}  // namespace pxkt
