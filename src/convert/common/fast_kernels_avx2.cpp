// AVX2 kernels, compiled for that instruction set function by function so the rest of the
// library stays baseline x86-64; they run only after the processor check in fast_kernels.cpp.
#include <immintrin.h>

#include <cstdint>

#include "convert/common/fast_kernels.h"

#define PXKT_AVX2 __attribute__((target("avx2")))
#define PXKT_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace pxkt {

namespace {

constexpr uint8_t kZero = 0x80;

// A pshufb control for both 128-bit lanes: `pick(i)` is the source byte of byte i of a lane, or
// kZero.
struct ByteMask {
  alignas(32) uint8_t bytes[32];
};

template <typename Pick>
constexpr ByteMask MakeByteMask(Pick pick) {
  ByteMask m{};
  for (int i = 0; i < 32; ++i) m.bytes[i] = static_cast<uint8_t>(pick(i % 16));
  return m;
}

PXKT_AVX2_INLINE __m256i Load(const ByteMask& m) {
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(m.bytes));
}

// pshufb masks that interleave planar R, G, B bytes into 48 bytes of packed RGB per 128-bit lane:
// mask[chunk][component] picks, for each byte of output chunk 0..2, the byte of that component's
// register that holds the pixel, or zero. `Position` maps pixel 0..15 of a lane to its byte.
struct RgbMasks {
  alignas(32) uint8_t mask[3][3][32];
};

template <typename Position>
constexpr RgbMasks MakeRgbMasks(Position position) {
  RgbMasks m{};
  for (int chunk = 0; chunk < 3; ++chunk) {
    for (int component = 0; component < 3; ++component) {
      for (int i = 0; i < 32; ++i) {
        const int o = 16 * chunk + i % 16;
        m.mask[chunk][component][i] =
            o % 3 == component ? static_cast<uint8_t>(position(o / 3)) : uint8_t{0x80};
      }
    }
  }
  return m;
}

// The 16-bit lanes of a block of 16 pairs: word 2j of each 128-bit lane comes from 32-bit lane j
// of the first register of pairs, word 2j + 1 from the second. `word` gives the word of each of
// the lane's eight pairs; its even pixel is byte `word` of a packed result, its odd pixel byte
// 8 + `word`.
struct PairOrder {
  int word[8];
  constexpr int operator()(int pixel) const { return (pixel & 1 ? 8 : 0) + word[pixel / 2]; }
};

// "QVARX" 4:2:2 groups: the registers hold pairs 0, 1, 4, 5 and 2, 3, 6, 7 of each lane.
constexpr RgbMasks kQvarx422Masks = MakeRgbMasks(PairOrder{{0, 2, 1, 3, 4, 6, 5, 7}});

// One 16-byte chunk of packed RGB per lane from the planar bytes.
PXKT_AVX2_INLINE __m256i RgbChunk(__m256i r, __m256i g, __m256i b, const uint8_t (*mask)[32]) {
  const __m256i* m = reinterpret_cast<const __m256i*>(mask);
  return _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(r, _mm256_load_si256(m)),
                                         _mm256_shuffle_epi8(g, _mm256_load_si256(m + 1))),
                         _mm256_shuffle_epi8(b, _mm256_load_si256(m + 2)));
}

// Writes 32 pixels: lane 0 of r, g, b holds pixels 0..15, lane 1 pixels 16..31.
PXKT_AVX2_INLINE void StoreRgb32(uint8_t* out, __m256i r, __m256i g, __m256i b, const RgbMasks& m) {
  const __m256i v0 = RgbChunk(r, g, b, m.mask[0]);
  const __m256i v1 = RgbChunk(r, g, b, m.mask[1]);
  const __m256i v2 = RgbChunk(r, g, b, m.mask[2]);
  __m256i* o = reinterpret_cast<__m256i*>(out);
  _mm256_storeu_si256(o, _mm256_permute2x128_si256(v0, v1, 0x20));
  _mm256_storeu_si256(o + 1, _mm256_permute2x128_si256(v2, v0, 0x30));
  _mm256_storeu_si256(o + 2, _mm256_permute2x128_si256(v1, v2, 0x31));
}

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

// FixedPointLaneOffsets for eight chroma pairs. Each 32-bit lane of `d` holds one pair as bytes
// Cb, Y0, Cr, Y1; `rb` receives the B offset in its low word and the R offset in its high word,
// `g` the G offset.
PXKT_AVX2_INLINE void FixedOffsets(const Lanes& k, __m256i d, __m256i& rb, __m256i& g) {
  const __m256i centred =
      _mm256_sub_epi16(_mm256_and_si256(d, _mm256_set1_epi32(0x00FF00FF)), _mm256_set1_epi16(128));
  rb = _mm256_add_epi16(centred, _mm256_mulhrs_epi16(centred, k.slopes));
  rb = _mm256_sub_epi16(rb, _mm256_cmpeq_epi16(centred, k.exceptions));
  const __m256i high = _mm256_slli_epi32(_mm256_madd_epi16(centred, k.gHigh), 8);
  const __m256i sum =
      _mm256_add_epi32(_mm256_add_epi32(high, _mm256_madd_epi16(centred, k.gLow)), k.gBias);
  g = _mm256_srai_epi32(sum, kGreenShift);
}

