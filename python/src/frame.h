// The owned frame behind pxkt.Frame, descriptors, and the shapes its numpy views take.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pxkt.h"

namespace pxkt_python {

// A frame whose buffer the library handed out; released with PXKT_FreeImage.
class OwnedFrame {
 public:
  OwnedFrame();
  ~OwnedFrame();
  OwnedFrame(const OwnedFrame&) = delete;
  OwnedFrame& operator=(const OwnedFrame&) = delete;

  PXKT_Image image;
};

// The parameters a descriptor such as 1920x1080_rgb_8bpc_Packed_RGB_LSB names, read by the
// library's file-name parser (brackets optional, geometry optional). Raises DescriptorError.
PXKT_ImageParameters ParseDescriptor(const std::string& text);

// The library's descriptor of the parameters without brackets, or "" when it has none.
std::string DescriptorOf(const PXKT_ImageParameters& params);
// The same without the geometry.
std::string FormatDescriptorOf(const PXKT_ImageParameters& params);

// Gives `frame` a zero-filled buffer for `params` after refusing frames outside the data
// model (no area, more than 2^32 - 1 pixels, 2 GiB or more, no layout). Raises pxkt errors.
void AllocateFrame(const PXKT_ImageParameters& params, OwnedFrame& frame);

// One numpy view onto the buffer: its byte offset and shape in storage units.
struct PlaneView {
  size_t offset;
  std::vector<size_t> shape;
};

// How a frame's buffer is shown: planes of uint8 or uint16 units, or its raw bytes.
struct ViewLayout {
  bool planar = false;
  size_t unitBytes = 1;
  std::vector<PlaneView> planes;
};

// The natural shape of the buffer where its layout has one and the buffer covers it; otherwise
// one plane of `size` bytes.
ViewLayout LayoutOf(const PXKT_Image& image);

}  // namespace pxkt_python
