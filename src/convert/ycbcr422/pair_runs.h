// Runs of pixel pairs for the YCbCr repack and resample walks: a row's pairs are read a block at
// a time into three arrays of 16-bit values (Cb, Y0 Y1, Cr), rescaled there, and written out, so
// the layouts cost a few plain loops per block instead of address arithmetic per unit. Values
// keep the low 16 bits of every result, which is all a byte or word store keeps of it, and the
// rescale repeats DepthRescale's float operations lane by lane, so every stored unit is the one
// the per-unit walk stores. The walks use these only with the fast paths on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_rows.h"
#include "convert/common/group_lanes.h"
#include "convert/common/word_triples.h"
#include "convert/ycbcr422/ycbcr422_layouts.h"
#include "engine/row_bands.h"
#include "layout/units.h"

namespace pxkt {

// Pixel pairs per block: the arrays of one block stay in L1.
inline constexpr uint64_t kPairRun = 256;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kWordsAreLittleEndian = true;
#else
inline constexpr bool kWordsAreLittleEndian = false;
#endif

// n units of storage S from unit `unit` on, as 16-bit values.
template <typename S>
inline void LoadUnits(const uint8_t* base, uint64_t unit, uint16_t* out, uint64_t n) {
  if constexpr (sizeof(S) == 1) {
    const uint8_t* in = base + unit;
    uint64_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(v, zero));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(v, zero));
    }
#endif
    for (; i < n; ++i) out[i] = in[i];
  } else if constexpr (kWordsAreLittleEndian) {
    if (n != 0) std::memcpy(out, base + 2 * unit, 2 * n);
  } else {
    for (uint64_t i = 0; i < n; ++i)
      out[i] = static_cast<uint16_t>(LoadUnit<uint16_t>(base, unit + i));
  }
}

// n 16-bit values stored as units of storage D from unit `unit` on; a byte keeps the low byte.
template <typename D>
inline void StoreUnits(uint8_t* base, uint64_t unit, const uint16_t* in, uint64_t n) {
  if constexpr (sizeof(D) == 1) {
    uint8_t* out = base + unit;
    uint64_t i = 0;
#if defined(__SSE2__)
    const __m128i low = _mm_set1_epi16(0xFF);
    for (; i + 16 <= n; i += 16) {
      const __m128i a =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), low);
      const __m128i b =
          _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i + 8)), low);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
#endif
    for (; i < n; ++i) out[i] = static_cast<uint8_t>(in[i]);
  } else if constexpr (kWordsAreLittleEndian) {
    if (n != 0) std::memcpy(base + 2 * unit, in, 2 * n);
  } else {
    for (uint64_t i = 0; i < n; ++i) StoreUnit<uint16_t>(base, unit + i, in[i]);
  }
}

// UnitRescale over arrays: DepthRescale's shift, or its float multiply and rounding, the same
// operations on every lane (for bytes as for words: the byte tables hold these very results).
// Results keep their low 16 bits.
template <typename S>
class RunRescale {
 public:
  RunRescale(int fromBits, int toBits) : rescale_(fromBits, toBits) {}

  bool identity() const { return !rescale_.up() && !rescale_.down(); }

  void operator()(uint16_t* v, uint64_t n) const {
    if (identity() || n == 0) return;
    uint64_t i = 0;
#if defined(__SSE2__)
    if (rescale_.down()) {
      const __m128i shift = _mm_cvtsi32_si128(rescale_.shift());
      for (; i + 8 <= n; i += 8) {
        __m128i* p = reinterpret_cast<__m128i*>(v + i);
        _mm_storeu_si128(p, _mm_srl_epi16(_mm_loadu_si128(p), shift));
      }
    } else {
      // The largest product bounds them all (the float multiply is monotonic): below 2^23 every
      // value takes the half, and below 2^15 the results pack without their sign trick.
      const float largest = static_cast<float>(sizeof(S) == 1 ? 0xFF : 0xFFFF) * rescale_.factor();
      const bool lifted = largest < 8388608.0f;
      const bool small = largest < 32767.0f;
      if (lifted && small) {
        i = Up<true, true>(v, n);
      } else if (lifted) {
        i = Up<true, false>(v, n);
      } else {
        i = Up<false, false>(v, n);
      }
    }
#endif
    for (; i < n; ++i) v[i] = static_cast<uint16_t>(rescale_(v[i]));
  }

