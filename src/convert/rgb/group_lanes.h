// The 4-byte device groups widened to three 16-bit words each, four groups to a vector.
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

}  // namespace pxkt
