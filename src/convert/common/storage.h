// Storage units and buffer guards shared by every converter family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pxkt.h"

namespace pxkt {

// A component of 8 bits or less is a byte, one of 9 to 16 bits a little-endian word.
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

// Calls fn(UnitTag<Src>{}, UnitTag<Dst>{}) with the storage types the two depths select, so a
// generic lambda is written once for the four pairings.
template <typename Fn>
inline auto DispatchStorage(uint32_t sourceBits, uint32_t destinationBits, Fn&& fn) {
  if (sourceBits <= 8) {
    if (destinationBits <= 8) return fn(UnitTag<uint8_t>{}, UnitTag<uint8_t>{});
    return fn(UnitTag<uint8_t>{}, UnitTag<uint16_t>{});
  }
  if (destinationBits <= 8) return fn(UnitTag<uint16_t>{}, UnitTag<uint8_t>{});
  return fn(UnitTag<uint16_t>{}, UnitTag<uint16_t>{});
}

// True when the image has a buffer of at least `bytes` bytes.
inline bool Covers(const PXKT_Image& image, uint64_t bytes) {
  return bytes == 0 || (image.data != nullptr && image.size >= bytes);
}

// Effective read/write depth: the value's own depth when LSB-aligned, the whole unit when MSB.
inline uint32_t EffectiveDepth(const PXKT_ImageParameters& p) {
  if (p.alignment == Alignment::MSB) return p.bitsPerComponent <= 8 ? 8 : 16;
  return p.bitsPerComponent;
}

}  // namespace pxkt
