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

// Pixels [0, pixels) of storage D and `Units` units (3, or 4 with the storage's all-ones alpha)
// at `out` from the R, G, B bytes at `rgb8`, each through `table`.
template <typename D, uint32_t Units>
inline void RescaleRgbBytes(const uint8_t* rgb8, uint64_t pixels, const uint32_t* table,
                            uint8_t* out) {
  static_assert(Units == 3 || Units == 4, "three components, or three and an alpha");
  for (uint64_t i = 0; i < pixels; ++i) {
    StoreUnit<D>(out, Units * i, table[rgb8[3 * i]]);
    StoreUnit<D>(out, Units * i + 1, table[rgb8[3 * i + 1]]);
    StoreUnit<D>(out, Units * i + 2, table[rgb8[3 * i + 2]]);
    if constexpr (Units == 4) StoreUnit<D>(out, Units * i + 3, kUnitAllOnes<D>);
  }
}

}  // namespace pxkt
