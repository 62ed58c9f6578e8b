// Depth changes over short runs of values: the walks of the repack, resample and raw converters
// gather up to kUnitRun storage units of a row into an array, rescale the array in one pass and
// write it out, so the per-value work is a few vector instructions instead of a load, a branch
// on the depth pair and a store. The arithmetic is DepthRescale's, lane by lane: the float
// multiply, the add of a half below 2^23 and the truncation, so every result is RescaleDepth's.
#pragma once

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_rows.h"
#include "convert/common/rescale_tables.h"
#include "engine/fast_paths.h"
#include "layout/units.h"

namespace pxkt {

// Values a walk holds per pass: a few arrays of this many stay in L1.
inline constexpr uint32_t kUnitRun = 256;

// DepthRescale's three forms as separate types, so a walk instantiated for one holds no branch on
// the depth pair: unchanged, narrowed by a shift, widened through the byte table, or widened by
// the factor with rounding. WithChange picks the form once per frame.
// Each form's Lanes(v), where it has one, is operator() on four values in 32-bit lanes.
struct SameChange {
  PXKT_ALWAYS_INLINE uint32_t operator()(uint32_t v) const { return v; }
#if defined(__SSE2__)
  PXKT_ALWAYS_INLINE __m128i Lanes(__m128i v) const { return v; }
#endif
};

struct ShiftChange {
  int shift;
  PXKT_ALWAYS_INLINE uint32_t operator()(uint32_t v) const { return v >> shift; }
#if defined(__SSE2__)
  PXKT_ALWAYS_INLINE __m128i Lanes(__m128i v) const {
    return _mm_srl_epi32(v, _mm_cvtsi32_si128(shift));
  }
#endif
};

struct FactorChange {
  float factor;
  PXKT_ALWAYS_INLINE uint32_t operator()(uint32_t v) const {
    return static_cast<uint32_t>(RoundNonNegative(static_cast<float>(v) * factor));
  }

#if defined(__SSE2__)
  // The truncation takes 32-bit lanes: the largest product must stay below 2^31.
  bool FitsLanes() const { return factor * 65535.0f < 2147483648.0f; }

  // Four values below 2^16 in 32-bit lanes, as operator() gives them: the float multiply, the add
  // of a half below 2^23 and the truncation. Only where FitsLanes().
  PXKT_ALWAYS_INLINE __m128i Lanes(__m128i v) const {
    const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(factor));
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 below = _mm_cmplt_ps(x, _mm_set1_ps(8388608.0f));
    const __m128 lifted =
        _mm_or_ps(_mm_and_ps(below, _mm_add_ps(x, half)), _mm_andnot_ps(below, x));
    return _mm_and_si128(_mm_cvttps_epi32(lifted), _mm_castps_si128(_mm_cmpge_ps(x, half)));
  }
#endif

  // The same on v[0, count) in place, four lanes at a time. Every value is below 2^16.
  void Run(uint32_t* v, uint32_t count) const {
    uint32_t i = 0;
#if defined(__SSE2__)
    if (FitsLanes()) {
      for (; i + 4 <= count; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(v + i);
        _mm_storeu_si128(at, Lanes(_mm_loadu_si128(at)));
      }
    }
#endif
    for (; i < count; ++i) v[i] = (*this)(v[i]);
  }
};

// Byte sources only: the table holds the results of all 256 values, which are the lanes'.
// `halfUp` says whether the product plus a half, truncated, gives them too (HalfUpLanes).
struct TableChange {
  const uint32_t* table;
  FactorChange lanes;
  bool halfUp;
  PXKT_ALWAYS_INLINE uint32_t operator()(uint32_t v) const { return table[v]; }
};

#if defined(__SSE2__)
// A byte table's factor in four lanes as the float product plus a half, truncated: fewer steps
// than the factor's rounding, and the table's value for every byte where its halfUp says so.
struct HalfUpLanes {
  float factor;
  PXKT_ALWAYS_INLINE __m128i Lanes(__m128i v) const {
    const __m128 x = _mm_mul_ps(_mm_cvtepi32_ps(v), _mm_set1_ps(factor));
    return _mm_cvttps_epi32(_mm_add_ps(x, _mm_set1_ps(0.5f)));
  }
};
#endif

