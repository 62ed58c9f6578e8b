// Grey pixels written a run at a time: each value three times, as bytes or as little-endian
// words. A byte pixel is one 4-byte store whose spare byte the next pixel overwrites, four word
// pixels make three 64-bit words; a run's last pixel is written byte by byte, so no store passes
// the run's end. The raw "QVARX" line readers fill the runs.
#pragma once

#include <cstdint>
#include <cstring>

#include "convert/common/group_lanes.h"
#include "layout/units.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pxkt {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kGreyWords = true;
#else
inline constexpr bool kGreyWords = false;
#endif

// floor(v * 255 / (2^n - 1)) for every v < 2^n as the high half of v * m shifted right by
// `shift`, for 9 <= n <= 16: one 16-bit high multiply and a shift a value. Each pair is the
// search's smallest shift for its depth; a test checks it on every value.
struct WordGreyScale {
  uint16_t m;
  uint8_t shift;
};

inline WordGreyScale WordGreyScaleOf(uint32_t n) {
  static constexpr WordGreyScale kScales[8] = {{32704, 0}, {16336, 0}, {8164, 0},  {4081, 0},
                                               {8161, 2},  {16321, 4}, {32641, 6}, {65281, 8}};
  return kScales[n - 9];
}

#if defined(__SSE2__)
// Each 32-bit lane's grey value, below 256, as its pixel's three bytes.
inline __m128i GreyPixelLanes(__m128i grey) {
  return _mm_or_si128(_mm_or_si128(grey, _mm_slli_epi32(grey, 8)), _mm_slli_epi32(grey, 16));
}
#endif

// out[3i], out[3i + 1], out[3i + 2] = the low byte of g[i], for i < count. Four values a step
// through the group lanes, each value's lane its pixel's three bytes; then each pixel but the
// last is one 4-byte store whose fourth byte the next pixel overwrites.
inline void WriteGreyBytes(uint8_t* out, const uint32_t* g, uint32_t count) {
  uint32_t i = 0;
#if defined(__SSE2__)
  i = static_cast<uint32_t>(NarrowGroupLanes(
      reinterpret_cast<const uint8_t*>(g), out, count,
      [](__m128i v) { return GreyPixelLanes(_mm_and_si128(v, _mm_set1_epi32(0xFF))); }));
  out += 3 * i;
#endif
  if constexpr (kGreyWords) {
    for (; i + 1 < count; ++i, out += 3) {
      const uint32_t pixel = (g[i] & 0xFFu) * 0x010101u;
      std::memcpy(out, &pixel, 4);
    }
  }
  for (; i < count; ++i, out += 3) out[0] = out[1] = out[2] = static_cast<uint8_t>(g[i]);
}

// Three little-endian words of the low 16 bits of g[i] at out + 6i, for i < count.
inline void WriteGreyWords(uint8_t* out, const uint32_t* g, uint32_t count) {
  uint32_t i = 0;
#if defined(__SSE2__)
  // Eight pixels as three 16-byte stores: the words in order, each repeated three times by
  // word shuffles within the halves.
  for (; i + 8 <= count; i += 8, out += 48) {
    const auto low16 = [](const uint32_t* p) {
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
      // Sign-extended low halves pack without saturating.
      return _mm_srai_epi32(_mm_slli_epi32(w, 16), 16);
    };
    const __m128i x = _mm_packs_epi32(low16(g + i), low16(g + i + 4));
    const __m128i lo = _mm_unpacklo_epi64(x, x), hi = _mm_unpackhi_epi64(x, x);
    const __m128i o0 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, _MM_SHUFFLE(1, 0, 0, 0)),
                                           _MM_SHUFFLE(2, 2, 1, 1));
    const __m128i o1 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 3, 3, 2)),
                                           _MM_SHUFFLE(1, 0, 0, 0));
    const __m128i o2 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, _MM_SHUFFLE(2, 2, 1, 1)),
                                           _MM_SHUFFLE(3, 3, 3, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), o0);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), o1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), o2);
  }
#endif
  if constexpr (kGreyWords) {
    for (; i + 4 <= count; i += 4, out += 24) {
      const uint64_t u0 = g[i] & 0xFFFFu, u1 = g[i + 1] & 0xFFFFu, u2 = g[i + 2] & 0xFFFFu,
                     u3 = g[i + 3] & 0xFFFFu;
      const uint64_t w0 = u0 | u0 << 16 | u0 << 32 | u1 << 48;
      const uint64_t w1 = u1 | u1 << 16 | u2 << 32 | u2 << 48;
      const uint64_t w2 = u2 | u3 << 16 | u3 << 32 | u3 << 48;
      std::memcpy(out, &w0, 8);
      std::memcpy(out + 8, &w1, 8);
      std::memcpy(out + 16, &w2, 8);
    }
  }
  for (; i < count; ++i, out += 6) {
    StoreLe16(out, g[i]);
    StoreLe16(out + 2, g[i]);
    StoreLe16(out + 4, g[i]);
  }
}

