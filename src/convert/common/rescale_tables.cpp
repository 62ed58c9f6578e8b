#include "convert/common/rescale_tables.h"

#include "convert/common/colour_arithmetic.h"
#include "engine/fast_paths.h"

namespace pxkt {

namespace {

struct RescaleTables {
  uint32_t value[8][16][256];
  RescaleTables() {
    for (int from = 1; from <= 8; ++from) {
      for (int to = 1; to <= 16; ++to) {
        for (uint32_t v = 0; v < 256; ++v) value[from - 1][to - 1][v] = RescaleDepth(v, from, to);
      }
    }
  }
};

}  // namespace

const uint32_t* RescaleTable8(int fromBits, int toBits) {
  if (!FastPathsEnabled() || fromBits < 1 || fromBits > 8 || toBits < 1 || toBits > 16) {
    return nullptr;
  }
  static const RescaleTables tables;
  return tables.value[fromBits - 1][toBits - 1];
}

}  // namespace pxkt
