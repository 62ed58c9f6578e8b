// The arrays a converter of the 4:2:2 and 4:2:0 families fills from its source, converts with one
// colour block kernel call and writes out; the moves between storage units and the arrays they
// share, over fixed storage types with no per-unit dispatch; and the bands of lines they run in.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "convert/common/colour_blocks.h"
#include "convert/common/fast_kernels.h"
#include "engine/row_bands.h"
#include "platform/worker_pool.h"

namespace pxkt {

// Pixel pairs per block: both pixels of a pair take a slot of each array.
inline constexpr uint64_t kColourBlockPairs = kColourBlock / 2;

// Three component arrays of one block.
struct ColourBlockArrays {
  uint16_t a[kColourBlock], b[kColourBlock], c[kColourBlock];
};

// The YCbCr to RGB kernel with its form, or null where the fast paths are off or the matrix is
// not defined for the frame (the plain code then runs, as the reference).
struct YCbCrToRgbBlocks {
  YCbCrToRgbBlockRow row;
  YCbCrToRgbBlockForm form;

  YCbCrToRgbBlocks(uint32_t colorimetry, int workingBits, int toBits, bool fullRange)
      : row(ActiveFastKernels().YCbCrToRgbBlock),
        form(colorimetry, workingBits, toBits, fullRange) {
    if (!form.valid()) row = nullptr;
  }

  explicit operator bool() const { return row != nullptr; }

  // Converts the first `n` values of `in` (Y, Cb, Cr) into `out` (R, G, B).
  void operator()(const ColourBlockArrays& in, ColourBlockArrays& out, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, out.a, out.b, out.c, n);
  }
};

// The RGB to YCbCr kernel with its form, or null as above.
struct RgbToYCbCrBlocks {
  RgbToYCbCrBlockRow row;
  RgbToYCbCrBlockForm form;

  RgbToYCbCrBlocks(uint32_t colorimetry, int fromBits, int toBits, bool fullRange)
      : row(ActiveFastKernels().RgbToYCbCrBlock), form(colorimetry, fromBits, toBits, fullRange) {
    if (!form.valid()) row = nullptr;
  }

  explicit operator bool() const { return row != nullptr; }

  // The first `n` values of `in` (R, G, B) to Y, Cb, Cr in `out`.
  void operator()(const ColourBlockArrays& in, ColourBlockArrays& out, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, out.a, out.b, out.c, n);
  }
  // Their luma alone, into `luma`.
  void Luma(const ColourBlockArrays& in, uint16_t* luma, uint64_t n) const {
    ConvertColourBlock(row, form, in.a, in.b, in.c, luma, nullptr, nullptr, n);
  }
};

// Calls lines(first, count) over bands of `height` lines on the worker pool, cut as the row-band
// runs cut a frame of that height (whole line pairs with `evenBands`); on the calling thread when
// one band is planned. Bands write disjoint lines, so they need no order.
template <typename Lines>
void ForEachLineBand(uint64_t height, bool evenBands, const Lines& lines) {
  if (height == 0) return;
  const BandLayout plan = height > UINT32_MAX
                              ? BandLayout{1, 0}
                              : PlanRowBands(static_cast<uint32_t>(height), evenBands, 0);
  if (plan.tasks <= 1) {
    lines(uint64_t{0}, height);
    return;
  }
  struct Run {
    const Lines* lines;
    uint64_t height;
    BandLayout plan;
  } run{&lines, height, plan};
  RunIndexed(
      plan.tasks,
      [](void* context, size_t index) {
        const Run& r = *static_cast<const Run*>(context);
        const uint64_t first = static_cast<uint64_t>(index) * r.plan.linesPerBand;
        if (first >= r.height) return;
        const uint64_t rest = r.height - first;
        const uint64_t count =
            index + 1 == r.plan.tasks || rest < r.plan.linesPerBand ? rest : r.plan.linesPerBand;
        (*r.lines)(first, count);
      },
      &run);
}

