// Faster row kernels of the busiest conversions, chosen once per process from what the processor
// supports. A kernel converts the bulk of a run in whole blocks and returns how many units it
// took; the caller converts the rest with its plain per-unit code, so no kernel has a tail and
// the plain code stays the reference for every byte.
#pragma once

#include <cstdint>

#include "convert/common/fixed_point_lanes.h"

namespace pxkt {

struct FastKernels {
  // 8-byte "QVARX" 4:2:2 groups to 8-bit RGB through the top byte of each word; unit: one pair.
  uint64_t (*qvarx422ToRgb8)(const uint8_t* groups, uint8_t* rgb, uint64_t pairs,
                             const FixedPointLanes& k) = nullptr;
};

// The kernels of this process; all empty while the fast paths are switched off.
const FastKernels& ActiveFastKernels();

// The AVX2 set, for processors that have it.
FastKernels Avx2FastKernels();

}  // namespace pxkt