// The lanes of the factor's widening, for walks that convert whole arrays; null for the other
// forms (a byte table's lookups cost less than a strided walk through the lanes).
inline const FactorChange* LanesOf(const FactorChange& change) { return &change; }
template <typename Change>
inline const FactorChange* LanesOf(const Change&) {
  return nullptr;
}

// Calls f(change) with the form of DepthRescale(fromBits, toBits) for values of storage S and
// returns true; false while the fast paths are off, when the caller runs its plain walk.
template <typename S, typename F>
inline bool WithChange(int fromBits, int toBits, F&& f) {
  if (!FastPathsEnabled()) return false;
  const DepthRescale r(fromBits, toBits);
  if (r.down()) {
    f(ShiftChange{r.shift()});
  } else if (!r.up()) {
    f(SameChange{});
  } else if (const uint32_t* table = sizeof(S) == 1 ? RescaleTable8(fromBits, toBits) : nullptr) {
    f(TableChange{table, FactorChange{r.factor()}, RescaleTable8HalfUp(fromBits, toBits)});
  } else {
    f(FactorChange{r.factor()});
  }
  return true;
}

// change(v[i]) in place for i < count, through the lanes where they help.
inline void ApplyChange(const SameChange&, uint32_t*, uint32_t) {}
inline void ApplyChange(const FactorChange& change, uint32_t* v, uint32_t count) {
  change.Run(v, count);
}
inline void ApplyChange(const TableChange& change, uint32_t* v, uint32_t count) {
  for (uint32_t i = 0; i < count; ++i) v[i] = change(v[i]);
}
inline void ApplyChange(const ShiftChange& change, uint32_t* v, uint32_t count) {
  uint32_t i = 0;
#if defined(__SSE2__)
  const __m128i by = _mm_cvtsi32_si128(change.shift);
  for (; i + 4 <= count; i += 4) {
    __m128i* at = reinterpret_cast<__m128i*>(v + i);
    _mm_storeu_si128(at, _mm_srl_epi32(_mm_loadu_si128(at), by));
  }
#endif
  for (; i < count; ++i) v[i] = change(v[i]);
}

// Units first, first + Step, ... of storage S at `base` to out[0, count).
template <typename S, uint32_t Step>
inline void GatherUnits(const uint8_t* base, uint64_t first, uint32_t count, uint32_t* out) {
  const uint8_t* p = base + first * sizeof(S);
  uint32_t i = 0;
#if defined(__SSE2__)
  if constexpr (Step == 1) {
    // Sixteen bytes at a time, widened with zeros.
    const __m128i zero = _mm_setzero_si128();
    constexpr uint32_t kPer = 16 / sizeof(S);
    for (; i + kPer <= count; i += kPer) {
      __m128i* o = reinterpret_cast<__m128i*>(out + i);
      __m128i words = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * sizeof(S)));
      if constexpr (sizeof(S) == 1) {
        const __m128i high = _mm_unpackhi_epi8(words, zero);
        words = _mm_unpacklo_epi8(words, zero);
        _mm_storeu_si128(o + 2, _mm_unpacklo_epi16(high, zero));
        _mm_storeu_si128(o + 3, _mm_unpackhi_epi16(high, zero));
      }
      _mm_storeu_si128(o, _mm_unpacklo_epi16(words, zero));
      _mm_storeu_si128(o + 1, _mm_unpackhi_epi16(words, zero));
    }
  }
#endif
  for (; i < count; ++i) out[i] = LoadUnit<S>(p, uint64_t{i} * Step);
}

