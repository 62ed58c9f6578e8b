// Block walks of the colour converters: a run of pixels is read into three arrays of 16-bit
// values, converted by one colour block kernel call, and written back. Here are the moves between
// storage units and the arrays for each layout shape (interleaved pixels of three or four units,
// planes, pixel pairs sharing chroma), the kernel wrappers, and the walk over a run of pixels.
// The moves only copy values, so every variant of them writes the same bytes.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_blocks.h"
#include "convert/common/fast_kernels.h"
#include "engine/fast_paths.h"
#include "engine/row_bands.h"
#include "layout/units.h"

// Unrolls the loop that follows `n` times where the compiler takes the hint.
#if defined(__clang__)
#define PXKT_UNROLL(n) _Pragma("unroll")
#elif defined(__GNUC__)
#define PXKT_UNROLL_TEXT(n) _Pragma(#n)
#define PXKT_UNROLL(n) PXKT_UNROLL_TEXT(GCC unroll n)
#else
#define PXKT_UNROLL(n)
#endif

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define PXKT_WALK_HAS_AVX2 1
#define PXKT_WALK_AVX2 __attribute__((target("avx2")))
#else
#define PXKT_WALK_HAS_AVX2 0
#define PXKT_WALK_AVX2
#endif

namespace pxkt {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kLittleEndianHost = true;
#else
inline constexpr bool kLittleEndianHost = false;
#endif

// Pixel pairs per block: both pixels of a pair take a slot of each array.
inline constexpr uint64_t kColourBlockPairs = kColourBlock / 2;

// Three component arrays of one block.
struct ColourBlockArrays {
  alignas(32) uint16_t a[kColourBlock];
  alignas(32) uint16_t b[kColourBlock];
  alignas(32) uint16_t c[kColourBlock];
};

// Unit `i` of storage S from `p` on: a byte, or a little-endian word (one load the vectoriser
// understands on a little-endian host).
template <typename S>
PXKT_ALWAYS_INLINE uint16_t GetUnit(const uint8_t* p, uint64_t i) {
  if constexpr (sizeof(S) == 1) {
    return p[i];
  } else if constexpr (kLittleEndianHost) {
    uint16_t v;
    std::memcpy(&v, p + 2 * i, sizeof v);
    return v;
  } else {
    return static_cast<uint16_t>(p[2 * i] | (p[2 * i + 1] << 8));
  }
}

// One value into unit `i` of storage D: a byte takes the value's low eight bits.
template <typename D>
PXKT_ALWAYS_INLINE void PutUnit(uint8_t* p, uint64_t i, uint16_t v) {
  if constexpr (sizeof(D) == 1) {
    p[i] = static_cast<uint8_t>(v);
  } else if constexpr (kLittleEndianHost) {
    std::memcpy(p + 2 * i, &v, sizeof v);
  } else {
    p[2 * i] = static_cast<uint8_t>(v);
    p[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

// Stores the low `Bytes` bytes of `v` at `out` in little-endian order, as one store on a
// little-endian host.
template <uint32_t Bytes>
PXKT_ALWAYS_INLINE void PutLe(uint8_t* out, uint64_t v) {
  if constexpr (kLittleEndianHost) {
    std::memcpy(out, &v, Bytes);
  } else {
    for (uint32_t i = 0; i < Bytes; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
  }
}

// Pixels per inner loop of the moves: a trip count the compiler knows, which it vectorises without
// a remainder loop of its own (wider in the walk's AVX2 copy); the last pixels go one by one.
inline constexpr uint64_t kWalkChunk = 32;

namespace detail {
template <typename S>
PXKT_ALWAYS_INLINE uint64_t GatherThreeUnitPixels(const uint8_t* in, uint64_t n, uint16_t* a,
                                                  uint16_t* b, uint16_t* c);
PXKT_ALWAYS_INLINE void CopyWords(void* out, const void* in, uint64_t n);
}  // namespace detail

// Interleaved pixels of `Units` (3 or 4) units: units 0, 1 and 2 of pixels [0, n) into a, b, c.
template <typename S, uint32_t Units>
PXKT_ALWAYS_INLINE void GatherInterleaved(const uint8_t* __restrict in, uint64_t n,
                                          uint16_t* __restrict a, uint16_t* __restrict b,
                                          uint16_t* __restrict c) {
  static_assert(Units == 3 || Units == 4, "three components, or three and one more");
  uint64_t i = 0;
  // Three units a pixel do not vectorise as a loop: they go by the SSE2 split of SplitPixels.
  if constexpr (Units == 3) i = detail::GatherThreeUnitPixels<S>(in, n, a, b, c);
  for (; i + kWalkChunk <= n; i += kWalkChunk) {
    const uint8_t* const p = in + Units * sizeof(S) * i;
    for (uint64_t j = 0; j < kWalkChunk; ++j) {
      if constexpr (Units == 4 && kLittleEndianHost) {
        // A whole pixel a load, split by shifts: a group with a unit left out does not vectorise.
        using W = std::conditional_t<sizeof(S) == 1, uint32_t, uint64_t>;
        constexpr uint32_t kBits = kUnitBits<S>;
        constexpr W kMask = kUnitAllOnes<S>;
        W w;
        std::memcpy(&w, p + 4 * sizeof(S) * j, sizeof w);
        a[i + j] = static_cast<uint16_t>(w & kMask);
        b[i + j] = static_cast<uint16_t>((w >> kBits) & kMask);
        c[i + j] = static_cast<uint16_t>((w >> (2 * kBits)) & kMask);
      } else {
        a[i + j] = GetUnit<S>(p, Units * j);
        b[i + j] = GetUnit<S>(p, Units * j + 1);
        c[i + j] = GetUnit<S>(p, Units * j + 2);
      }
    }
  }
  for (; i < n; ++i) {
    a[i] = GetUnit<S>(in, Units * i);
    b[i] = GetUnit<S>(in, Units * i + 1);
    c[i] = GetUnit<S>(in, Units * i + 2);
  }
}

// Pixels [0, n) of a, b, c as interleaved pixels of `Units` units; a fourth unit is the storage's
// all-ones alpha.
template <typename D, uint32_t Units>
PXKT_ALWAYS_INLINE void ScatterInterleaved(uint8_t* __restrict out, uint64_t n,
                                           const uint16_t* __restrict a,
                                           const uint16_t* __restrict b,
                                           const uint16_t* __restrict c) {
  static_assert(Units == 3 || Units == 4, "three components, or three and an alpha");
  constexpr uint16_t kAlpha = static_cast<uint16_t>(kUnitAllOnes<D>);
  uint64_t i = 0;
  for (; i + kWalkChunk <= n; i += kWalkChunk) {
    uint8_t* const p = out + Units * sizeof(D) * i;
    for (uint64_t j = 0; j < kWalkChunk; ++j) {
      if constexpr (Units == 4 && kLittleEndianHost) {
        // A whole pixel a store, put together by shifts; a byte takes its value's low bits.
        using W = std::conditional_t<sizeof(D) == 1, uint32_t, uint64_t>;
        constexpr uint32_t kBits = kUnitBits<D>;
        constexpr W kMask = kUnitAllOnes<D>;
        const W w = (W{a[i + j]} & kMask) | ((W{b[i + j]} & kMask) << kBits) |
                    ((W{c[i + j]} & kMask) << (2 * kBits)) | (W{kAlpha} << (3 * kBits));
        std::memcpy(p + 4 * sizeof(D) * j, &w, sizeof w);
      } else {
        PutUnit<D>(p, Units * j, a[i + j]);
        PutUnit<D>(p, Units * j + 1, b[i + j]);
        PutUnit<D>(p, Units * j + 2, c[i + j]);
        if constexpr (Units == 4) PutUnit<D>(p, Units * j + 3, kAlpha);
      }
    }
  }
  for (; i < n; ++i) {
    PutUnit<D>(out, Units * i, a[i]);
    PutUnit<D>(out, Units * i + 1, b[i]);
    PutUnit<D>(out, Units * i + 2, c[i]);
    if constexpr (Units == 4) PutUnit<D>(out, Units * i + 3, kAlpha);
  }
}

// Units [0, n) of one plane into `a`.
template <typename S>
PXKT_ALWAYS_INLINE void GatherPlane(const uint8_t* __restrict in, uint64_t n,
                                    uint16_t* __restrict a) {
  if constexpr (sizeof(S) == 2 && kLittleEndianHost) {
    detail::CopyWords(a, in, n);
    return;
  }
  uint64_t i = 0;
  for (; i + kWalkChunk <= n; i += kWalkChunk) {
    for (uint64_t j = 0; j < kWalkChunk; ++j) a[i + j] = GetUnit<S>(in, i + j);
  }
  for (; i < n; ++i) a[i] = GetUnit<S>(in, i);
}

// a[0, n) into units [0, n) of one plane.
template <typename D>
PXKT_ALWAYS_INLINE void ScatterPlane(uint8_t* __restrict out, uint64_t n,
                                     const uint16_t* __restrict a) {
  if constexpr (sizeof(D) == 2 && kLittleEndianHost) {
    detail::CopyWords(out, a, n);
    return;
  }
  uint64_t i = 0;
  for (; i + kWalkChunk <= n; i += kWalkChunk) {
    for (uint64_t j = 0; j < kWalkChunk; ++j) PutUnit<D>(out, i + j, a[i + j]);
  }
  for (; i < n; ++i) PutUnit<D>(out, i, a[i]);
}

// Pixel pairs sharing chroma, and pixels of three units. Their moves go 16 bytes at a time with
// SSE2 (part of every x86-64 processor) where the compiler targets it; each moves the very values
// its unit loop moves.
namespace detail {
#if defined(__SSE2__)
inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void Store16(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }
inline __m128i LowBytes(__m128i v) { return _mm_and_si128(v, _mm_set1_epi16(0xFF)); }
// The low words of four 32-bit lanes of `a` then of `b`, as eight words.
inline __m128i PackLowWords(__m128i a, __m128i b) {
  const __m128i bias = _mm_set1_epi32(0x8000);
  const __m128i low = _mm_set1_epi32(0xFFFF);
  const __m128i packed = _mm_packs_epi32(_mm_sub_epi32(_mm_and_si128(a, low), bias),
                                         _mm_sub_epi32(_mm_and_si128(b, low), bias));
  return _mm_xor_si128(packed, _mm_set1_epi16(static_cast<short>(0x8000)));
}
// Words Cb0, Y0, Cr0, Y1, ... of four pairs (two in each register) into Y0..Y7 and the pairs' Cb
// and Cr, each twice.
inline void SplitPairWords(__m128i first, __m128i second, uint16_t* y, uint16_t* cb, uint16_t* cr) {
  Store16(y, PackLowWords(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16)));
  const __m128i c = PackLowWords(first, second);  // Cb0, Cr0, Cb1, Cr1, ...
  Store16(cb, _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xA0), 0xA0));
  Store16(cr, _mm_shufflehi_epi16(_mm_shufflelo_epi16(c, 0xF5), 0xF5));
}
// Packed pixels of `Components` units of storage S into registers of one channel each: 96 bytes
// of 3-unit pixels into R, R, G, G, B, B (32 byte pixels or 16 word pixels), 64 bytes of 4-unit
// pixels into R, G, B, A (16 or 8). An interleave of units n and n + N / 2 of an N-unit run moves
// unit n to 2n mod (N - 1), so the passes below (five, four or three) move unit Cp + c to
// (N / C)c + p: the channels apart.
template <typename S, uint32_t Components>
inline void SplitPixels(const uint8_t* in, __m128i v[6]) {
  constexpr int kRegisters = Components == 3 ? 6 : 4;
  constexpr int kHalf = kRegisters / 2;
  constexpr int kUnits = kRegisters * 16 / static_cast<int>(sizeof(S));
  // 2^passes * Components = 1 modulo kUnits - 1.
  constexpr int kPasses = kUnits == 96 ? 5 : kUnits == 48 || kUnits == 64 ? 4 : 3;
  static_assert(((1 << kPasses) * Components) % (kUnits - 1) == 1, "the passes split the units");
  // Unrolled whole, so that the registers stay registers rather than arrays on the stack.
  PXKT_UNROLL(6)
  for (int j = 0; j < kRegisters; ++j) v[j] = Load16(in + 16 * j);
  PXKT_UNROLL(5)
  for (int pass = 0; pass < kPasses; ++pass) {
    __m128i t[6];
    PXKT_UNROLL(3)
    for (int j = 0; j < kHalf; ++j) {
      if constexpr (sizeof(S) == 1) {
        t[2 * j] = _mm_unpacklo_epi8(v[j], v[j + kHalf]);
        t[2 * j + 1] = _mm_unpackhi_epi8(v[j], v[j + kHalf]);
      } else {
        t[2 * j] = _mm_unpacklo_epi16(v[j], v[j + kHalf]);
        t[2 * j + 1] = _mm_unpackhi_epi16(v[j], v[j + kHalf]);
      }
    }
    PXKT_UNROLL(6)
    for (int j = 0; j < kRegisters; ++j) v[j] = t[j];
  }
}
#endif

// The leading pixels of GatherInterleaved<S, 3>, 96 bytes at a time; returns how many it took.
template <typename S>
PXKT_ALWAYS_INLINE uint64_t GatherThreeUnitPixels(const uint8_t* in, uint64_t n, uint16_t* a,
                                                  uint16_t* b, uint16_t* c) {
  uint64_t i = 0;
#if defined(__SSE2__)
  constexpr uint64_t kStep = 32 / sizeof(S);
  uint16_t* const arrays[3] = {a, b, c};
  for (; i + kStep <= n; i += kStep) {
    __m128i v[6];
    SplitPixels<S, 3>(in + 3 * sizeof(S) * i, v);
    PXKT_UNROLL(3)
    for (int k = 0; k < 3; ++k) {
      uint16_t* const out = arrays[k] + i;
      if constexpr (sizeof(S) == 1) {
        const __m128i zero = _mm_setzero_si128();
        Store16(out, _mm_unpacklo_epi8(v[2 * k], zero));
        Store16(out + 8, _mm_unpackhi_epi8(v[2 * k], zero));
        Store16(out + 16, _mm_unpacklo_epi8(v[2 * k + 1], zero));
        Store16(out + 24, _mm_unpackhi_epi8(v[2 * k + 1], zero));
      } else {
        Store16(out, v[2 * k]);
        Store16(out + 8, v[2 * k + 1]);
      }
    }
  }
#else
  static_cast<void>(in), static_cast<void>(n), static_cast<void>(a), static_cast<void>(b),
      static_cast<void>(c);
#endif
  return i;
}

// `n` words from `in` to `out`, 16 bytes a move: the compiler makes a copy this short, of a size
// it only bounds, a string move, slow to start. It takes this loop for such a copy too, but for
// the empty statement that hides each value from it.
PXKT_ALWAYS_INLINE void CopyWords(void* out, const void* in, uint64_t n) {
  uint64_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    __m128i v = Load16(static_cast<const uint16_t*>(in) + i);
#if defined(__GNUC__)
    __asm__("" : "+x"(v));
#endif
    Store16(static_cast<uint16_t*>(out) + i, v);
  }
#endif
  for (; i < n; ++i) {
    std::memcpy(static_cast<uint16_t*>(out) + i, static_cast<const uint16_t*>(in) + i, 2);
  }
}
}  // namespace detail

// Units [0, n) of a chroma plane into a[2i] and a[2i + 1]: a pair's chroma for both its pixels.
template <typename S>
PXKT_ALWAYS_INLINE void GatherPlaneTwice(const uint8_t* in, uint64_t n, uint16_t* a) {
  uint64_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    __m128i v;
    if constexpr (sizeof(S) == 1) {
      v = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + i)),
                            _mm_setzero_si128());
    } else {
      v = detail::Load16(in + 2 * i);
    }
    detail::Store16(a + 2 * i, _mm_unpacklo_epi16(v, v));
    detail::Store16(a + 2 * i + 8, _mm_unpackhi_epi16(v, v));
  }
