// The storage pairing dispatch shared by every converter family.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "layout/extent.h"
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

}  // namespace pxkt
