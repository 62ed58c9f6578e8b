/*
 * Holds one atomic on/off flag, initially on, and a processor check whose answer is kept after the
 * first call; on targets other than x86 the check is false.
 */
#include "engine/fast_paths.h"

#include <atomic>

namespace pxkt {

namespace {

std::atomic<bool>& Switch() {
  static std::atomic<bool> enabled{true};
  return enabled;
}

}  // namespace

bool CpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool supported = __builtin_cpu_supports("avx2") != 0;
  return supported;
#else
  return false;
#endif
}

bool FastPathsEnabled() { return Switch().load(std::memory_order_relaxed); }

void SetFastPathsEnabled(bool enabled) { Switch().store(enabled, std::memory_order_relaxed); }

}  // namespace pxkt
