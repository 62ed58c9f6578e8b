#include "convert/rgb/rgb_rescale_runs.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_arithmetic.h"
#include "layout/units.h"

namespace pxkt {

namespace {

#if defined(__SSE2__)
// RoundNonNegative(float(v) * factor) in four lanes, for products below 2^23 and a factor above
// 1: a product is then 0 or at least 1, never below the half where the plain code steps aside.
inline __m128i ScaleLanes(__m128i v, __m128 factor) {
  const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(v), factor);
  return _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f)));
}

// The low 16 bits of each 32-bit lane of a and b as eight words: sign-extended first, so the
// saturating pack keeps them as they are.
inline __m128i LowWords(__m128i a, __m128i b) {
  return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                         _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

// Whole vectors of source units from the start of the run; returns how many units it took.
template <typename S, typename D>
uint64_t ScaleUpLanes(const uint8_t* in, uint8_t* out, uint64_t count, float factor) {
  const __m128 f = _mm_set1_ps(factor);
  const __m128i zero = _mm_setzero_si128();
  constexpr uint64_t kStep = 16 / sizeof(S);
  uint64_t i = 0;
  for (; i + kStep <= count; i += kStep) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i * sizeof(S)));
    if constexpr (sizeof(S) == 2) {
      const __m128i w = LowWords(ScaleLanes(_mm_unpacklo_epi16(v, zero), f),
                                 ScaleLanes(_mm_unpackhi_epi16(v, zero), f));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), w);
    } else {
      const __m128i lo = _mm_unpacklo_epi8(v, zero), hi = _mm_unpackhi_epi8(v, zero);
      const __m128i a = ScaleLanes(_mm_unpacklo_epi16(lo, zero), f);
      const __m128i b = ScaleLanes(_mm_unpackhi_epi16(lo, zero), f);
      const __m128i c = ScaleLanes(_mm_unpacklo_epi16(hi, zero), f);
      const __m128i d = ScaleLanes(_mm_unpackhi_epi16(hi, zero), f);
      if constexpr (sizeof(D) == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), LowWords(a, b));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i + 16), LowWords(c, d));
      } else {
        // Each lane's low byte; the masked lanes fit both saturating packs.
        const __m128i byte = _mm_set1_epi32(0xFF);
        const __m128i ab = _mm_packs_epi32(_mm_and_si128(a, byte), _mm_and_si128(b, byte));
        const __m128i cd = _mm_packs_epi32(_mm_and_si128(c, byte), _mm_and_si128(d, byte));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(ab, cd));
      }
    }
  }
  return i;
}
#endif

}  // namespace

bool CanScaleUpRun(uint32_t sourceBytes, int fromBits, int toBits) {
  if (fromBits < 1 || toBits > 16 || fromBits >= toBits || sourceBytes < 1 || sourceBytes > 2) {
    return false;
  }
  const float largest = sourceBytes == 1 ? 255.0f : 65535.0f;
  const float factor = detail::Factors().factor[fromBits][toBits];
  return factor > 1.0f && largest * factor < 8388608.0f;
}

template <typename S, typename D>
void ScaleUpRun(const uint8_t* in, uint8_t* out, uint64_t count, int fromBits, int toBits) {
  uint64_t i = 0;
#if defined(__SSE2__)
  i = ScaleUpLanes<S, D>(in, out, count, detail::Factors().factor[fromBits][toBits]);
#endif
  for (; i < count; ++i) StoreUnit<D>(out, i, RescaleDepth(LoadUnit<S>(in, i), fromBits, toBits));
}

template void ScaleUpRun<uint8_t, uint8_t>(const uint8_t*, uint8_t*, uint64_t, int, int);
template void ScaleUpRun<uint8_t, uint16_t>(const uint8_t*, uint8_t*, uint64_t, int, int);
template void ScaleUpRun<uint16_t, uint16_t>(const uint8_t*, uint8_t*, uint64_t, int, int);

}  // namespace pxkt
