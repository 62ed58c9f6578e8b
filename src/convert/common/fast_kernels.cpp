#include "convert/common/fast_kernels.h"

#include "engine/fast_paths.h"

namespace pxkt {

const FastKernels& ActiveFastKernels() {
  static const FastKernels none{};
  static const FastKernels best = CpuHasAvx2() ? Avx2FastKernels() : none;
  return FastPathsEnabled() ? best : none;
}

}  // namespace pxkt
