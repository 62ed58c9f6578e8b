// RescaleDepth upwards over runs of storage units, many values at a time: the lanes do the very
// single-precision multiply and round the per-value code does, so every unit is its result.
#pragma once

#include <cstdint>

namespace pxkt {

// True when ScaleUpRun gives RescaleDepth(v, fromBits, toBits) for every value a source unit of
// `sourceBytes` bytes can hold: a widening whose largest product stays below 2^23, where a float
// is rounded by one add and a truncation.
bool CanScaleUpRun(uint32_t sourceBytes, int fromBits, int toBits);

// Unit i of `out` (of D) = RescaleDepth(unit i of `in` (of S), fromBits, toBits) for i < count,
// the low bits a unit keeps. S and D are uint8_t or uint16_t; only where CanScaleUpRun holds.
template <typename S, typename D>
void ScaleUpRun(const uint8_t* in, uint8_t* out, uint64_t count, int fromBits, int toBits);

}  // namespace pxkt