// in[0, count) to units first, first + Step, ... of storage D at `base`, each cut to the unit.
template <typename D, uint32_t Step>
inline void ScatterUnits(uint8_t* base, uint64_t first, uint32_t count, const uint32_t* in) {
  uint8_t* p = base + first * sizeof(D);
  uint32_t i = 0;
#if defined(__SSE2__)
  if constexpr (Step == 1) {
    // Each value cut to its low 16 bits and sign-extended, so the signed pack keeps those bits;
    // for bytes cut to the low eight, which the unsigned pack keeps.
    const auto words = [&](uint32_t at) {
      const __m128i* v = reinterpret_cast<const __m128i*>(in + at);
      __m128i a = _mm_loadu_si128(v), b = _mm_loadu_si128(v + 1);
      if constexpr (sizeof(D) == 1) {
        const __m128i low = _mm_set1_epi32(0xFF);
        a = _mm_and_si128(a, low);
        b = _mm_and_si128(b, low);
      } else {
        a = _mm_srai_epi32(_mm_slli_epi32(a, 16), 16);
        b = _mm_srai_epi32(_mm_slli_epi32(b, 16), 16);
      }
      return _mm_packs_epi32(a, b);
    };
    constexpr uint32_t kPer = 16 / sizeof(D);
    for (; i + kPer <= count; i += kPer) {
      __m128i* o = reinterpret_cast<__m128i*>(p + i * sizeof(D));
      if constexpr (sizeof(D) == 1) {
        _mm_storeu_si128(o, _mm_packus_epi16(words(i), words(i + 8)));
      } else {
        _mm_storeu_si128(o, words(i));
      }
    }
  }
#endif
  for (; i < count; ++i) StoreUnit<D>(p, uint64_t{i} * Step, in[i]);
}

// `count` units from storage S (every InStep-th from `from`) to storage D (every OutStep-th
// from `to`), each changed.
template <typename S, typename D, uint32_t InStep, uint32_t OutStep, typename Change>
inline void MoveUnits(const uint8_t* in, uint64_t from, uint8_t* out, uint64_t to, uint64_t count,
                      const Change& change) {
  const uint8_t* p = in + from * sizeof(S);
  uint8_t* q = out + to * sizeof(D);
  for (uint64_t i = 0; i < count; ++i) {
    StoreUnit<D>(q, i * OutStep, change(LoadUnit<S>(p, i * InStep)));
  }
}

// The factor's rounding takes a few instructions a value: on a run it goes through the lanes.
template <typename S, typename D, uint32_t InStep, uint32_t OutStep>
inline void MoveUnits(const uint8_t* in, uint64_t from, uint8_t* out, uint64_t to, uint64_t count,
                      const FactorChange& change) {
  uint32_t buffer[kUnitRun];
  for (uint64_t done = 0; done < count; done += kUnitRun) {
    const uint32_t n = static_cast<uint32_t>(count - done < kUnitRun ? count - done : kUnitRun);
    GatherUnits<S, InStep>(in, from + done * InStep, n, buffer);
    change.Run(buffer, n);
    ScatterUnits<D, OutStep>(out, to + done * OutStep, n, buffer);
  }
}

// A table walk of unit steps both ways: the vector gather and scatter make the lanes cheaper.
template <typename S, typename D, uint32_t InStep, uint32_t OutStep>
inline void MoveUnits(const uint8_t* in, uint64_t from, uint8_t* out, uint64_t to, uint64_t count,
                      const TableChange& change) {
  if constexpr (InStep == 1 && OutStep == 1) {
    MoveUnits<S, D, 1, 1>(in, from, out, to, count, change.lanes);
  } else {
    const uint8_t* p = in + from * sizeof(S);
    uint8_t* q = out + to * sizeof(D);
    for (uint64_t i = 0; i < count; ++i) {
      StoreUnit<D>(q, i * OutStep, change(LoadUnit<S>(p, i * InStep)));
    }
  }
}

// Calls run(first, count) over [0, total) in runs of at most Length.
template <uint32_t Length = kUnitRun, typename Run>
inline void ForEachRun(uint64_t total, Run run) {
  for (uint64_t first = 0; first < total; first += Length) {
    const uint64_t left = total - first;
    run(first, static_cast<uint32_t>(left < Length ? left : Length));
  }
}

}  // namespace pxkt