 private:
#if defined(__SSE2__)
  // DepthRescale's widening on eight values a step; returns the values done.
  template <bool AlwaysLifted, bool Small>
  uint64_t Up(uint16_t* v, uint64_t n) const {
    const __m128i zero = _mm_setzero_si128();
    const __m128 factor = _mm_set1_ps(rescale_.factor());
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 exact = _mm_set1_ps(8388608.0f);
    // x + 0.5 below 2^23, x itself from there (adding +0.0 leaves it), then truncation: the
    // scalar rounding. The products stay below 2^31, so the conversion is exact.
    const auto lanes = [&](__m128i w) {
      const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(w), factor);
      const __m128 lift = AlwaysLifted ? half : _mm_and_ps(_mm_cmplt_ps(x, exact), half);
      const __m128i t = _mm_cvttps_epi32(_mm_add_ps(x, lift));
      if (Small) return t;
      // The low 16 bits, sign-extended so that the saturating pack keeps them as they are.
      return _mm_srai_epi32(_mm_slli_epi32(t, 16), 16);
    };
    uint64_t i = 0;
    for (; i + 8 <= n; i += 8) {
      __m128i* p = reinterpret_cast<__m128i*>(v + i);
      const __m128i w = _mm_loadu_si128(p);
      const __m128i lo = lanes(_mm_unpacklo_epi16(w, zero));
      const __m128i hi = lanes(_mm_unpackhi_epi16(w, zero));
      _mm_storeu_si128(p, _mm_packs_epi32(lo, hi));
    }
    return i;
  }
#endif

  DepthRescale rescale_;
};

// One block of pairs: Cb and Cr per pair, the two lumas per pair, and room for an interleaved
// row of up to six units per pair.
struct PairRun {
  uint16_t cb[kPairRun];
  uint16_t y[2 * kPairRun];
  uint16_t cr[kPairRun];
  uint16_t mixed[6 * kPairRun];

  template <typename S>
  void Rescale(const RunRescale<S>& rescale, uint64_t n, bool chroma) {
    rescale(y, 2 * n);
    if (!chroma) return;
    rescale(cb, n);
    rescale(cr, n);
  }
};

// Cb Y0 Cr Y1 per pair out of the units of storage S at `in` into the run's arrays.
template <typename S>
inline void SplitCbY0CrY1(const uint8_t* in, PairRun& r, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (kWordsAreLittleEndian) {
    // Four pairs a step: the even words of the group are the chroma, the odd ones the lumas.
    const auto low = [](__m128i v) { return _mm_srai_epi32(_mm_slli_epi32(v, 16), 16); };
    for (; k + 4 <= n; k += 4) {
      const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 8 * k + 16));
      const __m128i lumas = _mm_packs_epi32(_mm_srai_epi32(a, 16), _mm_srai_epi32(b, 16));
      // Cb Cr Cb Cr ... as 16-bit lanes, then Cb in the low halves of 32-bit lanes.
      const __m128i chroma = _mm_packs_epi32(low(a), low(b));
      const __m128i cb = _mm_packs_epi32(low(chroma), low(chroma));
      const __m128i cr = _mm_packs_epi32(_mm_srai_epi32(chroma, 16), _mm_srai_epi32(chroma, 16));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(r.y + 2 * k), lumas);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(r.cb + k), cb);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(r.cr + k), cr);
    }
  }
#endif
  for (; k < n; ++k) {
    r.cb[k] = static_cast<uint16_t>(LoadUnit<S>(in, 4 * k));
    r.y[2 * k] = static_cast<uint16_t>(LoadUnit<S>(in, 4 * k + 1));
    r.cr[k] = static_cast<uint16_t>(LoadUnit<S>(in, 4 * k + 2));
    r.y[2 * k + 1] = static_cast<uint16_t>(LoadUnit<S>(in, 4 * k + 3));
  }
}