// Word 2j of each lane from the low word of 32-bit lane j of `a`, word 2j + 1 from that of `b`.
PXKT_AVX2_INLINE __m256i InterleaveLow(__m256i a, __m256i b) {
  return _mm256_blend_epi16(a, _mm256_slli_epi32(b, 16), 0xAA);
}

// The same from the high words.
PXKT_AVX2_INLINE __m256i InterleaveHigh(__m256i a, __m256i b) {
  return _mm256_blend_epi16(_mm256_srli_epi32(a, 16), b, 0xAA);
}

// Luma byte `at` (1: Y0, 3: Y1) of 32-bit lane j into word 2j (first register) or 2j + 1.
constexpr ByteMask LumaWords(int at, int slot) {
  return MakeByteMask([at, slot](int i) { return i % 4 == 2 * slot ? 4 * (i / 4) + at : kZero; });
}
constexpr ByteMask kEvenLumaFirst = LumaWords(1, 0);
constexpr ByteMask kEvenLumaSecond = LumaWords(1, 1);
constexpr ByteMask kOddLumaFirst = LumaWords(3, 0);
constexpr ByteMask kOddLumaSecond = LumaWords(3, 1);

// 16 pairs as two registers of Cb, Y0, Cr, Y1 bytes per 32-bit lane, lane 0 of both together
// holding pairs 0..7 and lane 1 pairs 8..15. Luma plus offset in 16 bits, then the unsigned
// saturating pack, is the clamp to 0..255.
PXKT_AVX2_INLINE void FixedPairsToRgb(const Lanes& k, __m256i a, __m256i c, uint8_t* out,
                                      const RgbMasks& masks) {
  __m256i rbA, gA, rbC, gC;
  FixedOffsets(k, a, rbA, gA);
  FixedOffsets(k, c, rbC, gC);
  const __m256i r = InterleaveHigh(rbA, rbC);
  const __m256i g = InterleaveLow(gA, gC);
  const __m256i b = InterleaveLow(rbA, rbC);
  const __m256i y0 = _mm256_or_si256(_mm256_shuffle_epi8(a, Load(kEvenLumaFirst)),
                                     _mm256_shuffle_epi8(c, Load(kEvenLumaSecond)));
  const __m256i y1 = _mm256_or_si256(_mm256_shuffle_epi8(a, Load(kOddLumaFirst)),
                                     _mm256_shuffle_epi8(c, Load(kOddLumaSecond)));
  StoreRgb32(out, _mm256_packus_epi16(_mm256_add_epi16(y0, r), _mm256_add_epi16(y1, r)),
             _mm256_packus_epi16(_mm256_add_epi16(y0, g), _mm256_add_epi16(y1, g)),
             _mm256_packus_epi16(_mm256_add_epi16(y0, b), _mm256_add_epi16(y1, b)), masks);
}

// The high bytes of a lane's two 8-byte groups into its bytes 0..7 or 8..15.
constexpr ByteMask HighBytes(int half) {
  return MakeByteMask([half](int i) { return i / 8 == half ? 2 * (i % 8) + 1 : kZero; });
}
constexpr ByteMask kHighBytesLow = HighBytes(0);
constexpr ByteMask kHighBytesHigh = HighBytes(1);

// Cb, Y0, Cr, Y1 of two registers of four 8-byte groups.
PXKT_AVX2_INLINE __m256i Qvarx422Samples(const __m256i* p) {
  return _mm256_or_si256(_mm256_shuffle_epi8(_mm256_loadu_si256(p), Load(kHighBytesLow)),
                         _mm256_shuffle_epi8(_mm256_loadu_si256(p + 1), Load(kHighBytesHigh)));
}

// 16 pairs of 8-byte groups: the high bytes of the words are the 8-bit samples.
PXKT_AVX2 uint64_t Qvarx422ToRgb8(const uint8_t* in, uint8_t* out, uint64_t pairs,
                                  const FixedPointLanes& lanes) {
  const Lanes k = LoadLanes(lanes);
  const uint64_t blocks = pairs / 16;
  const __m256i* p = reinterpret_cast<const __m256i*>(in);
  for (uint64_t i = 0; i < blocks; ++i, p += 4, out += 96) {
    const __m256i low = Qvarx422Samples(p);
    const __m256i high = Qvarx422Samples(p + 2);
    FixedPairsToRgb(k, _mm256_permute2x128_si256(low, high, 0x20),
                    _mm256_permute2x128_si256(low, high, 0x31), out, kQvarx422Masks);
  }
  return blocks * 16;
}

}  // namespace

FastKernels Avx2FastKernels() {
  FastKernels k;
  k.qvarx422ToRgb8 = &Qvarx422ToRgb8;
  return k;
}

}  // namespace pxkt
