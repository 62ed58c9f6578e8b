// 8-bit RGB of a lane kernel at another destination depth. The inverse matrix at a working depth
// of 8 bits gives the same values whatever the destination depth, which then takes RescaleDepth
// of each value: the lane kernel's bytes through the table of those 256 results are the bytes of
// the per-pixel code.
#pragma once

#include <cstdint>

#include "convert/common/rescale_tables.h"
#include "layout/units.h"

namespace pxkt {

// Pairs a lane run converts into its byte buffer at a time.
inline constexpr uint64_t kLaneRunPairs = 128;

// Units [0, count) of storage D at `out` from the bytes at `rgb8`, each through `table`.
template <typename D>
inline void RescaleRgbBytes(const uint8_t* rgb8, uint64_t count, const uint32_t* table,
                            uint8_t* out) {
  for (uint64_t i = 0; i < count; ++i) StoreUnit<D>(out, i, table[rgb8[i]]);
}

}  // namespace pxkt
