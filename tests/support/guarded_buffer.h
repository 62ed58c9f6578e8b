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
  // `bytes` bytes of data starting `misalign` bytes past a 64-byte boundary; data and guards
  // start as `guard`.
  explicit GuardedBuffer(size_t bytes, size_t misalign = 0, uint8_t guard = kGuard);

  uint8_t* data() { return storage_.data() + offset_; }
  const uint8_t* data() const { return storage_.data() + offset_; }
  size_t size() const { return size_; }
  bool GuardsIntact() const { return UntouchedFrom(size_); }
  std::vector<uint8_t> Bytes() const { return {data(), data() + size_}; }

  // The first `count` bytes from the data start, the trailing guard included when asked for.
  std::vector<uint8_t> Prefix(size_t count) const;
  // True when the leading guard and everything from `written` bytes into the data on still hold
  // the guard value.
  bool UntouchedFrom(size_t written) const;
  // One past the last byte from the data start, trailing guard included, that no longer holds
  // the guard value.
  size_t TouchedEnd() const;

 private:
  std::vector<uint8_t> storage_;
  size_t offset_ = 0;
  size_t size_ = 0;
  uint8_t guard_;
};

// A record over the buffer's data; the buffer outlives it.
PXKT_Image ImageOver(const PXKT_ImageParameters& params, GuardedBuffer& buffer);

}  // namespace pxkt_test
