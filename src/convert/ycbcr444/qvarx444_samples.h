// Sample access to the 4:4:4 "QVARX" YCbCr layout: per pixel Cb, Y, Cr in a 4-byte group
// (8 bits: bytes; 10 bits: high bytes plus a byte of low bits) or in three MSB-aligned
// little-endian words (12 and 16 bits).
#pragma once

#include <cstdint>

#include "convert/common/storage.h"
#include "layout/group_codecs.h"

namespace pxkt {

struct CbYCrSample {
  uint32_t cb, y, cr;
};

inline uint32_t QVARX444PixelBytes(uint32_t bitsPerComponent) {
  return bitsPerComponent <= 10 ? 4 : 6;
}

// The 8-bit values of the bytes, or the top eight bits of a 10-bit group.
struct QVARX444Bytes {
  static constexpr uint32_t kPixelBytes = 4;
  static CbYCrSample Read(const uint8_t* p) { return {p[0], p[1], p[2]}; }
};

// The 10-bit values of a group.
struct QVARX444Group10 {
  static constexpr uint32_t kPixelBytes = 4;
  static CbYCrSample Read(const uint8_t* p) {
    const Group10 v = DecodeGroup10(p);
    return {v.c0, v.c1, v.c2};
  }
};

// The whole 16-bit words.
struct QVARX444Words {
  static constexpr uint32_t kPixelBytes = 6;
  static CbYCrSample Read(const uint8_t* p) {
    return {LoadLe16(p), LoadLe16(p + 2), LoadLe16(p + 4)};
  }
};

// The high byte of each word: the top eight bits of a 12- or 16-bit value.
struct QVARX444HighBytes {
  static constexpr uint32_t kPixelBytes = 6;
  static CbYCrSample Read(const uint8_t* p) { return {p[1], p[3], p[5]}; }
};

}  // namespace pxkt
