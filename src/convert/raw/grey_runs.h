// Grey pixels written a run at a time: each value three times, as bytes or as little-endian
// words. Eight byte pixels (or four word pixels) make three 64-bit words, so the stores are whole
// words instead of three narrow stores a pixel; the pixels left over are written one by one.
#pragma once

#include <cstdint>
#include <cstring>

#include "layout/units.h"

namespace pxkt {

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
inline constexpr bool kGreyWords = true;
#else
inline constexpr bool kGreyWords = false;
#endif

// out[3i], out[3i + 1], out[3i + 2] = the low byte of g[i], for i < count. Each pixel but the
// last is one 4-byte store whose fourth byte the next pixel overwrites.
inline void WriteGreyBytes(uint8_t* out, const uint32_t* g, uint32_t count) {
  uint32_t i = 0;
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

// Runs of a raw "QVARX" line start at whole groups.
inline constexpr uint32_t kRawQVARXRun = 255;

}  // namespace pxkt
