// The device group codecs: the 10-bit 4-byte "QVARX" group and the "QVATX Hi"/"Lo" split of
// 16-bit pixels. Families compose these rather than re-spelling the bit moves.
#pragma once

#include <cstdint>

namespace pxkt {

// 10-bit 4-byte group: bytes 0..2 hold bits 9..2 of components 0..2, byte 3 holds their bits
// 1..0 at shifts 0, 2 and 4. For RGB the components are B, G, R.
struct Group10 {
  uint32_t c0, c1, c2;
};

inline Group10 DecodeGroup10(const uint8_t* g) {
  return {(static_cast<uint32_t>(g[0]) << 2) | (g[3] & 3u),
          (static_cast<uint32_t>(g[1]) << 2) | ((g[3] >> 2) & 3u),
          (static_cast<uint32_t>(g[2]) << 2) | ((g[3] >> 4) & 3u)};
}

// Component k (0..2) of a 10-bit 4-byte group.
inline uint32_t Group10Component(const uint8_t* g, uint32_t k) {
  return (static_cast<uint32_t>(g[k]) << 2) | ((g[3] >> (2 * k)) & 3u);
}

inline void EncodeGroup10(uint32_t c0, uint32_t c1, uint32_t c2, uint8_t* g) {
  g[0] = static_cast<uint8_t>(c0 >> 2);
  g[1] = static_cast<uint8_t>(c1 >> 2);
  g[2] = static_cast<uint8_t>(c2 >> 2);
  g[3] = static_cast<uint8_t>((c0 & 3u) | ((c1 & 3u) << 2) | ((c2 & 3u) << 4));
}

// "QVATX Hi", 4 bytes per 16-bit pixel: B15..8, G15..8, R15..8, then G5 G4 R7 R6 G7 G6 B7 B6.
inline void EncodeQVATXHi(uint32_t r, uint32_t g, uint32_t b, uint8_t* out) {
  out[0] = static_cast<uint8_t>(b >> 8);
  out[1] = static_cast<uint8_t>(g >> 8);
  out[2] = static_cast<uint8_t>(r >> 8);
  out[3] = static_cast<uint8_t>((((g >> 4) & 3u) << 6) | (((r >> 6) & 3u) << 4) |
                                (((g >> 6) & 3u) << 2) | ((b >> 6) & 3u));
}

// "QVATX Lo", 2 bytes per 16-bit pixel: G1 G0 B5..B0, then R5..R0 G3 G2.
inline void EncodeQVATXLo(uint32_t r, uint32_t g, uint32_t b, uint8_t* out) {
  out[0] = static_cast<uint8_t>(((g & 3u) << 6) | (b & 0x3Fu));
  out[1] = static_cast<uint8_t>(((r & 0x3Fu) << 2) | ((g >> 2) & 3u));
}

struct Rgb16 {
  uint32_t r, g, b;
};

// Reassembles the 16-bit words from the two parts.
inline Rgb16 DecodeQVATX(const uint8_t* hi, const uint8_t* lo) {
  const uint32_t b = (static_cast<uint32_t>(hi[0]) << 8) | ((hi[3] & 3u) << 6) | (lo[0] & 0x3Fu);
  const uint32_t g = (static_cast<uint32_t>(hi[1]) << 8) | (((hi[3] >> 2) & 3u) << 6) |
                     (((hi[3] >> 6) & 3u) << 4) | ((lo[1] & 3u) << 2) | ((lo[0] >> 6) & 3u);
  const uint32_t r =
      (static_cast<uint32_t>(hi[2]) << 8) | (((hi[3] >> 4) & 3u) << 6) | ((lo[1] >> 2) & 0x3Fu);
  return {r, g, b};
}

// Raw "QVARX" lines: up to 10 bits three samples share a 4-byte group (bytes 0..2 hold their top
// eight bits, byte 3 the low two bits of 10-bit samples) and a line is padded to whole groups;
// above 10 bits every sample is one MSB-aligned little-endian word.
inline uint64_t RawQVARXLineBytes(uint32_t width, uint32_t bits) {
  return bits <= 10 ? 4 * ((static_cast<uint64_t>(width) + 2) / 3)
                    : 2 * static_cast<uint64_t>(width);
}

// Samples per group of a raw "QVARX" line: the unit a walk checks the destination against.
inline uint32_t RawQVARXGroupSamples(uint32_t bits) { return bits <= 10 ? 3 : 1; }

// Sample `column` of a raw "QVARX" line as a 16-bit MSB-aligned word: the stored byte in the top
// eight bits up to 8 bits, the 10-bit value << 6 from 9 to 10 bits, the stored word above.
inline uint32_t RawQVARXSample(const uint8_t* line, uint32_t column, uint32_t bits) {
  if (bits > 10) {
    const uint8_t* p = line + 2 * static_cast<uint64_t>(column);
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
  }
  const uint8_t* g = line + 4 * static_cast<uint64_t>(column / 3);
  if (bits <= 8) return static_cast<uint32_t>(g[column % 3]) << 8;
  return Group10Component(g, column % 3) << 6;
}

}  // namespace pxkt