#endif
  for (; i < n; ++i) {
    const uint16_t v = GetUnit<S>(in, i);
    a[2 * i] = v;
    a[2 * i + 1] = v;
  }
}

// Units 2i and 2i + 1 of one plane = even[i] and odd[i], for i < n: a row's luma.
template <typename D>
PXKT_ALWAYS_INLINE void ScatterPlanePairs(uint8_t* out, uint64_t n, const uint16_t* even,
                                          const uint16_t* odd) {
  uint64_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i va = detail::Load16(even + i), vb = detail::Load16(odd + i);
    if constexpr (sizeof(D) == 1) {
      detail::Store16(out + 2 * i, _mm_packus_epi16(detail::LowBytes(_mm_unpacklo_epi16(va, vb)),
                                                    detail::LowBytes(_mm_unpackhi_epi16(va, vb))));
    } else {
      detail::Store16(out + 4 * i, _mm_unpacklo_epi16(va, vb));
      detail::Store16(out + 4 * i + 16, _mm_unpackhi_epi16(va, vb));
    }
  }
#endif
  for (; i < n; ++i) {
    PutUnit<D>(out, 2 * i, even[i]);
    PutUnit<D>(out, 2 * i + 1, odd[i]);
  }
}

#if defined(__SSE2__)
namespace detail {
// Four groups (8-bit or word units, or the high bytes of words) as words Cb0, Y0, Cr0, Y1, ... in
// two registers.
template <typename S, bool HighBytes>
PXKT_ALWAYS_INLINE void LoadPairGroupWords(const uint8_t* g, __m128i& first, __m128i& second) {
  if constexpr (HighBytes) {
    first = _mm_srli_epi16(Load16(g), 8);
    second = _mm_srli_epi16(Load16(g + 16), 8);
  } else if constexpr (sizeof(S) == 1) {
    const __m128i v = Load16(g);
    first = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    second = _mm_unpackhi_epi8(v, _mm_setzero_si128());
  } else {
    first = Load16(g);
    second = Load16(g + 16);
  }
}
}  // namespace detail
#endif

