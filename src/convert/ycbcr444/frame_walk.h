// Walk sizes of the 4:4:4 converters, formed in the layout layer's extent width so that no frame
// geometry wraps a guard.
#pragma once

#include <cstdint>

#include "convert/common/storage.h"
#include "layout/extent.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace pxkt {

// Bytes taken by `units` storage units of a component of `bits` bits.
inline Extent UnitBytes(Extent units, uint32_t bits) { return units * StorageBytes(bits); }

inline bool IsOdd(uint32_t v) { return (v & 1u) != 0; }

// A source read row by row with a stride of size / height bytes: true when every row of
// `rowBytes` lies inside the buffer.
inline bool StridedRowsFit(const PXKT_Image& image, Extent rowBytes) {
  if (image.height == 0 || rowBytes == 0) return true;
  return image.data != nullptr && image.size / image.height >= rowBytes;
}

inline uint64_t RowStride(const PXKT_Image& image) {
  return image.height == 0 ? 0 : image.size / image.height;
}

}  // namespace pxkt
