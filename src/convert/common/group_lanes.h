// The 4-byte device groups widened to three 16-bit words or narrowed to three bytes each, four
// groups to a vector.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pxkt {

// Groups from the first on through SSE2 lanes, four at a time: `lanes(v, lo, hi)` gives, for each
// 32-bit group, words 0 and 1 in `lo` and word 2 in `hi`; each group is stored as 8 bytes whose
// last two the next group overwrites, so the walk stops while a full store still fits. Returns
// where it stopped.
template <typename Lanes>
inline uint64_t ExpandGroupLanes(const uint8_t* in, uint8_t* out, uint64_t groups, Lanes lanes) {
  uint64_t k = 0;
#if defined(__SSE2__)
  for (; k + 5 <= groups; k += 4) {
    __m128i lo, hi;
    lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k)), lo, hi);
    const __m128i first = _mm_unpacklo_epi32(lo, hi), second = _mm_unpackhi_epi32(lo, hi);
    uint8_t* q = out + 6 * k;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q), first);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 6), _mm_srli_si128(first, 8));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 12), second);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(q + 18), _mm_srli_si128(second, 8));
  }
#else
  (void)in;
  (void)out;
  (void)groups;
  (void)lanes;
#endif
  return k;
}

#if defined(__SSE2__)
// The low three bytes of each 32-bit lane of `v` as 12 bytes at `out`, in two 8-byte stores: the
// last two bytes written belong to whatever follows, which must be in the buffer.
inline void StoreThreeByteLanes(__m128i v, uint8_t* out) {
  // The first lane's three bytes of each 64-bit half, then the second's beside them.
  const __m128i first = _mm_set_epi32(0, 0xFFFFFF, 0, 0xFFFFFF);
  const __m128i second =
      _mm_set_epi32(0xFFFF, static_cast<int>(0xFF000000u), 0xFFFF, static_cast<int>(0xFF000000u));
  const __m128i packed =
      _mm_or_si128(_mm_and_si128(v, first), _mm_and_si128(_mm_srli_epi64(v, 8), second));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), packed);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 6), _mm_srli_si128(packed, 8));
}
#endif

// The same to three bytes a group: `lanes(v)` gives, for each 32-bit group, its bytes in the low
// 24 bits of the lane (the top byte is dropped). The walk stops while a group follows the last
// one it writes, which takes the two bytes StoreThreeByteLanes writes past it. Returns where it
// stopped.
template <typename Lanes>
inline uint64_t NarrowGroupLanes(const uint8_t* in, uint8_t* out, uint64_t groups, Lanes lanes) {
  uint64_t k = 0;
#if defined(__SSE2__)
  for (; k + 5 <= groups; k += 4) {
    StoreThreeByteLanes(lanes(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k))),
                        out + 3 * k);
  }
#else
  (void)in;
  (void)out;
  (void)groups;
  (void)lanes;
#endif
  return k;
}

#if defined(__SSE2__)
// A right shift of bytes 0..2 of each 32-bit lane by 0..7 bits, as a count and the mask of the
// bits that stay in their byte.
struct GroupByteShift {
  __m128i count, keep;
  explicit GroupByteShift(uint32_t shift)
      : count(_mm_cvtsi32_si128(static_cast<int>(shift))),
        keep(_mm_set1_epi32(static_cast<int>(0x010101u * (0xFFu >> shift)))) {}
};

// The three components of four groups, each shifted left by `count`: DecodeGroup10's 10-bit
// values, or with `Bytes` the group's bytes 0..2.
template <bool Bytes>
inline void GroupComponentLanes(__m128i v, __m128i count, __m128i c[3]) {
  if constexpr (Bytes) {
    const __m128i byte = _mm_set1_epi32(0xFF);
    c[0] = _mm_and_si128(v, byte);
    c[1] = _mm_and_si128(_mm_srli_epi32(v, 8), byte);
    c[2] = _mm_and_si128(_mm_srli_epi32(v, 16), byte);
  } else {
    const __m128i top = _mm_set1_epi32(0x3FC), low = _mm_set1_epi32(3);
    c[0] = _mm_or_si128(_mm_and_si128(_mm_slli_epi32(v, 2), top),
                        _mm_and_si128(_mm_srli_epi32(v, 24), low));
    c[1] = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 6), top),
                        _mm_and_si128(_mm_srli_epi32(v, 26), low));
    c[2] = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 14), top),
                        _mm_and_si128(_mm_srli_epi32(v, 28), low));
  }
  for (int k = 0; k < 3; ++k) c[k] = _mm_sll_epi32(c[k], count);
}

template <int From, int To>
inline __m128i MoveGroupByte(__m128i v) {
  const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 8 * From), _mm_set1_epi32(0xFF));
  if constexpr (To == 0) {
    return b;
  } else {
    return _mm_slli_epi32(b, 8 * To);
  }
}

// Bytes A, B and C of each 32-bit lane of `v` as its bytes 0, 1 and 2, each shifted right.
template <int A, int B, int C>
inline __m128i PickGroupBytes(__m128i v, const GroupByteShift& shift) {
  const __m128i picked = _mm_or_si128(_mm_or_si128(MoveGroupByte<A, 0>(v), MoveGroupByte<B, 1>(v)),
                                      MoveGroupByte<C, 2>(v));
  return _mm_and_si128(_mm_srl_epi32(picked, shift.count), shift.keep);
}
#endif

}  // namespace pxkt
