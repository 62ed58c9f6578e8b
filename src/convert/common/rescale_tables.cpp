/*
 * Tabulates RescaleDepth for each byte value and depth pair, and notes for which widening pairs
 * the float multiply, add and truncate agrees with it. Both are built together on the first lookup
 * and stay unchanged for the rest of the program.
 */
#include "convert/common/rescale_tables.h"

#include "convert/common/colour_arithmetic.h"
#include "engine/fast_paths.h"

namespace pxkt {

namespace {

struct RescaleTables {
  uint32_t value[8][16][256];
  bool halfUp[8][16];
  RescaleTables() {
    for (int from = 1; from <= 8; ++from) {
      for (int to = 1; to <= 16; ++to) {
        const float factor = detail::Factors().factor[from][to];
        // Starting from false for equal or narrowing depths keeps the flag to widening pairs; one
        // differing byte then clears it for good.
        bool same = from < to;
        for (uint32_t v = 0; v < 256; ++v) {
          const uint32_t r = RescaleDepth(v, from, to);
          value[from - 1][to - 1][v] = r;
          same = same && static_cast<uint32_t>(
                             static_cast<int32_t>(static_cast<float>(v) * factor + 0.5f)) == r;
        }
        halfUp[from - 1][to - 1] = same;
      }
    }
  }
};

const RescaleTables& Tables() {
  static const RescaleTables tables;
  return tables;
}

}  // namespace

const uint32_t* RescaleTable8(int fromBits, int toBits) {
  if (!FastPathsEnabled() || fromBits < 1 || fromBits > 8 || toBits < 1 || toBits > 16) {
    return nullptr;
  }
  return Tables().value[fromBits - 1][toBits - 1];
}

// Unlike RescaleTable8, this answers whether or not the fast paths are on.
bool RescaleTable8HalfUp(int fromBits, int toBits) {
  if (fromBits < 1 || fromBits > 8 || toBits < 1 || toBits > 16) return false;
  return Tables().halfUp[fromBits - 1][toBits - 1];
}

}  // namespace pxkt
