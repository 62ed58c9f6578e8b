// Units of three bytes or three little-endian 16-bit words (RGB or YCbCr pixels, 4:2:0 groups)
// taken apart in SSE2 lanes.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pxkt {

#if defined(__SSE2__)
// The first four 3-byte units of `v`, one a 32-bit lane in its low three bytes; the top byte of
// each lane is the next unit's first.
inline __m128i SpreadByteTriples(__m128i v) {
  const __m128i p01 = _mm_unpacklo_epi32(v, _mm_srli_si128(v, 3));
  const __m128i p23 = _mm_unpacklo_epi32(_mm_srli_si128(v, 6), _mm_srli_si128(v, 9));
  return _mm_unpacklo_epi64(p01, p23);
}

// Words 0, 1 and 2 of the eight units at `in` into w[0], w[1] and w[2], one unit a lane. Reads 52
// bytes: 4 past the eighth unit.
inline void LoadWordTriples(const uint8_t* in, __m128i w[3]) {
  // Each load holds two units in its first 12 bytes; the second moves to the upper half.
  __m128i v[4];
  for (int k = 0; k < 4; ++k) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 12 * k));
    v[k] = _mm_unpacklo_epi64(a, _mm_srli_si128(a, 6));
  }
  // Three rounds of interleaving gather each word of units 0..7 in order.
  const __m128i u0 = _mm_unpacklo_epi16(v[0], v[1]), u1 = _mm_unpackhi_epi16(v[0], v[1]);
  const __m128i u2 = _mm_unpacklo_epi16(v[2], v[3]), u3 = _mm_unpackhi_epi16(v[2], v[3]);
  const __m128i s0 = _mm_unpacklo_epi32(u0, u2), s1 = _mm_unpackhi_epi32(u0, u2);
  const __m128i s2 = _mm_unpacklo_epi32(u1, u3), s3 = _mm_unpackhi_epi32(u1, u3);
  w[0] = _mm_unpacklo_epi16(s0, s2);
  w[1] = _mm_unpackhi_epi16(s0, s2);
  w[2] = _mm_unpacklo_epi16(s1, s3);
}
#endif

}  // namespace pxkt