// Cb Y0 Cr Y1 bytes per pair out of `in` into the run's arrays.
inline void SplitCbY0CrY1Bytes(const uint8_t* in, PairRun& r, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  // Eight pairs a step: as 16-bit lanes a pair is (Cb | Y0 << 8, Cr | Y1 << 8), so the high
  // bytes are the lumas in order and the low bytes alternate Cb and Cr.
  const __m128i low = _mm_set1_epi16(0xFF);
  const __m128i half = _mm_set1_epi32(0xFFFF);
  for (; k + 8 <= n; k += 8) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * k + 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.y + 2 * k), _mm_srli_epi16(a, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.y + 2 * k + 8), _mm_srli_epi16(b, 8));
    const __m128i chromaA = _mm_and_si128(a, low);
    const __m128i chromaB = _mm_and_si128(b, low);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.cb + k),
                     _mm_packs_epi32(_mm_and_si128(chromaA, half), _mm_and_si128(chromaB, half)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(r.cr + k),
                     _mm_packs_epi32(_mm_srli_epi32(chromaA, 16), _mm_srli_epi32(chromaB, 16)));
  }
#endif
  for (; k < n; ++k) {
    r.cb[k] = in[4 * k];
    r.y[2 * k] = in[4 * k + 1];
    r.cr[k] = in[4 * k + 2];
    r.y[2 * k + 1] = in[4 * k + 3];
  }
}

// A 16-bit value as a little-endian word at `out`, which need not be aligned.
inline void PutWord(uint8_t* out, uint16_t v) {
  out[0] = static_cast<uint8_t>(v);
  out[1] = static_cast<uint8_t>(v >> 8);
}

// The joins write little-endian words to bytes: straight into a word destination, or into the
// run's scratch row, which StoreUnits then narrows for a byte destination.

// The run's pairs as Cb Y0 Cr Y1.
inline void JoinCbY0CrY1(const PairRun& r, uint8_t* out, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (kWordsAreLittleEndian) {
    for (; k + 4 <= n; k += 4) {
      const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cb + k));
      const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cr + k));
      const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r.y + 2 * k));
      const __m128i chroma = _mm_unpacklo_epi16(cb, cr);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k), _mm_unpacklo_epi16(chroma, y));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8 * k + 16), _mm_unpackhi_epi16(chroma, y));
    }
  }
#endif
  for (; k < n; ++k) {
    uint8_t* o = out + 8 * k;
    PutWord(o, r.cb[k]);
    PutWord(o + 2, r.y[2 * k]);
    PutWord(o + 4, r.cr[k]);
    PutWord(o + 6, r.y[2 * k + 1]);
  }
}

// The byte-destination joins: each value's low byte, in the same orders.
inline void JoinCbY0CrY1Bytes(const PairRun& r, uint8_t* out, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi16(0xFF);
  const auto bytes = [&](const uint16_t* p) {
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), low);
  };
  for (; k + 8 <= n; k += 8) {
    const __m128i cb = _mm_packus_epi16(bytes(r.cb + k), bytes(r.cb + k));
    const __m128i cr = _mm_packus_epi16(bytes(r.cr + k), bytes(r.cr + k));
    const __m128i y = _mm_packus_epi16(bytes(r.y + 2 * k), bytes(r.y + 2 * k + 8));
    const __m128i chroma = _mm_unpacklo_epi8(cb, cr);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm_unpacklo_epi8(chroma, y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * k + 16), _mm_unpackhi_epi8(chroma, y));
  }
#endif
  for (; k < n; ++k) {
    out[4 * k] = static_cast<uint8_t>(r.cb[k]);
    out[4 * k + 1] = static_cast<uint8_t>(r.y[2 * k]);
    out[4 * k + 2] = static_cast<uint8_t>(r.cr[k]);
    out[4 * k + 3] = static_cast<uint8_t>(r.y[2 * k + 1]);
  }
}

inline void JoinPacked444Bytes(const PairRun& r, uint8_t* out, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  // Four pairs a step: each pixel's Y | Cb << 8 | Cr << 16 in a 32-bit lane, stored three bytes a
  // lane. The step stops while a pair follows, which takes the two bytes written past it.
  const __m128i low = _mm_set1_epi16(0xFF);
  for (; k + 5 <= n; k += 4) {
    const __m128i y =
        _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.y + 2 * k)), low);
    const __m128i cb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cb + k));
    const __m128i cr = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cr + k));
    const __m128i yCb = _mm_or_si128(y, _mm_slli_epi16(_mm_unpacklo_epi16(cb, cb), 8));
    const __m128i crs = _mm_unpacklo_epi16(cr, cr);
    StoreThreeByteLanes(_mm_unpacklo_epi16(yCb, crs), out + 6 * k);
    StoreThreeByteLanes(_mm_unpackhi_epi16(yCb, crs), out + 6 * k + 12);
  }
