/*
 * Lays out one vector as leading guard, aligned data and trailing guard, all filled with one
 * value, so that checks need only scan for bytes that changed. ImageOver points a record at the
 * data.
 */
#include "support/guarded_buffer.h"

#include <algorithm>

namespace pxkt_test {

GuardedBuffer::GuardedBuffer(size_t bytes, size_t misalign, uint8_t guard)
    : size_(bytes), guard_(guard) {
  storage_.assign(2 * kGuardBytes + 64 + misalign + size_, guard_);
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data()) + kGuardBytes;
  // Pads the data start up to a 64-byte boundary, then shifts it: with start % 64 = 16, offset_ is
  // 64 + 48 + misalign, which leaves 80 trailing guard bytes.
  offset_ = kGuardBytes + (64 - start % 64) % 64 + misalign;
}

std::vector<uint8_t> GuardedBuffer::Prefix(size_t count) const {
  const size_t end = offset_ + std::min(count, storage_.size() - offset_);
  return {storage_.begin() + offset_, storage_.begin() + end};
}

bool GuardedBuffer::UntouchedFrom(size_t written) const {
  for (size_t i = 0; i < offset_; ++i) {
    if (storage_[i] != guard_) return false;
  }
  for (size_t i = offset_ + std::min(written, size_); i < storage_.size(); ++i) {
    if (storage_[i] != guard_) return false;
  }
  return true;
}

size_t GuardedBuffer::TouchedEnd() const {
  size_t end = storage_.size();
  while (end > offset_ && storage_[end - 1] == guard_) --end;
  return end - offset_;
}

PXKT_Image ImageOver(const PXKT_ImageParameters& params, GuardedBuffer& buffer) {
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = params;
  image.data = buffer.data();
  image.size = buffer.size();
  return image;
}

}  // namespace pxkt_test