// Samples [x, x + count) of a raw "QVARX" line: kind 8 reads the byte of each grouped sample (its
// top eight bits), kind 10 the 10-bit value of a group, kind 16 the word.
template <uint32_t Kind>
inline void ReadRawQVARXRun(const uint8_t* line, uint64_t x, uint32_t count, uint32_t* out) {
  if constexpr (Kind == 16) {
    const uint8_t* p = line + 2 * x;
    for (uint32_t i = 0; i < count; ++i) out[i] = LoadLe16(p + 2 * uint64_t{i});
  } else {
    const auto one = [](const uint8_t* g, uint32_t k) {
      return Kind == 8 ? uint32_t{g[k]} : (uint32_t{g[k]} << 2 | (g[3] >> (2 * k) & 3u));
    };
    const uint8_t* g = line + 4 * (x / 3);
    uint32_t k = static_cast<uint32_t>(x % 3), i = 0;
    // A run that starts inside a group finishes that group first.
    for (; k != 0 && i < count; ++i) {
      out[i] = one(g, k);
      if (++k == 3) {
        k = 0;
        g += 4;
      }
    }
    for (; i + 3 <= count; i += 3, g += 4) {
      out[i] = one(g, 0);
      out[i + 1] = one(g, 1);
      out[i + 2] = one(g, 2);
    }
    for (k = 0; i < count; ++i, ++k) out[i] = one(g, k);
  }
}

// The grey pixel of each byte value as its three bytes in a 32-bit word (the fourth byte 0),
// from grey(v), of which the low byte counts.
struct GreyTriples {
  uint32_t pixel[256];
  template <typename Grey>
  explicit GreyTriples(Grey grey) {
    for (uint32_t v = 0; v < 256; ++v) pixel[v] = (grey(v) & 0xFFu) * 0x010101u;
  }
  void Write(uint8_t* out, uint8_t v) const {
    out[0] = out[1] = out[2] = static_cast<uint8_t>(pixel[v]);
  }
  // The three bytes and one more, which the next pixel overwrites.
  void WriteWide(uint8_t* out, uint8_t v) const { std::memcpy(out, &pixel[v], 4); }
};

// Grey pixels of the bytes at in[0], in[Step], ... for `count` pixels at `out`.
template <uint32_t Step>
inline void WriteGreyOfBytes(uint8_t* out, const uint8_t* in, uint64_t count,
                             const GreyTriples& t) {
  uint64_t i = 0;
  if constexpr (kGreyWords) {
    for (; i + 1 < count; ++i, out += 3) t.WriteWide(out, in[Step * i]);
  }
  for (; i < count; ++i, out += 3) t.Write(out, in[Step * i]);
}

// Grey pixels of samples [x, width) of a raw "QVARX" line through the bytes of its samples: the
// group bytes up to 10 bits, the high bytes of the words above.
inline void WriteGreyOfRawQVARXLine(uint8_t* out, const uint8_t* line, uint64_t x, uint64_t width,
                                    bool grouped, const GreyTriples& t) {
  if (!grouped) {
    WriteGreyOfBytes<2>(out, line + 2 * x + 1, width - x, t);
    return;
  }
  const uint8_t* g = line + 4 * (x / 3);
  // A line that starts inside a group finishes that group first.
  for (uint32_t k = static_cast<uint32_t>(x % 3); k != 0 && x < width; ++x, out += 3) {
    t.Write(out, g[k]);
    if (++k == 3) {
      k = 0;
      g += 4;
    }
  }
  if constexpr (kGreyWords) {
    // Whole groups while a sample follows them on the line.
    for (; x + 3 < width; x += 3, g += 4, out += 9) {
      t.WriteWide(out, g[0]);
      t.WriteWide(out + 3, g[1]);
      t.WriteWide(out + 6, g[2]);
    }
  }
  for (uint32_t k = 0; x < width; ++x, out += 3) {
    t.Write(out, g[k]);
    if (++k == 3) {
      k = 0;
      g += 4;
    }
  }
}

// Runs of a raw "QVARX" line start at whole groups.
inline constexpr uint32_t kRawQVARXRun = 255;

}  // namespace pxkt