#endif
  for (; k < n; ++k) {
    uint8_t* o = out + 6 * k;
    const uint8_t cb = static_cast<uint8_t>(r.cb[k]), cr = static_cast<uint8_t>(r.cr[k]);
    if constexpr (kWordsAreLittleEndian) {
      // Two stores a pair: Y0 Cb Cr Y1, then Cb Cr.
      const uint16_t chroma = static_cast<uint16_t>(cb | (cr << 8));
      const uint32_t first = static_cast<uint8_t>(r.y[2 * k]) | (uint32_t{chroma} << 8) |
                             (uint32_t{static_cast<uint8_t>(r.y[2 * k + 1])} << 24);
      std::memcpy(o, &first, 4);
      std::memcpy(o + 4, &chroma, 2);
      continue;
    }
    o[0] = static_cast<uint8_t>(r.y[2 * k]);
    o[1] = cb;
    o[2] = cr;
    o[3] = static_cast<uint8_t>(r.y[2 * k + 1]);
    o[4] = cb;
    o[5] = cr;
  }
}

// Each chroma value twice, for the two pixels of its pair.
inline void RepeatChroma(const uint16_t* c, uint16_t* out, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  for (; k + 8 <= n; k += 8) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c + k));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_unpacklo_epi16(v, v));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k + 8), _mm_unpackhi_epi16(v, v));
  }
#endif
  for (; k < n; ++k) out[2 * k] = out[2 * k + 1] = c[k];
}

// Two 4:4:4 pixels of a pair as six words: `first` the first four, `second` the last two.
inline void PutPairWords(uint8_t* out, uint64_t first, uint32_t second) {
  if constexpr (kWordsAreLittleEndian) {
    std::memcpy(out, &first, 8);
    std::memcpy(out + 8, &second, 4);
  } else {
    for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(first >> (8 * i));
    for (int i = 0; i < 4; ++i) out[8 + i] = static_cast<uint8_t>(second >> (8 * i));
  }
}

#if defined(__SSE2__)
// Lanes A0 B0 C0 A1 B1 C1 ... A3 B3 C3 of three vectors of four 32-bit lanes as 48 bytes at `out`.
inline void StoreLaneTriples(__m128i a, __m128i b, __m128i c, uint8_t* out) {
  const __m128i aNext = _mm_srli_si128(a, 4);
  const __m128i first = _mm_unpacklo_epi64(_mm_unpacklo_epi32(a, b), _mm_unpacklo_epi32(c, aNext));
  const __m128i second = _mm_unpacklo_epi64(
      _mm_unpacklo_epi32(_mm_srli_si128(b, 4), _mm_srli_si128(c, 4)), _mm_unpackhi_epi32(a, b));
  const __m128i third =
      _mm_castpd_si128(_mm_shuffle_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(c, aNext)),
                                      _mm_castsi128_pd(_mm_unpackhi_epi32(b, c)), 2));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), first);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), second);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), third);
}

// Four pairs of the run from pair k on as 32-bit lanes: `lumas` Y0 | Y1 << 16 per pair, `cb`
// and `cr` each chroma in the low half of its lane.
struct PairLanes {
  __m128i lumas, cb, cr;
  PairLanes(const PairRun& r, uint64_t k)
      : lumas(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r.y + 2 * k))),
        cb(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cb + k)),
                              _mm_setzero_si128())),
        cr(_mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r.cr + k)),
                              _mm_setzero_si128())) {}
};
#endif

