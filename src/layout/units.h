// Storage units: how a component of a given depth is held in the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pxkt.h"

namespace pxkt {

// A component of 8 bits or less is a byte, one of 9 to 16 bits a little-endian word.
inline uint32_t StorageBytes(uint32_t bitsPerComponent) { return bitsPerComponent <= 8 ? 1 : 2; }
inline uint32_t StorageBits(uint32_t bitsPerComponent) { return bitsPerComponent <= 8 ? 8 : 16; }

// The size rule switches to words at 10 bits, not 9 (and the "QVARX" rows at 11): a 9-bit frame
// is sized in bytes although its samples are words, so guards check the walk's own extent too.
inline uint64_t SizeRuleUnitBytes(uint32_t bitsPerComponent) {
  return bitsPerComponent < 10 ? 1 : 2;
}

// Effective read/write depth: the value's own depth when LSB-aligned, the whole unit when MSB.
inline uint32_t EffectiveDepth(const PXKT_ImageParameters& p) {
  if (p.alignment == Alignment::MSB) return StorageBits(p.bitsPerComponent);
  return p.bitsPerComponent;
}

template <typename T>
inline uint32_t LoadUnit(const uint8_t* base, size_t index);

template <>
inline uint32_t LoadUnit<uint8_t>(const uint8_t* base, size_t index) {
  return base[index];
}

template <>
inline uint32_t LoadUnit<uint16_t>(const uint8_t* base, size_t index) {
  const uint8_t* p = base + 2 * index;
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8);
}

template <typename T>
inline void StoreUnit(uint8_t* base, size_t index, uint32_t value);

template <>
inline void StoreUnit<uint8_t>(uint8_t* base, size_t index, uint32_t value) {
  base[index] = static_cast<uint8_t>(value);
}

template <>
inline void StoreUnit<uint16_t>(uint8_t* base, size_t index, uint32_t value) {
  uint8_t* p = base + 2 * index;
  p[0] = static_cast<uint8_t>(value);
  p[1] = static_cast<uint8_t>(value >> 8);
}

inline uint32_t LoadLe16(const uint8_t* p) { return LoadUnit<uint16_t>(p, 0); }
inline void StoreLe16(uint8_t* p, uint32_t value) { StoreUnit<uint16_t>(p, 0, value); }

template <typename T>
inline constexpr uint32_t kUnitBits = sizeof(T) * 8;

template <typename T>
inline constexpr uint32_t kUnitAllOnes = sizeof(T) == 1 ? 0xFFu : 0xFFFFu;

template <typename T>
struct UnitTag {
  using type = T;
};

}  // namespace pxkt