// `pairs` groups of four units Cb, Y0, Cr, Y1 into y, cb and cr, both pixels of a pair repeating
// its chroma. `HighBytes` reads byte storage as the high bytes of little-endian words, eight
// bytes a group.
template <typename S, bool HighBytes = false>
PXKT_ALWAYS_INLINE void GatherPairGroups(const uint8_t* in, uint64_t pairs, uint16_t* y,
                                         uint16_t* cb, uint16_t* cr) {
  constexpr uint64_t kGroupBytes = HighBytes ? 8 : 4 * sizeof(S);
  uint64_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= pairs; k += 4) {
    __m128i first, second;
    detail::LoadPairGroupWords<S, HighBytes>(in + kGroupBytes * k, first, second);
    detail::SplitPairWords(first, second, y + 2 * k, cb + 2 * k, cr + 2 * k);
  }
#endif
  for (; k < pairs; ++k) {
    const uint8_t* g = in + kGroupBytes * k;
    uint16_t u[4];
    for (uint64_t j = 0; j < 4; ++j) u[j] = HighBytes ? g[2 * j + 1] : GetUnit<S>(g, j);
    y[2 * k] = u[1];
    y[2 * k + 1] = u[3];
    cb[2 * k] = u[0];
    cb[2 * k + 1] = u[0];
    cr[2 * k] = u[2];
    cr[2 * k + 1] = u[2];
  }
}

