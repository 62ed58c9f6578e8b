// Small frames over caller-owned bytes, for the inspection tests.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "pxkt.h"

namespace inspect_test {

inline PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits,
                                   uint32_t colorFormat, uint32_t sampling, uint32_t packing,
                                   uint32_t order, uint32_t alignment) {
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.colorimetry = Colorimetry::BT709;
  p.sampling = sampling;
  p.packing = packing;
  p.order = order;
  p.alignment = alignment;
  p.fullRange = 1;
  return p;
}

// A frame whose buffer is exactly `bytes`; the vector must outlive the record.
inline PXKT_Image Frame(const PXKT_ImageParameters& params, std::vector<uint8_t>& bytes) {
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = params;
  image.data = bytes.empty() ? nullptr : bytes.data();
  image.size = bytes.size();
  return image;
}

// Little-endian bytes of 16-bit words.
inline std::vector<uint8_t> Words(std::initializer_list<uint16_t> words) {
  std::vector<uint8_t> bytes;
  for (uint16_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

}  // namespace inspect_test