// One value into unit `i` of storage D: a byte, or a little-endian word.
template <typename D>
PXKT_ALWAYS_INLINE void PutUnit(uint8_t* out, uint64_t i, uint16_t v) {
  if constexpr (sizeof(D) == 1) {
    out[i] = static_cast<uint8_t>(v);
  } else {
    out[2 * i] = static_cast<uint8_t>(v);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
}

// One value from unit `i` of storage S.
template <typename S>
PXKT_ALWAYS_INLINE uint16_t GetUnit(const uint8_t* in, uint64_t i) {
  if constexpr (sizeof(S) == 1) {
    return in[i];
  } else {
    return static_cast<uint16_t>(in[2 * i] | (in[2 * i + 1] << 8));
  }
}

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kLittleEndianHost = true;
#else
inline constexpr bool kLittleEndianHost = false;
#endif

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

// `n` pixels of R, G, B arrays to packed units of storage D from `out` on, `Components` units a
// pixel; a fourth unit is the storage's all-ones alpha. The units are built in 64-bit words and
// stored whole (four 3-byte pixels, two 6-byte ones, one 4 or 8-byte one a step), every unit cut
// to its storage as a byte or word store would cut it.
template <typename D, uint32_t Components>
inline void StoreRgbBlock(uint8_t* out, const ColourBlockArrays& rgb, uint64_t n) {
  constexpr uint16_t kAlpha = static_cast<uint16_t>(kUnitAllOnes<D>);
  constexpr uint64_t kMask = sizeof(D) == 1 ? 0xFFu : 0xFFFFu;
  constexpr uint32_t kBits = 8 * sizeof(D);
  const auto unit = [&](const uint16_t* c, uint64_t i, uint32_t slot) {
    return (c[i] & kMask) << (kBits * slot);
  };
  uint64_t i = 0;
  if constexpr (Components == 4) {
    constexpr uint64_t kAlphaUnit = uint64_t{kAlpha} << (3 * kBits);
    for (; i < n; ++i) {
      PutLe<4 * sizeof(D)>(out + 4 * sizeof(D) * i,
                           unit(rgb.a, i, 0) | unit(rgb.b, i, 1) | unit(rgb.c, i, 2) | kAlphaUnit);
    }
  } else if constexpr (sizeof(D) == 1) {
    for (; i + 4 <= n; i += 4) {
      uint8_t* const p = out + 3 * i;
      PutLe<8>(p, unit(rgb.a, i, 0) | unit(rgb.b, i, 1) | unit(rgb.c, i, 2) |
                      unit(rgb.a, i + 1, 3) | unit(rgb.b, i + 1, 4) | unit(rgb.c, i + 1, 5) |
                      unit(rgb.a, i + 2, 6) | unit(rgb.b, i + 2, 7));
      PutLe<4>(p + 8, unit(rgb.c, i + 2, 0) | unit(rgb.a, i + 3, 1) | unit(rgb.b, i + 3, 2) |
                          unit(rgb.c, i + 3, 3));
    }
  } else {
    for (; i + 2 <= n; i += 2) {
      uint8_t* const p = out + 6 * i;
      PutLe<8>(p,
               unit(rgb.a, i, 0) | unit(rgb.b, i, 1) | unit(rgb.c, i, 2) | unit(rgb.a, i + 1, 3));
      PutLe<4>(p + 8, unit(rgb.b, i + 1, 0) | unit(rgb.c, i + 1, 1));
    }
  }
  for (; i < n; ++i) {
    PutUnit<D>(out, Components * i, rgb.a[i]);
    PutUnit<D>(out, Components * i + 1, rgb.b[i]);
    PutUnit<D>(out, Components * i + 2, rgb.c[i]);
    if constexpr (Components == 4) PutUnit<D>(out, Components * i + 3, kAlpha);
  }
}

// The moves between storage units and the arrays, 16 bytes at a time with SSE2 (part of every
// x86-64 processor) where the compiler targets it; each moves the very values the unit loop moves.
#if defined(__SSE2__)
namespace detail {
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
  for (int j = 0; j < kRegisters; ++j) v[j] = Load16(in + 16 * j);
  for (int pass = 0; pass < kPasses; ++pass) {
    __m128i t[6];
    for (int j = 0; j < kHalf; ++j) {
      if constexpr (sizeof(S) == 1) {
        t[2 * j] = _mm_unpacklo_epi8(v[j], v[j + kHalf]);
        t[2 * j + 1] = _mm_unpackhi_epi8(v[j], v[j + kHalf]);
      } else {
        t[2 * j] = _mm_unpacklo_epi16(v[j], v[j + kHalf]);
        t[2 * j + 1] = _mm_unpackhi_epi16(v[j], v[j + kHalf]);
      }
    }
    for (int j = 0; j < kRegisters; ++j) v[j] = t[j];
  }
}
}  // namespace detail
#endif

