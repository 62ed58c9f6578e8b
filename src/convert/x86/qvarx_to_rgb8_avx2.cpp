// AVX2 rows: "QVARX" 4:2:2, 4:2:0 and 4:4:4 capture frames to 8-bit RGB through the fixed-point
// lanes.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

// 16 pairs of 4-byte groups a block: the row's luma groups and the same groups of the Cb and Cr
// rows.
PXKT_AVX2 uint64_t QVARX420ToRGB8Row_Avx2(const uint8_t* luma, const uint8_t* cb, const uint8_t* cr,
                                          uint8_t* out, uint64_t pairs,
                                          const FixedPointLanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunFixedBlocks<QVARX420Loop>(lanes, out, 96 * blocks, luma, cb, cr, blocks);
  return blocks * 16;
}

template <bool Exceptions, bool Stream>
struct QVARX444Loop {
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
PXKT_AVX2 uint64_t QVARX444ToRGB8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pixels,
                                          const FixedPointLanes& lanes) {
  const uint64_t blocks = pixels / 32;
  RunFixedBlocks<QVARX444Loop>(lanes, out, 96 * blocks, in, blocks);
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
PXKT_AVX2 uint64_t QVARX444WordsToRGB8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pixels,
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
PXKT_AVX2 uint64_t QVARX420WordsToRGB8Row_Avx2(const uint8_t* luma, const uint8_t* cb,
                                               const uint8_t* cr, uint8_t* out, uint64_t pairs,
                                               const FixedPointLanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunFixedBlocks<Words420Loop>(lanes, out, 96 * blocks, luma, cb, cr, blocks);
  return blocks * 16;
}

// 16 pairs of 8-byte groups a block; the high bytes of the words are the 8-bit samples.
PXKT_AVX2 uint64_t QVARX422ToRGB8Row_Avx2(const uint8_t* in, uint8_t* out, uint64_t pairs,
                                          const FixedPointLanes& lanes) {
  const uint64_t blocks = pairs / 16;
  RunFixedBlocks<QVARX422Loop>(lanes, out, 96 * blocks, in, blocks);
  return blocks * 16;
}

}  // namespace

void AddQVARXToRGB8Rows(FastKernels& k) {
  k.QVARX422ToRGB8 = &QVARX422ToRGB8Row_Avx2;
  k.QVARX420ToRGB8 = &QVARX420ToRGB8Row_Avx2;
  k.QVARX444ToRGB8 = &QVARX444ToRGB8Row_Avx2;
  k.QVARX444WordsToRGB8 = &QVARX444WordsToRGB8Row_Avx2;
  k.QVARX420WordsToRGB8 = &QVARX420WordsToRGB8Row_Avx2;
}

}  // namespace avx2
}  // namespace pxkt
