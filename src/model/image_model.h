// Frame parameters: the default record, the buffer-size rule and the colorimetry table.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

struct ColorimetryCoefficients {
  double kr;
  double kg;
  double kb;
  double cbScale;
  double crScale;
};

// Indexed by colorimetry - 1; callers check colorimetry is 1..3 before indexing.
extern const ColorimetryCoefficients kColorimetryTable[3];

inline bool IsValidColorimetry(uint32_t colorimetry) {
  return colorimetry >= 1 && colorimetry <= 3;
}

PXKT_ImageParameters DefaultImageParameters();

// Bytes a frame with these parameters occupies; 0 when the combination has no layout.
uint64_t RequiredBufferSize(const PXKT_ImageParameters& params);

// 1 byte per component up to 8 bits, a 16-bit word above.
inline uint32_t StorageBytes(uint32_t bitsPerComponent) { return bitsPerComponent <= 8 ? 1 : 2; }
inline uint32_t StorageBits(uint32_t bitsPerComponent) { return bitsPerComponent <= 8 ? 8 : 16; }

}  // namespace pxkt