// The same groups with each pair's chroma once: cb[k] and cr[k] for pair k.
template <typename S, bool HighBytes = false>
PXKT_ALWAYS_INLINE void GatherPairGroupsOnce(const uint8_t* in, uint64_t pairs, uint16_t* y,
                                             uint16_t* cb, uint16_t* cr) {
  constexpr uint64_t kGroupBytes = HighBytes ? 8 : 4 * sizeof(S);
  uint64_t k = 0;
#if defined(__SSE2__)
  const auto load = [](const uint8_t* g, __m128i& first, __m128i& second) {
    detail::LoadPairGroupWords<S, HighBytes>(g, first, second);
  };
  for (; k + 8 <= pairs; k += 8) {
    const uint8_t* g = in + kGroupBytes * k;
    __m128i a0, a1, b0, b1;
    load(g, a0, a1);
    load(g + 4 * kGroupBytes, b0, b1);
    detail::Store16(y + 2 * k,
                    detail::PackLowWords(_mm_srli_epi32(a0, 16), _mm_srli_epi32(a1, 16)));
    detail::Store16(y + 2 * k + 8,
                    detail::PackLowWords(_mm_srli_epi32(b0, 16), _mm_srli_epi32(b1, 16)));
    const __m128i ca = detail::PackLowWords(a0, a1);  // Cb0, Cr0, Cb1, Cr1, ...
    const __m128i cb4 = detail::PackLowWords(b0, b1);
    detail::Store16(cb + k, detail::PackLowWords(ca, cb4));
    detail::Store16(cr + k, detail::PackLowWords(_mm_srli_epi32(ca, 16), _mm_srli_epi32(cb4, 16)));
  }
#endif
  for (; k < pairs; ++k) {
    const uint8_t* g = in + kGroupBytes * k;
    uint16_t u[4];
    for (uint64_t j = 0; j < 4; ++j) u[j] = HighBytes ? g[2 * j + 1] : GetUnit<S>(g, j);
    y[2 * k] = u[1];
    y[2 * k + 1] = u[3];
    cb[k] = u[0];
    cr[k] = u[2];
  }
}

