// A buffer with guard bytes on both sides, whose data may start off a 64-byte boundary, so that
// a write outside the record's size shows and aligned and unaligned stores both take their turn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pxkt.h"

namespace pxkt_test {

inline constexpr size_t kGuardBytes = 64;
inline constexpr uint8_t kGuard = 0xA5;

class GuardedBuffer {
 public:
  // `bytes` bytes of data starting `misalign` bytes past a 64-byte boundary.
  GuardedBuffer(size_t bytes, size_t misalign);

  uint8_t* data() { return storage_.data() + offset_; }
  const uint8_t* data() const { return storage_.data() + offset_; }
  size_t size() const { return size_; }
  bool GuardsIntact() const;
  std::vector<uint8_t> Bytes() const { return {data(), data() + size_}; }

 private:
  std::vector<uint8_t> storage_;
  size_t offset_ = 0;
  size_t size_ = 0;
};

// A record over the buffer's data; the buffer outlives it.
PXKT_Image ImageOver(const PXKT_ImageParameters& params, GuardedBuffer& buffer);

}  // namespace pxkt_test
