// 8-bit RGB of a lane kernel at another destination depth. The inverse matrix at a working depth
// of 8 bits gives the same values whatever the destination depth, which then takes RescaleDepth
// of each value: the lane kernel's bytes through the table of those 256 results are the bytes of
// the per-pixel code. An alpha destination takes the same bytes through the table of 8 to 8 bits.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_arithmetic.h"
#include "convert/common/rescale_tables.h"
#include "convert/common/word_triples.h"
#include "layout/units.h"

namespace pxkt {

// Pairs a lane run converts into its byte buffer at a time.
inline constexpr uint64_t kLaneRunPairs = 128;

// The rescale of bytes from 8 bits to `toBits`: the table, and a vector form where one gives the
// table's value for every byte (checked on all 256 here, so it is exact on any input): a shift
// right up to 8 bits, else the float product plus a half, truncated.
struct ByteRescale {
  const uint32_t* table = nullptr;
  bool vector = false;
  int shift = 0;
  float factor = 1.0f;

  explicit ByteRescale(int toBits) : table(RescaleTable8(8, toBits)) {
    if (table == nullptr) return;
    shift = toBits < 8 ? 8 - toBits : 0;
    factor = toBits > 8 ? detail::Factors().factor[8][toBits] : 1.0f;
    vector = true;
    for (uint32_t v = 0; v < 256 && vector; ++v) vector = Vector(v) == table[v];
  }

  // One byte as the vector form takes it.
  uint32_t Vector(uint32_t v) const {
    if (shift > 0) return v >> shift;
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<float>(v) * factor + 0.5f));
  }
};

#if defined(__SSE2__)
namespace detail {
// Four bytes' words (low four of `w`) through the float form, as 32-bit lanes.
inline __m128i ScaledLanes(__m128i w, __m128 factor) {
  const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(w), factor);
  return _mm_cvttps_epi32(_mm_add_ps(f, _mm_set1_ps(0.5f)));
}
// Eight 32-bit lanes of 0..65535 as words.
inline __m128i Words(__m128i a, __m128i b) {
  const __m128i bias = _mm_set1_epi32(0x8000);
  return _mm_xor_si128(_mm_packs_epi32(_mm_sub_epi32(a, bias), _mm_sub_epi32(b, bias)),
                       _mm_set1_epi16(static_cast<short>(0x8000)));
}
// 16 bytes through the vector form: 16 units of storage D, all in `lo` for bytes, else the first
// eight in `lo` and the rest in `hi`.
template <typename D>
inline void RescaledUnits(__m128i b, __m128 factor, __m128i shift, __m128i& lo, __m128i& hi) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i l = _mm_unpacklo_epi8(b, zero), h = _mm_unpackhi_epi8(b, zero);
  if constexpr (sizeof(D) == 1) {
    lo = _mm_packus_epi16(_mm_srl_epi16(l, shift), _mm_srl_epi16(h, shift));
    hi = zero;
  } else {
    lo = Words(ScaledLanes(_mm_unpacklo_epi16(l, zero), factor),
               ScaledLanes(_mm_unpackhi_epi16(l, zero), factor));
    hi = Words(ScaledLanes(_mm_unpacklo_epi16(h, zero), factor),
               ScaledLanes(_mm_unpackhi_epi16(h, zero), factor));
  }
}
}  // namespace detail
#endif

// Pixels [0, pixels) of storage D and `Units` units (3, or 4 with the storage's all-ones alpha)
// at `out` from the R, G, B bytes at `rgb8`.
template <typename D, uint32_t Units>
inline void RescaleRgbBytes(const uint8_t* rgb8, uint64_t pixels, const ByteRescale& rescale,
                            uint8_t* out) {
  static_assert(Units == 3 || Units == 4, "three components, or three and an alpha");
  uint64_t i = 0;
#if defined(__SSE2__)
  const __m128 factor = _mm_set1_ps(rescale.factor);
  const __m128i shift = _mm_cvtsi32_si128(rescale.shift);
  if constexpr (Units == 3) {
    // Three units a pixel: the bytes map one to one onto the units.
    const uint64_t count = 3 * pixels;
    uint64_t u = 0;
    if (rescale.vector) {
      for (; u + 16 <= count; u += 16) {
        __m128i lo, hi;
        detail::RescaledUnits<D>(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb8 + u)),
                                 factor, shift, lo, hi);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + sizeof(D) * u), lo);
        if constexpr (sizeof(D) == 2) {
          _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * u + 16), hi);
        }
      }
    }
    for (; u < count; ++u) StoreUnit<D>(out, u, rescale.table[rgb8[u]]);
    return;
  } else if (rescale.vector) {
    // Four pixels a step, each moved to a 32-bit lane of its own whose fourth byte, rescaled with
    // the rest, the alpha then overwrites; the load takes 4 bytes past the fourth pixel.
    const __m128i alpha = sizeof(D) == 1 ? _mm_set1_epi32(static_cast<int>(0xFF000000u))
                                         : _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
    for (; 3 * i + 16 <= 3 * pixels; i += 4) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb8 + 3 * i));
      __m128i lo, hi;
      detail::RescaledUnits<D>(SpreadByteTriples(v), factor, shift, lo, hi);
      uint8_t* const o = out + 4 * sizeof(D) * i;
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_or_si128(lo, alpha));
      if constexpr (sizeof(D) == 2) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o + 16), _mm_or_si128(hi, alpha));
      }
    }
  }
#endif
  for (; i < pixels; ++i) {
    StoreUnit<D>(out, Units * i, rescale.table[rgb8[3 * i]]);
    StoreUnit<D>(out, Units * i + 1, rescale.table[rgb8[3 * i + 1]]);
    StoreUnit<D>(out, Units * i + 2, rescale.table[rgb8[3 * i + 2]]);
    if constexpr (Units == 4) StoreUnit<D>(out, Units * i + 3, kUnitAllOnes<D>);
  }
}

// Two pixels' R, G, B as the six bytes a lane run writes for their pair.
inline void StoreRgbPairBytes(const Rgb& a, const Rgb& b, uint8_t* out) {
  out[0] = static_cast<uint8_t>(a.r);
  out[1] = static_cast<uint8_t>(a.g);
  out[2] = static_cast<uint8_t>(a.b);
  out[3] = static_cast<uint8_t>(b.r);
  out[4] = static_cast<uint8_t>(b.g);
  out[5] = static_cast<uint8_t>(b.b);
}

// One row of `pairs` pairs from `run(k, n, bytes)`, which writes pairs [k, k + n) as R, G, B
// bytes: straight into `row` without a table, else a buffer at a time through the table into
// pixels of `units` units of storage D.
template <typename D, typename Run>
inline void LaneRowRescaled(const ByteRescale* table, uint32_t units, uint64_t pairs, uint8_t* row,
                            const Run& run) {
  if (table == nullptr) {
    run(0, pairs, row);
    return;
  }
  uint8_t bytes[6 * kLaneRunPairs];
  for (uint64_t k = 0; k < pairs; k += kLaneRunPairs) {
    const uint64_t n = pairs - k < kLaneRunPairs ? pairs - k : kLaneRunPairs;
    run(k, n, bytes);
    uint8_t* const out = row + 2 * k * units * sizeof(D);
    if (units == 4) {
      RescaleRgbBytes<D, 4>(bytes, 2 * n, *table, out);
    } else {
      RescaleRgbBytes<D, 3>(bytes, 2 * n, *table, out);
    }
  }
}

}  // namespace pxkt
