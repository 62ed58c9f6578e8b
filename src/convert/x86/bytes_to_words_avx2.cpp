// AVX2 rows: byte-stored RGB rescaled to 16-bit words.
#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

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
PXKT_AVX2 uint64_t BytesToScaledWordsRow_Avx2(const uint8_t* in, uint8_t* out, uint64_t count,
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

}  // namespace

void AddBytesToWordsRows(FastKernels& k) { k.BytesToScaledWords = &BytesToScaledWordsRow_Avx2; }

}  // namespace avx2
}  // namespace pxkt
