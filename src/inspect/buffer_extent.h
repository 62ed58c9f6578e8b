// Buffer guards for extents computed from frame geometry: the products are formed in 128 bits,
// so no width and height can wrap them into a size the buffer seems to cover.
#pragma once

#include <cstdint>

#include "pxkt.h"

namespace pxkt {

using Extent = unsigned __int128;

inline bool CoversExtent(const PXKT_Image& image, Extent bytes) {
  return bytes == 0 || (image.data != nullptr && bytes <= image.size);
}

inline Extent PixelExtent(const PXKT_ImageParameters& params) {
  return Extent{params.width} * params.height;
}

}  // namespace pxkt