// Y Cb Cr per pixel, both pixels of a pair with its chroma: two stores a pair.
inline void JoinPacked444(const PairRun& r, uint8_t* out, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (kWordsAreLittleEndian) {
    // Per pair the words Y0 Cb | Cr Y1 | Cb Cr, as three 32-bit lanes.
    const __m128i low = _mm_set1_epi32(0xFFFF),
                  high = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
    for (; k + 4 <= n; k += 4) {
      const PairLanes p(r, k);
      StoreLaneTriples(_mm_or_si128(_mm_and_si128(p.lumas, low), _mm_slli_epi32(p.cb, 16)),
                       _mm_or_si128(p.cr, _mm_and_si128(p.lumas, high)),
                       _mm_or_si128(p.cb, _mm_slli_epi32(p.cr, 16)), out + 12 * k);
    }
  }
#endif
  for (; k < n; ++k) {
    const uint64_t chroma = r.cb[k] | (uint64_t{r.cr[k]} << 16);
    const uint64_t first = r.y[2 * k] | (chroma << 16) | (uint64_t{r.y[2 * k + 1]} << 48);
    PutPairWords(out + 12 * k, first, static_cast<uint32_t>(chroma));
  }
}

// Cb Y Cr per pixel, both pixels of a pair with its chroma.
inline void JoinCbYCr(const PairRun& r, uint8_t* out, uint64_t n) {
  uint64_t k = 0;
#if defined(__SSE2__)
  if constexpr (kWordsAreLittleEndian) {
    // Per pair the words Cb Y0 | Cr Cb | Y1 Cr, as three 32-bit lanes.
    for (; k + 4 <= n; k += 4) {
      const PairLanes p(r, k);
      StoreLaneTriples(_mm_or_si128(p.cb, _mm_slli_epi32(p.lumas, 16)),
                       _mm_or_si128(p.cr, _mm_slli_epi32(p.cb, 16)),
                       _mm_or_si128(_mm_srli_epi32(p.lumas, 16), _mm_slli_epi32(p.cr, 16)),
                       out + 12 * k);
    }
  }
#endif
  for (; k < n; ++k) {
    const uint64_t cb = r.cb[k], cr = r.cr[k];
    const uint64_t first = cb | (uint64_t{r.y[2 * k]} << 16) | (cr << 32) | (cb << 48);
    PutPairWords(out + 12 * k, first, static_cast<uint32_t>(r.y[2 * k + 1] | (cr << 16)));
  }
}

// `units` units of storage D from unit `unit` on, laid out by join(run, bytes, n).
template <typename D, typename Join>
inline void WriteJoined(uint8_t* base, uint64_t unit, uint64_t units, PairRun& r, uint64_t n,
                        const Join& join) {
  if constexpr (sizeof(D) == 2) {
    join(r, base + 2 * unit, n);
  } else {
    join(r, reinterpret_cast<uint8_t*>(r.mixed), n);
    StoreUnits<D>(base, unit, r.mixed, units);
  }
}

// Reading n pairs of row y from pair k on, one overload per source layout.
template <typename S>
inline void ReadPairs(const PackedCbY0CrY1<S>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  const uint64_t unit = 4 * (y * l.pairsPerRow + k);
  if constexpr (sizeof(S) == 1) {
    SplitCbY0CrY1Bytes(l.base + unit, r, n);
  } else {
    SplitCbY0CrY1<S>(l.base + 2 * unit, r, n);
  }
}

// The planar layouts: n pairs of row y's lumas from pair k on, and n chroma from chroma unit c on.
template <typename S, typename Layout>
inline void ReadPlanes(const Layout& l, uint64_t y, uint64_t k, uint64_t c, uint64_t n,
                       PairRun& r) {
  LoadUnits<S>(l.base, y * l.width + 2 * k, r.y, 2 * n);
  LoadUnits<S>(l.base, l.cbStart + c, r.cb, n);
  LoadUnits<S>(l.base, l.crStart + c, r.cr, n);
}

template <typename D, typename Layout>
inline void WritePlanes(const Layout& l, uint64_t y, uint64_t k, uint64_t c, uint64_t n,
                        const PairRun& r) {
  StoreUnits<D>(l.base, y * l.width + 2 * k, r.y, 2 * n);
  StoreUnits<D>(l.base, l.cbStart + c, r.cb, n);
  StoreUnits<D>(l.base, l.crStart + c, r.cr, n);
}

template <typename S>
inline void ReadPairs(const Planar422<S>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  ReadPlanes<S>(l, y, k, l.Chroma(y, k), n, r);
}

// A 4:2:0 source: row y's lumas with the chroma of its row pair.
template <typename S>
inline void ReadPairs(const Planar420<S>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  ReadPlanes<S>(l, y, k, (y / 2) * (l.width / 2) + k, n, r);
}

