// The storage pairing dispatch and the buffer guard shared by every converter family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "layout/units.h"
#include "pxkt.h"

namespace pxkt {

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

}  // namespace pxkt
