// Every kernel table entry as a row that can be called alone: the bytes each of its planes
// holds for a given number of units, the lanes it can run with, and a call through any table.
// The row tests hold each entry of the processor's table against its C row on the same random
// rows; the benchmark times the two on the same rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "convert/common/fast_kernels.h"

namespace pxkt_test {

// Bytes of one plane for `units` units, the bytes an entry may read past them included.
using PlaneBytes = uint64_t (*)(uint64_t units);

struct RowPlanes {
  const uint8_t* in[3] = {nullptr, nullptr, nullptr};
  uint8_t* out[3] = {nullptr, nullptr, nullptr};
};

struct KernelRow {
  const char* name;        // as the registrations name it; the C row adds _C, the AVX2 row _Avx2
  uint64_t block;          // units a faster row takes at a time
  bool stopsAtExceptions;  // may stop before a block whose chroma has no exact lane form
  std::vector<PlaneBytes> inputs, outputs;
  std::vector<std::string> variants;  // the lanes or factors a call runs with
  uint64_t (*call)(const pxkt::FastKernels& table, const RowPlanes& planes, uint64_t units,
                   size_t variant);
  // Whether `table` holds the C row for this entry.
  bool (*isC)(const pxkt::FastKernels& table);
  // Sets this entry of `table` to a C row that counts its calls in RowCalls().
  void (*count)(pxkt::FastKernels& table);
  // The bytes of output plane `plane` that `units` units write in a variant, where that is not
  // the whole of `outputs` (entries with two output forms).
  uint64_t (*written)(size_t variant, size_t plane, uint64_t units) = nullptr;
  // The alignment every plane start needs: 2 for planes of 16-bit values, which the C row reads
  // and writes as uint16_t.
  size_t alignment = 1;

  // A plane start `misalign` bytes past a boundary, moved back to the alignment the planes need.
  size_t Misalign(size_t misalign) const { return misalign - misalign % alignment; }

  uint64_t Written(size_t variant, size_t plane, uint64_t units) const {
    return written != nullptr ? written(variant, plane, units) : outputs[plane](units);
  }
};

// Every entry of the kernel table, in the table's order.
const std::vector<KernelRow>& KernelRows();

// Calls of each counting row since the last reset, indexed as KernelRows().
uint64_t RowCalls(size_t entry);
void ResetRowCalls();

// The C rows, each counting its calls.
pxkt::FastKernels CountingCRows();

// Deterministic bytes for the row tests and the benchmark.
void FillRows(uint8_t* data, size_t bytes, uint32_t seed);

}  // namespace pxkt_test
