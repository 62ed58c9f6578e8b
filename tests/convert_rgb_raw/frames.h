// Small frames with owned buffers and a table runner for conversion cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "pxkt.h"

namespace pxkt_test {

struct Format {
  uint32_t bits, colorFormat, sampling, packing, order, alignment;
};

inline Format Rgb(uint32_t bits, uint32_t order, uint32_t alignment) {
  return {bits, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, alignment};
}

inline Format RawQVARX(uint32_t bits, uint32_t sampling = Sampling::Unspecified) {
  return {bits, ColorFormat::Raw, sampling, Packing::Packed, PixelOrder::QVARX, Alignment::MSB};
}

inline Format Raw(uint32_t bits, uint32_t order, uint32_t alignment,
                  uint32_t sampling = Sampling::Unspecified) {
  return {bits, ColorFormat::Raw, sampling, Packing::Packed, order, alignment};
}

// Little-endian 16-bit words as bytes.
inline std::vector<uint8_t> Words(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

inline std::vector<uint8_t> Repeat(std::vector<uint8_t> part, size_t times) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

inline std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& p : parts) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

// Destination bytes a conversion did not write keep this value.
constexpr uint8_t kFill = 0xEE;

// A frame whose record points at its own exactly sized buffer.
struct Frame {
  PXKT_Image image{};
  std::vector<uint8_t> buffer;

  Frame(const Format& f, uint32_t width, uint32_t height, std::vector<uint8_t> bytes)
      : buffer(std::move(bytes)) {
    image.width = width;
    image.height = height;
    image.bitsPerComponent = static_cast<uint8_t>(f.bits);
    image.colorFormat = f.colorFormat;
    image.sampling = f.sampling;
    image.packing = f.packing;
    image.order = f.order;
    image.alignment = f.alignment;
    image.fullRange = 1;
    // An empty buffer still gets a valid pointer, as an allocated zero-length frame has.
    if (buffer.empty()) buffer.reserve(1);
    image.data = buffer.data();
    image.size = buffer.size();
  }

  // A frame of `size` bytes of kFill; size -1 takes the frame's required size.
  static Frame Filled(const Format& f, uint32_t width, uint32_t height, int64_t size = -1) {
    Frame probe(f, width, height, {});
    if (size < 0) size = PXKT_GetRequiredBufferSize(&probe.image);
    return Frame(f, width, height, std::vector<uint8_t>(static_cast<size_t>(size), kFill));
  }

  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;
  Frame(Frame&& other) noexcept : image(other.image), buffer(std::move(other.buffer)) {
    image.data = buffer.data();
  }
};

// A conversion through PXKT_Convert: the destination starts as kFill, must then begin with
// `expected` and keep kFill in every other byte.
struct ConvertCase {
  std::string name;
  Format source;
  uint32_t width, height;
  std::vector<uint8_t> sourceBytes;
  Format destination;
  std::vector<uint8_t> expected;
  int32_t result = 0;
  int64_t destinationSize = -1;
  uint32_t colorimetry = Colorimetry::BT709;
  uint8_t fullRange = 1;
};

inline void RunConvertCases(const std::vector<ConvertCase>& cases) {
  for (const ConvertCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(c.source, c.width, c.height, c.sourceBytes);
    Frame destination = Frame::Filled(c.destination, c.width, c.height, c.destinationSize);
    destination.image.colorimetry = c.colorimetry;
    destination.image.fullRange = c.fullRange;
    EXPECT_EQ(PXKT_Convert(&source.image, &destination.image), c.result);
    ASSERT_GE(destination.buffer.size(), c.expected.size());
    std::vector<uint8_t> want(destination.buffer.size(), kFill);
    std::copy(c.expected.begin(), c.expected.end(), want.begin());
    EXPECT_EQ(destination.buffer, want);
  }
}

}  // namespace pxkt_test