#if PXKT_WALK_HAS_AVX2
namespace detail {
// GatherPairGroupsOnce on byte groups for the AVX2 walk: one byte shuffle takes eight pairs' luma
// to words, another their chroma, which a lane move splits into Cb and Cr.
PXKT_WALK_AVX2 inline void GatherBytePairGroupsOnceAvx2(const uint8_t* in, uint64_t pairs,
                                                        uint16_t* y, uint16_t* cb, uint16_t* cr) {
  const __m256i luma = _mm256_setr_epi8(1, -1, 3, -1, 5, -1, 7, -1, 9, -1, 11, -1, 13, -1, 15, -1,
                                        1, -1, 3, -1, 5, -1, 7, -1, 9, -1, 11, -1, 13, -1, 15, -1);
  const __m256i chroma =
      _mm256_setr_epi8(0, -1, 4, -1, 8, -1, 12, -1, 2, -1, 6, -1, 10, -1, 14, -1, 0, -1, 4, -1, 8,
                       -1, 12, -1, 2, -1, 6, -1, 10, -1, 14, -1);
  uint64_t k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * k));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 2 * k), _mm256_shuffle_epi8(v, luma));
    // Cb of pairs 0-3, Cr of 0-3, Cb of 4-7, Cr of 4-7, put in order Cb, Cb, Cr, Cr.
    const __m256i c = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, chroma), 0xD8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + k), _mm256_castsi256_si128(c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + k), _mm256_extracti128_si256(c, 1));
  }
  GatherPairGroupsOnce<uint8_t>(in + 4 * k, pairs - k, y + 2 * k, cb + k, cr + k);
}

// The same on word groups: the luma is the high word of each 32-bit lane, the chroma the low one;
// the packs interleave the lanes of two registers, which the lane moves put back in order.
PXKT_WALK_AVX2 inline void GatherWordPairGroupsOnceAvx2(const uint8_t* in, uint64_t pairs,
                                                        uint16_t* y, uint16_t* cb, uint16_t* cr) {
  const __m256i lowWord = _mm256_set1_epi32(0xFFFF);
  // Per 128-bit lane: Cb, Cr, Cb, Cr of two pairs, then of two more, to Cb Cb | Cb Cb | Cr Cr |
  // Cr Cr as 32-bit units.
  const __m256i split = _mm256_setr_epi8(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15, 0, 1,
                                         4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15);
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  uint64_t k = 0;
  for (; k + 8 <= pairs; k += 8) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8 * k));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 8 * k + 32));
    const __m256i luma = _mm256_packus_epi32(_mm256_srli_epi32(a, 16), _mm256_srli_epi32(b, 16));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(y + 2 * k),
                        _mm256_permute4x64_epi64(luma, 0xD8));
    const __m256i chroma =
        _mm256_packus_epi32(_mm256_and_si256(a, lowWord), _mm256_and_si256(b, lowWord));
    const __m256i c = _mm256_permutevar8x32_epi32(_mm256_shuffle_epi8(chroma, split), order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cb + k), _mm256_castsi256_si128(c));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cr + k), _mm256_extracti128_si256(c, 1));
  }
  GatherPairGroupsOnce<uint16_t>(in + 8 * k, pairs - k, y + 2 * k, cb + k, cr + k);
}
}  // namespace detail
#endif

#if PXKT_WALK_HAS_AVX2
namespace detail {
// The byte shuffles of GatherHighBytesOfWordTriplesAvx2: mask[k][r] takes unit k's high bytes
// in register r of three (48 bytes, eight pixels) to the low bytes of its pixels' word lanes.
struct HighByteTripleMasks {
  int8_t mask[3][3][16];
};
constexpr HighByteTripleMasks MakeHighByteTripleMasks() {
  HighByteTripleMasks t{};
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 3; ++r) {
      for (int q = 0; q < 16; ++q) {
        const int at = 6 * (q / 2) + 2 * k + 1 - 16 * r;
        t.mask[k][r][q] = static_cast<int8_t>(q % 2 == 0 && at >= 0 && at < 16 ? at : -1);
      }
    }
  }
  return t;
}
inline constexpr HighByteTripleMasks kHighByteTriples = MakeHighByteTripleMasks();