// out[i] = unit i of storage S from `in` on, for i < n.
template <typename S>
inline void LoadUnits(const uint8_t* in, uint16_t* out, uint64_t n) {
  uint64_t i = 0;
  if constexpr (sizeof(S) == 2 && kLittleEndianHost) {
    std::memcpy(out, in, 2 * n);
    return;
  }
#if defined(__SSE2__)
  if constexpr (sizeof(S) == 1) {
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
      const __m128i v = detail::Load16(in + i);
      detail::Store16(out + i, _mm_unpacklo_epi8(v, zero));
      detail::Store16(out + i + 8, _mm_unpackhi_epi8(v, zero));
    }
  }
#endif
  for (; i < n; ++i) out[i] = GetUnit<S>(in, i);
}

// out[2i] = out[2i + 1] = unit i of storage S from `in` on, for i < n: a pair's chroma for both
// of its pixels.
template <typename S>
inline void LoadUnitsTwice(const uint8_t* in, uint16_t* out, uint64_t n) {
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
    detail::Store16(out + 2 * i, _mm_unpacklo_epi16(v, v));
    detail::Store16(out + 2 * i + 8, _mm_unpackhi_epi16(v, v));
  }
#endif
  for (; i < n; ++i) {
    const uint16_t v = GetUnit<S>(in, i);
    out[2 * i] = v;
    out[2 * i + 1] = v;
  }
}

// Unit i of storage D from `out` on = in[i], for i < n.
template <typename D>
inline void StoreUnits(uint8_t* out, const uint16_t* in, uint64_t n) {
  uint64_t i = 0;
  if constexpr (sizeof(D) == 2 && kLittleEndianHost) {
    std::memcpy(out, in, 2 * n);
    return;
  }
#if defined(__SSE2__)
  if constexpr (sizeof(D) == 1) {
    for (; i + 16 <= n; i += 16) {
      detail::Store16(out + i, _mm_packus_epi16(detail::LowBytes(detail::Load16(in + i)),
                                                detail::LowBytes(detail::Load16(in + i + 8))));
    }
  }
#endif
  for (; i < n; ++i) PutUnit<D>(out, i, in[i]);
}

// Units 2i and 2i + 1 of storage D from `out` on = a[i] and b[i], for i < n: the luma of a row's
// even and odd pixels.
template <typename D>
inline void StoreUnitPairs(uint8_t* out, const uint16_t* a, const uint16_t* b, uint64_t n) {
  uint64_t i = 0;
#if defined(__SSE2__)
  for (; i + 8 <= n; i += 8) {
    const __m128i va = detail::Load16(a + i), vb = detail::Load16(b + i);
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
    PutUnit<D>(out, 2 * i, a[i]);
    PutUnit<D>(out, 2 * i + 1, b[i]);
  }
}

