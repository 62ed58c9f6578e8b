// Frames with owned buffers for the 4:2:0 converter tests.
#pragma once

#include <cstdint>
#include <vector>

#include "convert/common/storage.h"
#include "model/image_model.h"
#include "pxkt.h"

namespace pxkt::test {

// The record fields that describe sample arrangement, without depth or size. The constants below
// are filled by position and all fields share one type, so reordering them would still compile and
// silently change every layout.
struct Layout {
  uint32_t colorFormat, sampling, packing, order, alignment;
};

inline constexpr Layout kRgb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::RGB, Alignment::LSB};
inline constexpr Layout kRgba{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                              PixelOrder::RGBA, Alignment::LSB};
inline constexpr Layout kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
// Differs from kPlanar420 in alignment alone, so comparing the two isolates that setting.
inline constexpr Layout kPlanar420Msb{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                      PixelOrder::YCbCr, Alignment::MSB};
inline constexpr Layout kQvarx420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                                  PixelOrder::QVARX, Alignment::MSB};
inline constexpr Layout kPacked422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                   PixelOrder::CbY0CrY1, Alignment::LSB};
inline constexpr Layout kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPacked444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPlanar444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
// The layout holds no depth; the caller still has to pass the bits to Frame.
inline constexpr Layout kCbYCr16{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                 PixelOrder::CbYCr, Alignment::MSB};
inline constexpr Layout kBgra{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                              PixelOrder::BGRA, Alignment::MSB};
inline constexpr Layout kPacked444Msb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                      PixelOrder::YCbCr, Alignment::MSB};
// This and kQvatxLo differ only in their order value.
inline constexpr Layout kQvatxHi{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                                 PixelOrder::QVATXHi, Alignment::MSB};
inline constexpr Layout kQvatxLo{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                                 PixelOrder::QVATXLo, Alignment::MSB};

// A frame whose buffer lives as long as the object; sized by the library's rule unless given.
class Frame {
 public:
  // All ones rather than zero, so that 0 remains usable as an explicit size for an empty frame.
  static constexpr uint64_t kRequired = ~uint64_t{0};

  // Passing a size different from the required one gives a deliberately short or long buffer, and
  // image_.size reports that actual length.
  Frame(uint32_t width, uint32_t height, uint32_t bits, const Layout& layout,
        uint32_t colorimetry = Colorimetry::BT601, uint8_t fullRange = 1, uint64_t size = kRequired,
        uint8_t fill = 0xEE) {
    image_ = PXKT_Image{};
    image_.width = width;
    image_.height = height;
    image_.bitsPerComponent = static_cast<uint8_t>(bits);
    image_.colorFormat = layout.colorFormat;
    image_.colorimetry = colorimetry;
    image_.sampling = layout.sampling;
    image_.packing = layout.packing;
    image_.order = layout.order;
    image_.alignment = layout.alignment;
    image_.fullRange = fullRange;
    // The required size is derived from image_, so every field above must be set before this call.
    bytes_.assign(size == kRequired ? RequiredBufferSize(image_) : size, fill);
    // A zero-sized frame still gets a pointer, as the conversion entry point asks for one.
    bytes_.reserve(1);
    // Taken after assign and reserve, since either may move the storage. For an empty frame the
    // pointer comes from the reserved byte while the size stays 0.
    image_.data = bytes_.data();
    image_.size = bytes_.size();
  }
  // A copy would keep image_.data pointing into the other frame's buffer. Declaring these also
  // suppresses the implicit moves, so frames are passed by reference.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  PXKT_Image* get() { return &image_; }
  PXKT_Image& image() { return image_; }
  // Contents may be changed freely, but resizing would leave the pointer and size in image_ out of
  // date.
  std::vector<uint8_t>& bytes() { return bytes_; }
  // Follows the current depth in image_, so changing that through image() also changes how
  // SetUnits and Units read the buffer.
  bool wide() const { return image_.bitsPerComponent > 8; }

  // Storage units (bytes or little-endian words) from the start of the buffer.
  void SetUnits(const std::vector<uint32_t>& values) {
    // The list may be shorter than the frame, in which case the tail keeps its fill. It must not
    // hold more units than the buffer.
    for (size_t i = 0; i < values.size(); ++i) {
      if (wide()) {
        StoreUnit<uint16_t>(bytes_.data(), i, values[i]);
      } else {
        StoreUnit<uint8_t>(bytes_.data(), i, values[i]);
      }
    }
  }
  std::vector<uint32_t> Units() const {
    // The division drops an odd trailing byte of a wide frame: 13 bytes give 6 words.
    std::vector<uint32_t> values(bytes_.size() / (wide() ? 2 : 1));
    for (size_t i = 0; i < values.size(); ++i) {
      values[i] =
          wide() ? LoadUnit<uint16_t>(bytes_.data(), i) : LoadUnit<uint8_t>(bytes_.data(), i);
    }
    return values;
  }

 private:
  // Describes bytes_ and points into it, so the two must stay together for the life of the object.
  PXKT_Image image_;
  std::vector<uint8_t> bytes_;
};

}  // namespace pxkt::test