// Pixels of three little-endian words read by their high bytes (byte 2k + 1 of a 6-byte pixel
// into array k), eight pixels by three byte shuffles an array; returns how many it took.
PXKT_WALK_AVX2 inline uint64_t GatherHighBytesOfWordTriplesAvx2(const uint8_t* in, uint64_t n,
                                                                uint16_t* a, uint16_t* b,
                                                                uint16_t* c) {
  __m128i masks[3][3];
  for (int k = 0; k < 3; ++k) {
    for (int r = 0; r < 3; ++r)
      masks[k][r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(kHighByteTriples.mask[k][r]));
  }
  uint16_t* const arrays[3] = {a, b, c};
  uint64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    __m128i v[3];
    for (int r = 0; r < 3; ++r)
      v[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 6 * i + 16 * r));
    for (int k = 0; k < 3; ++k) {
      __m128i w = _mm_setzero_si128();
      for (int r = 0; r < 3; ++r) w = _mm_or_si128(w, _mm_shuffle_epi8(v[r], masks[k][r]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(arrays[k] + i), w);
    }
  }
  return i;
}
}  // namespace detail
#endif

// The even and the odd pixels of `pairs` pairs of interleaved `Units`-unit pixels into two sets
// of arrays.
template <typename S, uint32_t Units>
PXKT_ALWAYS_INLINE void GatherInterleavedPairs(const uint8_t* in, uint64_t pairs,
                                               ColourBlockArrays& even, ColourBlockArrays& odd) {
  uint64_t k = 0;
#if defined(__SSE2__)
  constexpr int kPerChannel = Units == 3 ? 2 : 1;
  constexpr uint64_t kStep = 8 * kPerChannel / sizeof(S);
  uint16_t* const evens[3] = {even.a, even.b, even.c};
  uint16_t* const odds[3] = {odd.a, odd.b, odd.c};
  for (; k + kStep <= pairs; k += kStep) {
    __m128i v[6];
    detail::SplitPixels<S, Units>(in + 2 * Units * sizeof(S) * k, v);
    PXKT_UNROLL(3)
    for (int c = 0; c < 3; ++c) {
      if constexpr (sizeof(S) == 1) {
        // A channel's bytes as words: the even pixel's in the low byte, the odd one's above.
        for (int r = 0; r < kPerChannel; ++r) {
          const __m128i units = v[kPerChannel * c + r];
          detail::Store16(evens[c] + k + 8 * r, detail::LowBytes(units));
          detail::Store16(odds[c] + k + 8 * r, _mm_srli_epi16(units, 8));
        }
      } else if constexpr (kPerChannel == 2) {
        const __m128i first = v[2 * c], second = v[2 * c + 1];
        detail::Store16(evens[c] + k, detail::PackLowWords(first, second));
        detail::Store16(odds[c] + k, detail::PackLowWords(_mm_srli_epi32(first, 16),
                                                          _mm_srli_epi32(second, 16)));
      } else {
        // Four pairs' words: the even ones low in each 32-bit lane, the odd ones high.
        const __m128i units = v[c];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(evens[c] + k),
                         detail::PackLowWords(units, units));
        _mm_storel_epi64(
            reinterpret_cast<__m128i*>(odds[c] + k),
            detail::PackLowWords(_mm_srli_epi32(units, 16), _mm_srli_epi32(units, 16)));
      }
    }
  }
#endif
  for (; k < pairs; ++k) {
    const uint64_t u = 2 * Units * k;
    even.a[k] = GetUnit<S>(in, u);
    even.b[k] = GetUnit<S>(in, u + 1);
    even.c[k] = GetUnit<S>(in, u + 2);
    odd.a[k] = GetUnit<S>(in, u + Units);
    odd.b[k] = GetUnit<S>(in, u + Units + 1);
    odd.c[k] = GetUnit<S>(in, u + Units + 2);
  }
}

// A kernel with its form: null where the fast paths are off or the matrix is not defined for
// the frame (the converter then keeps its plain code, the reference).
template <typename Row, typename Form>
struct BlockKernel {
  Row row;
  Form form;

  BlockKernel(Row r, const Form& f) : row(f.valid() ? r : nullptr), form(f) {}

  explicit operator bool() const { return row != nullptr; }

  // Converts the first `n` values of `in` into `out`.
  void operator()(const ColourBlockArrays& in, ColourBlockArrays& out, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, out.a, out.b, out.c, n);
  }
};

// Y, Cb, Cr to R, G, B.
struct YCbCrToRgbBlocks : BlockKernel<YCbCrToRgbBlockRow, YCbCrToRgbBlockForm> {
  using BlockKernel::BlockKernel;
  YCbCrToRgbBlocks(uint32_t colorimetry, int workingBits, int toBits, bool fullRange)
      : BlockKernel(ActiveFastKernels().YCbCrToRgbBlock,
                    YCbCrToRgbBlockForm(colorimetry, workingBits, toBits, fullRange)) {}
};

