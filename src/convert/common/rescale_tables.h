// RescaleDepth from 8-bit storage as tables: a byte takes 256 values, so one table per depth
// pair holds every result exactly as RescaleDepth gives it.
#pragma once

#include <cstdint>

namespace pxkt {

// The results of RescaleDepth(v, fromBits, toBits) for v = 0..255, fromBits 1..8, toBits 1..16;
// null outside those depths, and while the fast paths are switched off.
const uint32_t* RescaleTable8(int fromBits, int toBits);

// Whether that table widens (fromBits < toBits) and float(v) x factor + 0.5f, truncated, gives its
// value for every v, so that a vector form of those three steps is exact on any byte.
bool RescaleTable8HalfUp(int fromBits, int toBits);

}  // namespace pxkt