// Writing n pairs of row y from pair k on, one overload per destination layout; `mixed` may be
// the run's own scratch row.
template <typename D>
inline void WritePairs(const PackedCbY0CrY1<D>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  const uint64_t unit = 4 * (y * l.pairsPerRow + k);
  if constexpr (sizeof(D) == 1) {
    JoinCbY0CrY1Bytes(r, l.base + unit, n);
  } else {
    WriteJoined<D>(l.base, unit, 4 * n, r, n, JoinCbY0CrY1);
  }
}

template <typename D>
inline void WritePairs(const Planar422<D>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  WritePlanes<D>(l, y, k, l.Chroma(y, k), n, r);
}

// Whether a destination row keeps the chroma of its pairs: all do but the even rows of 4:2:0.
template <typename D>
inline bool KeepsChroma(const D&, uint64_t) {
  return true;
}
template <typename D>
inline bool KeepsChroma(const Planar420<D>&, uint64_t y) {
  return (y & 1u) != 0;
}

// Of a row pair's two chroma rows only the odd row's stays, so the even row writes its lumas
// alone (the walks cover whole row pairs).
template <typename D>
inline void WritePairs(const Planar420<D>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  if (!KeepsChroma(l, y)) {
    StoreUnits<D>(l.base, y * l.width + 2 * k, r.y, 2 * n);
    return;
  }
  WritePlanes<D>(l, y, k, (y / 2) * (l.width / 2) + k, n, r);
}

template <typename D>
inline void WritePairs(const Packed444<D>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  const uint64_t unit = 3 * (y * l.width + 2 * k);
  if constexpr (sizeof(D) == 1) {
    JoinPacked444Bytes(r, l.base + unit, n);
  } else {
    WriteJoined<D>(l.base, unit, 6 * n, r, n, JoinPacked444);
  }
}

template <typename D>
inline void WritePairs(const Planar444<D>& l, uint64_t y, uint64_t k, uint64_t n, PairRun& r) {
  const uint64_t x = y * l.width + 2 * k;
  StoreUnits<D>(l.base, x, r.y, 2 * n);
  RepeatChroma(r.cb, r.mixed, n);
  StoreUnits<D>(l.base, l.plane + x, r.mixed, 2 * n);
  RepeatChroma(r.cr, r.mixed, n);
  StoreUnits<D>(l.base, 2 * l.plane + x, r.mixed, 2 * n);
}

// Calls rows(first, end) over bands of the frame's `height` rows on the worker pool (one band
// while the row-band override asks for one task); `evenBands` keeps row pairs together.
template <typename Rows>
inline void RunRowRanges(uint32_t height, bool evenBands, const Rows& rows) {
  RunInLineBands(height, evenBands,
                 [&rows](uint64_t first, uint64_t count) { rows(first, first + count); });
}

// A walk of `groups` groups (pixel pairs) in buffer order, a row of `groupsPerRow` at a time:
// rows(first, end) per band, row r's groups from r * groupsPerRow on, the last row cut short.
// False (nothing run) when the rows are too many to band.
template <typename Rows>
bool RunGroupRows(uint64_t groups, uint64_t groupsPerRow, const Rows& rows) {
  if (groups == 0 || groupsPerRow == 0) return true;
  const uint64_t count = (groups - 1) / groupsPerRow + 1;
  if (count > std::numeric_limits<uint32_t>::max()) return false;
  RunRowRanges(static_cast<uint32_t>(count), false, rows);
  return true;
}

// Groups of row `row` within the walk.
inline uint64_t RowGroups(uint64_t row, uint64_t groups, uint64_t groupsPerRow) {
  const uint64_t start = row * groupsPerRow;
  return groups - start < groupsPerRow ? groups - start : groupsPerRow;
}