// The pair kernel: its sources give a run's luma a pixel and its chroma a pair, so the walks
// call its row themselves.
struct YCbCrPairsToRgbBlocks : BlockKernel<YCbCrPairsToRgbBlockRow, YCbCrToRgbBlockForm> {
  using BlockKernel::BlockKernel;
  YCbCrPairsToRgbBlocks(uint32_t colorimetry, int workingBits, int toBits, bool fullRange)
      : BlockKernel(ActiveFastKernels().YCbCrPairsToRgbBlock,
                    YCbCrToRgbBlockForm(colorimetry, workingBits, toBits, fullRange)) {}
};

// R, G, B to Y, Cb, Cr.
struct RgbToYCbCrBlocks : BlockKernel<RgbToYCbCrBlockRow, RgbToYCbCrBlockForm> {
  using BlockKernel::BlockKernel;
  RgbToYCbCrBlocks(uint32_t colorimetry, int fromBits, int toBits, bool fullRange)
      : BlockKernel(ActiveFastKernels().RgbToYCbCrBlock,
                    RgbToYCbCrBlockForm(colorimetry, fromBits, toBits, fullRange)) {}

  // Their luma alone, into `luma`.
  void Luma(const ColourBlockArrays& in, uint16_t* luma, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, luma, nullptr, nullptr, n);
  }
};

// Sources of RunColourBlocks: Gather(first, n, a, b, c) reads pixels [first, first + n) into the
// three arrays. Pixels of `Units` interleaved units; pixel `origin` is the one at `data`.
template <typename S, uint32_t Units>
struct InterleavedSource {
  const uint8_t* data;
  uint64_t origin = 0;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* a, uint16_t* b,
                                 uint16_t* c) const {
    GatherInterleaved<S, Units>(data + Units * sizeof(S) * (first - origin), n, a, b, c);
  }
};

// Three planes of `plane` units each.
template <typename S>
struct PlanarSource {
  const uint8_t* data;
  uint64_t plane;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* a, uint16_t* b,
                                 uint16_t* c) const {
    GatherPlane<S>(data + sizeof(S) * first, n, a);
    GatherPlane<S>(data + sizeof(S) * (plane + first), n, b);
    GatherPlane<S>(data + sizeof(S) * (2 * plane + first), n, c);
  }
};

// Pixel pairs in groups of four units Cb, Y0, Cr, Y1 (`HighBytes`: four words read by their high
// bytes); runs start on a pair and hold whole pairs.
template <typename S, bool HighBytes = false>
struct PairGroupSource {
  const uint8_t* data;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* y, uint16_t* cb,
                                 uint16_t* cr) const {
    constexpr uint64_t kGroupBytes = HighBytes ? 8 : 4 * sizeof(S);
    GatherPairGroups<S, HighBytes>(data + kGroupBytes * (first / 2), n / 2, y, cb, cr);
  }
};

// Sources of YCbCrPairsToRgbBlocks, whose runs start on a pair and hold whole pairs: the luma of
// each pixel, the chroma once a pair. Three planes: the luma at `luma`, and a Cb and a Cr unit a
// pair at `cb` and `cr` (planar 4:2:2, or one row of planar 4:2:0 with its chroma rows).
template <typename S>
struct PlanarPairSource {
  const uint8_t* luma;
  const uint8_t* cb;
  const uint8_t* cr;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* y, uint16_t* b,
                                 uint16_t* r) const {
    GatherPlane<S>(luma + sizeof(S) * first, n, y);
    GatherPlane<S>(cb + sizeof(S) * (first / 2), n / 2, b);
    GatherPlane<S>(cr + sizeof(S) * (first / 2), n / 2, r);
  }
};

// Groups of four units Cb, Y0, Cr, Y1 (`HighBytes`: four words read by their high bytes).
template <typename S, bool HighBytes = false>
struct PairGroupChromaSource {
  const uint8_t* data;
  PXKT_ALWAYS_INLINE void Gather(uint64_t first, uint64_t n, uint16_t* y, uint16_t* cb,
                                 uint16_t* cr) const {
    constexpr uint64_t kGroupBytes = HighBytes ? 8 : 4 * sizeof(S);
    GatherPairGroupsOnce<S, HighBytes>(data + kGroupBytes * (first / 2), n / 2, y, cb, cr);
  }
#if PXKT_WALK_HAS_AVX2
  // The same in the AVX2 walk: byte and word groups by shuffles.
  PXKT_WALK_AVX2 void GatherWide(uint64_t first, uint64_t n, uint16_t* y, uint16_t* cb,
                                 uint16_t* cr) const {
    if constexpr (sizeof(S) == 1 && !HighBytes) {
      detail::GatherBytePairGroupsOnceAvx2(data + 4 * (first / 2), n / 2, y, cb, cr);
    } else if constexpr (sizeof(S) == 2 && !HighBytes && kLittleEndianHost) {
      detail::GatherWordPairGroupsOnceAvx2(data + 8 * (first / 2), n / 2, y, cb, cr);
    } else {
      Gather(first, n, y, cb, cr);
    }
  }
#endif
};

// Destinations: Scatter(first, n, x, y, z) writes the converted pixels [first, first + n).
template <typename D, uint32_t Units>
struct InterleavedDestination {
  uint8_t* data;
  PXKT_ALWAYS_INLINE void Scatter(uint64_t first, uint64_t n, const uint16_t* x, const uint16_t* y,
                                  const uint16_t* z) const {
    ScatterInterleaved<D, Units>(data + Units * sizeof(D) * first, n, x, y, z);
  }
};

