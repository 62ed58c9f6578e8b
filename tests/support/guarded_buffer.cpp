#include "support/guarded_buffer.h"

namespace pxkt_test {

GuardedBuffer::GuardedBuffer(size_t bytes, size_t misalign) : size_(bytes) {
  storage_.assign(2 * kGuardBytes + 64 + misalign + size_, kGuard);
  const uintptr_t start = reinterpret_cast<uintptr_t>(storage_.data()) + kGuardBytes;
  offset_ = kGuardBytes + (64 - start % 64) % 64 + misalign;
}

bool GuardedBuffer::GuardsIntact() const {
  for (size_t i = 0; i < offset_; ++i) {
    if (storage_[i] != kGuard) return false;
  }
  for (size_t i = offset_ + size_; i < storage_.size(); ++i) {
    if (storage_[i] != kGuard) return false;
  }
  return true;
}

PXKT_Image ImageOver(const PXKT_ImageParameters& params, GuardedBuffer& buffer) {
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = params;
  image.data = buffer.data();
  image.size = buffer.size();
  return image;
}

}  // namespace pxkt_test