// `pairs` groups of four units Cb, Y0, Cr, Y1 of storage S into Y (a), Cb (b) and Cr (c), both
// pixels of a pair repeating its chroma. `HighBytes` reads byte storage as the high bytes of
// little-endian words, eight bytes a group.
template <typename S, bool HighBytes = false>
inline void LoadPairGroups(const uint8_t* in, ColourBlockArrays& ycc, uint64_t pairs) {
  constexpr uint64_t kGroupBytes = HighBytes ? 8 : 4 * sizeof(S);
  uint64_t k = 0;
#if defined(__SSE2__)
  for (; k + 4 <= pairs; k += 4) {
    const uint8_t* g = in + kGroupBytes * k;
    __m128i first, second;
    if constexpr (HighBytes) {
      first = _mm_srli_epi16(detail::Load16(g), 8);
      second = _mm_srli_epi16(detail::Load16(g + 16), 8);
    } else if constexpr (sizeof(S) == 1) {
      const __m128i v = detail::Load16(g);
      first = _mm_unpacklo_epi8(v, _mm_setzero_si128());
      second = _mm_unpackhi_epi8(v, _mm_setzero_si128());
    } else {
      first = detail::Load16(g);
      second = detail::Load16(g + 16);
    }
    detail::SplitPairWords(first, second, ycc.a + 2 * k, ycc.b + 2 * k, ycc.c + 2 * k);
  }
#endif
  for (; k < pairs; ++k) {
    const uint8_t* g = in + kGroupBytes * k;
    uint16_t u[4];
    for (uint64_t j = 0; j < 4; ++j) u[j] = HighBytes ? g[2 * j + 1] : GetUnit<S>(g, j);
    ycc.a[2 * k] = u[1];
    ycc.a[2 * k + 1] = u[3];
    ycc.b[2 * k] = u[0];
    ycc.b[2 * k + 1] = u[0];
    ycc.c[2 * k] = u[2];
    ycc.c[2 * k + 1] = u[2];
  }
}

// `n` pixels of packed RGB units of storage S from `in` on, `components` units a pixel, into the
// arrays (R, G, B); the stride is a template constant so the loop has none to multiply.
template <typename S, uint32_t Components>
inline void LoadRgbBlock(const uint8_t* in, ColourBlockArrays& rgb, uint64_t n) {
  uint64_t i = 0;
#if defined(__SSE2__)
  // Each channel's units of one run: two registers of 3-unit pixels, one of 4-unit pixels.
  constexpr int kPerChannel = Components == 3 ? 2 : 1;
  constexpr uint64_t kStep = 16 * kPerChannel / sizeof(S);
  uint16_t* const out[3] = {rgb.a, rgb.b, rgb.c};
  for (; i + kStep <= n; i += kStep) {
    __m128i v[6];
    detail::SplitPixels<S, Components>(in + Components * sizeof(S) * i, v);
    for (int c = 0; c < 3; ++c) {
      for (int r = 0; r < kPerChannel; ++r) {
        const __m128i units = v[kPerChannel * c + r];
        uint16_t* const to = out[c] + i + 16 / sizeof(S) * r;
        if constexpr (sizeof(S) == 1) {
          detail::Store16(to, _mm_unpacklo_epi8(units, _mm_setzero_si128()));
          detail::Store16(to + 8, _mm_unpackhi_epi8(units, _mm_setzero_si128()));
        } else {
          detail::Store16(to, units);
        }
      }
    }
  }
#endif
  for (; i < n; ++i) {
    rgb.a[i] = GetUnit<S>(in, Components * i);
    rgb.b[i] = GetUnit<S>(in, Components * i + 1);
    rgb.c[i] = GetUnit<S>(in, Components * i + 2);
  }
}

// The even and the odd pixels of `pairs` pairs of packed RGB into two sets of arrays.
template <typename S, uint32_t Components>
inline void LoadRgbPairs(const uint8_t* in, ColourBlockArrays& even, ColourBlockArrays& odd,
                         uint64_t pairs) {
  uint64_t k = 0;
#if defined(__SSE2__)
  constexpr int kPerChannel = Components == 3 ? 2 : 1;
  constexpr uint64_t kStep = 8 * kPerChannel / sizeof(S);
  uint16_t* const evens[3] = {even.a, even.b, even.c};
  uint16_t* const odds[3] = {odd.a, odd.b, odd.c};
  for (; k + kStep <= pairs; k += kStep) {
    __m128i v[6];
    detail::SplitPixels<S, Components>(in + 2 * Components * sizeof(S) * k, v);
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
    const uint64_t u = 2 * Components * k;
    even.a[k] = GetUnit<S>(in, u);
    even.b[k] = GetUnit<S>(in, u + 1);
    even.c[k] = GetUnit<S>(in, u + 2);
    odd.a[k] = GetUnit<S>(in, u + Components);
    odd.b[k] = GetUnit<S>(in, u + Components + 1);
    odd.c[k] = GetUnit<S>(in, u + Components + 2);
  }
}

}  // namespace pxkt