template <typename D>
struct PlanarDestination {
  uint8_t* data;
  uint64_t plane;
  PXKT_ALWAYS_INLINE void Scatter(uint64_t first, uint64_t n, const uint16_t* x, const uint16_t* y,
                                  const uint16_t* z) const {
    ScatterPlane<D>(data + sizeof(D) * first, n, x);
    ScatterPlane<D>(data + sizeof(D) * (plane + first), n, y);
    ScatterPlane<D>(data + sizeof(D) * (2 * plane + first), n, z);
  }
};

// The luma alone, into one plane.
template <typename D>
struct LumaDestination {
  uint8_t* data;
  PXKT_ALWAYS_INLINE void Scatter(uint64_t first, uint64_t n, const uint16_t* x, const uint16_t*,
                                  const uint16_t*) const {
    ScatterPlane<D>(data + sizeof(D) * first, n, x);
  }
};

namespace detail {

// One run through the kernel of `blocks`: pixel arrays, or for the pair kernel chroma a pair.
template <typename Blocks>
PXKT_ALWAYS_INLINE void ConvertRun(const Blocks& blocks, const uint16_t* a, const uint16_t* b,
                                   const uint16_t* c, uint16_t* x, uint16_t* y, uint16_t* z,
                                   uint64_t n) {
  if constexpr (std::is_same_v<Blocks, YCbCrPairsToRgbBlocks>) {
    ConvertColourPairBlock(blocks.row, blocks.form, a, b, c, x, y, z, n);
  } else {
    ConvertColourBlock(blocks.row, blocks.form, a, b, c, x, y, z, n);
  }
}

// True for a source with moves of its own for the AVX2 walk.
template <typename Source, typename = void>
struct HasWideGather : std::false_type {};
template <typename Source>
struct HasWideGather<Source, std::void_t<decltype(&Source::GatherWide)>> : std::true_type {};

template <bool Wide, typename Blocks, typename Source, typename Destination>
PXKT_ALWAYS_INLINE void ColourBlocks(const Blocks& blocks, uint64_t first, uint64_t count,
                                     const Source& source, const Destination& destination,
                                     bool chroma) {
  ColourBlockArrays in, out;
  uint16_t* const second = chroma ? out.b : nullptr;
  uint16_t* const third = chroma ? out.c : nullptr;
  for (uint64_t done = 0; done < count;) {
    const uint64_t n = count - done < kColourBlock ? count - done : kColourBlock;
    if constexpr (Wide && HasWideGather<Source>::value) {
      source.GatherWide(first + done, n, in.a, in.b, in.c);
    } else {
      source.Gather(first + done, n, in.a, in.b, in.c);
    }
    ConvertRun(blocks, in.a, in.b, in.c, out.a, second, third, n);
    destination.Scatter(first + done, n, out.a, second, third);
    done += n;
  }
}

template <typename Blocks, typename Source, typename Destination>
void ColourBlocksBaseline(const Blocks& blocks, uint64_t first, uint64_t count,
                          const Source& source, const Destination& destination, bool chroma) {
  ColourBlocks<false>(blocks, first, count, source, destination, chroma);
}

// The same walk compiled for AVX2, so that its moves vectorise wider.
template <typename Blocks, typename Source, typename Destination>
PXKT_WALK_AVX2 void ColourBlocksAvx2(const Blocks& blocks, uint64_t first, uint64_t count,
                                     const Source& source, const Destination& destination,
                                     bool chroma) {
  ColourBlocks<true>(blocks, first, count, source, destination, chroma);
}

// True when the walk runs beside a faster row than the C one on a processor with AVX2: the C
// rows alone (a processor without the faster rows, or set for testing) take the baseline walk.
template <typename Blocks>
bool WideWalk(const Blocks& blocks) {
#if PXKT_WALK_HAS_AVX2
  static const FastKernels c = CFastKernels();
  if constexpr (std::is_same_v<Blocks, YCbCrToRgbBlocks>) {
    return CpuHasAvx2() && blocks.row != c.YCbCrToRgbBlock;
  } else if constexpr (std::is_same_v<Blocks, YCbCrPairsToRgbBlocks>) {
    return CpuHasAvx2() && blocks.row != c.YCbCrPairsToRgbBlock;
  } else {
    return CpuHasAvx2() && blocks.row != c.RgbToYCbCrBlock;
  }
#else
  static_cast<void>(blocks);
  return false;
#endif
}

}  // namespace detail

// Pixels [first, first + count) in runs of kColourBlock: the source reads a run into the arrays,
// the kernel converts it, the destination writes it. With `chroma` false an RGB source gives its
// luma alone and the destination's second and third arrays are null.
template <typename Blocks, typename Source, typename Destination>
void RunColourBlocks(const Blocks& blocks, uint64_t first, uint64_t count, const Source& source,
                     const Destination& destination, bool chroma = true) {
  if (detail::WideWalk(blocks)) {
    detail::ColourBlocksAvx2(blocks, first, count, source, destination, chroma);
  } else {
    detail::ColourBlocksBaseline(blocks, first, count, source, destination, chroma);
  }
}

}  // namespace pxkt
