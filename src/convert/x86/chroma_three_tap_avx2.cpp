// AVX2 rows: 8-bit 4:4:4 chroma rows to 4:2:2 / 4:2:0 through the three-tap filter.
#include <cstring>

#include "convert/x86/avx2_common.h"
#include "convert/x86/avx2_rows.h"

namespace pxkt {
namespace avx2 {

namespace {

// (left + 2 x centre + right) >> 2 of 16 outputs in 16-bit lanes: `at` holds columns x .. x + 31,
// `before` columns x - 1 .. x + 30. The multiply-add weighs each (even, odd) column pair 2, 1; its
// sums stay below 2^10, so nothing saturates.
PXKT_AVX2_INLINE __m256i Taps(__m256i at, __m256i before) {
  const __m256i centreRight = _mm256_maddubs_epi16(at, _mm256_set1_epi16(0x0102));
  const __m256i left = _mm256_and_si256(before, _mm256_set1_epi16(0x00FF));
  return _mm256_srli_epi16(_mm256_add_epi16(centreRight, left), 2);
}

PXKT_AVX2_INLINE __m256i Load(const uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// 32 outputs of one row from its columns x .. x + 63; `before` holds columns x - 1 .. x + 30.
PXKT_AVX2_INLINE void RowTaps(const uint8_t* r, __m256i before, __m256i& low, __m256i& high) {
  low = Taps(Load(r), before);
  high = Taps(Load(r + 32), Load(r + 31));
}

// Columns -1 .. 30 of a row, column -1 being column 0 as the filter repeats it at the left edge.
PXKT_AVX2_INLINE __m256i EdgeBefore(const uint8_t* r) {
  alignas(32) uint8_t edge[32];
  edge[0] = r[0];
  std::memcpy(edge + 1, r, 31);
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(edge));
}

// One block of 32 outputs from columns x .. x + 63 of the row (and of the row below, averaged in);
// `rowBefore` and `belowBefore` hold the columns x - 1 .. x + 30 of each.
template <bool Below>
PXKT_AVX2_INLINE void ThreeTapBlock(const uint8_t* row, const uint8_t* below, __m256i rowBefore,
                                    __m256i belowBefore, uint8_t* out) {
  __m256i low, high;
  RowTaps(row, rowBefore, low, high);
  if constexpr (Below) {
    __m256i belowLow, belowHigh;
    RowTaps(below, belowBefore, belowLow, belowHigh);
    low = _mm256_srli_epi16(_mm256_add_epi16(low, belowLow), 1);
    high = _mm256_srli_epi16(_mm256_add_epi16(high, belowHigh), 1);
  }
  // The pack interleaves the two halves by 128-bit lane; the permute puts them in order.
  const __m256i packed = _mm256_packus_epi16(low, high);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)));
}

// The first block takes its left column from the edge; the others read the column before theirs.
template <bool Below>
PXKT_AVX2 uint64_t ThreeTapBlocks(const uint8_t* row, const uint8_t* below, uint8_t* out,
                                  uint64_t blocks) {
  if (blocks == 0) return 0;
  const __m256i none = _mm256_setzero_si256();
  ThreeTapBlock<Below>(row, below, EdgeBefore(row), Below ? EdgeBefore(below) : none, out);
  for (uint64_t i = 1; i < blocks; ++i) {
    const uint64_t x = 64 * i;
    ThreeTapBlock<Below>(row + x, below + (Below ? x : 0), Load(row + x - 1),
                         Below ? Load(below + x - 1) : none, out + 32 * i);
  }
  return 32 * blocks;
}

// The same integer sums as the C row, 32 outputs (64 columns of each row) at a time.
PXKT_AVX2 uint64_t ThreeTapChroma8Row_Avx2(const uint8_t* row, const uint8_t* below, uint8_t* out,
                                           uint64_t outputs) {
  const uint64_t blocks = outputs / 32;
  if (below != nullptr) return ThreeTapBlocks<true>(row, below, out, blocks);
  return ThreeTapBlocks<false>(row, row, out, blocks);
}

}  // namespace

void AddChromaThreeTapRows(FastKernels& k) { k.ThreeTapChroma8 = &ThreeTapChroma8Row_Avx2; }

}  // namespace avx2
}  // namespace pxkt
