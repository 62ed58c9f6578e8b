#include "convert/common/fast_kernels.h"

#include <atomic>

#include "engine/fast_paths.h"

namespace pxkt {

namespace {

std::atomic<const FastKernels*>& Override() {
  static std::atomic<const FastKernels*> table{nullptr};
  return table;
}

}  // namespace

const FastKernels& ActiveFastKernels() {
  static const FastKernels none{};
  static const FastKernels best = CpuHasAvx2() ? Avx2FastKernels() : CFastKernels();
  if (!FastPathsEnabled()) return none;
  const FastKernels* table = Override().load(std::memory_order_acquire);
  return table != nullptr ? *table : best;
}

void SetFastKernelsForTesting(const FastKernels* table) {
  Override().store(table, std::memory_order_release);
}

}  // namespace pxkt