// The device 4:2:0 walk against planar chroma: every row's groups in runs of up to kPairRun,
// rows in bands, run(group, chroma, n) with the first group of the run and the unit of its chroma
// in the row's own chroma plane row (Cb for even rows, Cr for odd rows), each used once.
template <typename Run>
bool RunQVARX420GroupRuns(uint64_t groups, uint64_t groupsPerRow, uint64_t cbOffset,
                          uint64_t crOffset, const Run& run) {
  return RunGroupRows(groups, groupsPerRow, [&](uint64_t first, uint64_t end) {
    for (uint64_t row = first; row < end; ++row) {
      const uint64_t start = row * groupsPerRow;
      const uint64_t count = RowGroups(row, groups, groupsPerRow);
      const uint64_t chroma = ((row & 1u) == 0 ? cbOffset : crOffset) + (row / 2) * groupsPerRow;
      for (uint64_t k = 0; k < count; k += kPairRun) {
        run(start + k, chroma + k, count - k < kPairRun ? count - k : kPairRun);
      }
    }
  });
}

// The whole walk of a pair layout conversion: every row's pairs, read, rescaled and written a
// block at a time, rows in bands.
template <template <typename> class In, template <typename> class Out, typename S, typename D>
inline void ConvertPairRows(const In<S>& in, const Out<D>& out, const Geometry& g, int fromBits,
                            int toBits, bool evenBands) {
  const RunRescale<S> rescale(fromBits, toBits);
  const uint64_t pairs = g.width / 2;
  RunRowRanges(static_cast<uint32_t>(g.height), evenBands, [&](uint64_t first, uint64_t end) {
    PairRun run;
    for (uint64_t y = first; y < end; ++y) {
      for (uint64_t k = 0; k < pairs; k += kPairRun) {
        const uint64_t n = pairs - k < kPairRun ? pairs - k : kPairRun;
        ReadPairs(in, y, k, n, run);
        run.Rescale(rescale, n, KeepsChroma(out, y));
        WritePairs(out, y, k, n, run);
      }
    }
  });
}

// One pair's two pixels through the pixel formula, always full range at a working depth of 8
// bits, as six RGB bytes at `rgb`: what the 8-bit lane kernels leave of a BGRA walk.
inline void StorePairFormulaRgb8(uint32_t y0, uint32_t y1, uint32_t cb, uint32_t cr,
                                 uint32_t colorimetry, uint8_t* rgb) {
  for (const uint32_t y : {y0, y1}) {
    const Rgb c = YCbCrToRgbPixel(static_cast<int32_t>(y), static_cast<int32_t>(cb),
                                  static_cast<int32_t>(cr), colorimetry, 8, true);
    rgb[0] = static_cast<uint8_t>(c.r);
    rgb[1] = static_cast<uint8_t>(c.g);
    rgb[2] = static_cast<uint8_t>(c.b);
    rgb += 3;
  }
}

// 8-bit RGB bytes of `pixels` pixels as B, G, R, 0 per pixel. Reads up to 4 bytes past the last
// pixel's three, which `rgb` must hold; they never reach the output.
inline void StoreRgbBytesAsBgra(const uint8_t* rgb, uint64_t pixels, uint8_t* out) {
  uint64_t i = 0;
#if defined(__SSE2__)
  // Four pixels a step: each pixel's three bytes moved to a lane of its own, then R and B
  // swapped in every lane and the fourth byte cleared.
  const __m128i byte = _mm_set1_epi32(0xFF);
  const __m128i green = _mm_set1_epi32(0xFF00);
  for (; i + 4 <= pixels; i += 4) {
    const __m128i p =
        SpreadByteTriples(_mm_loadu_si128(reinterpret_cast<const __m128i*>(rgb + 3 * i)));
    const __m128i bgra = _mm_or_si128(
        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 16), byte), _mm_and_si128(p, green)),
        _mm_slli_epi32(_mm_and_si128(p, byte), 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i), bgra);
  }
#endif
  for (; i < pixels; ++i) {
    const uint8_t* c = rgb + 3 * i;
    uint8_t* o = out + 4 * i;
    if constexpr (kWordsAreLittleEndian) {
      // R | G << 8 | B << 16 | next << 24 becomes B | G << 8 | R << 16.
      uint32_t v;
      std::memcpy(&v, c, 4);
      const uint32_t bgra = ((v >> 16) & 0xFFu) | (v & 0xFF00u) | ((v & 0xFFu) << 16);
      std::memcpy(o, &bgra, 4);
      continue;
    }
    o[0] = c[2];
    o[1] = c[1];
    o[2] = c[0];
    o[3] = 0;
  }
}

}  // namespace pxkt
