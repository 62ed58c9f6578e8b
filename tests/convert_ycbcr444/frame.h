// Test frames: a parameter record over an exactly sized heap buffer, so that a walk past the
// end shows under AddressSanitizer, and unit access helpers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "pxkt.h"

namespace pxkt_test {

// The layout half of a parameter record; size, depth and colorimetry are added by Params. The
// constants below fill it by position and the fields share one type, so reordering them would
// still compile but change what each constant means.
struct Format {
  uint32_t colorFormat;
  uint32_t sampling;
  uint32_t packing;
  uint32_t order;
  uint32_t alignment;
};

inline constexpr Format kPackedYCbCr{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                     PixelOrder::YCbCr, Alignment::LSB};
// Differs from kPackedYCbCr in alignment alone. The two have separate registrations, so a test
// must pick the one its converter is registered under.
inline constexpr Format kPackedYCbCrMsb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                        PixelOrder::YCbCr, Alignment::MSB};
inline constexpr Format kPlanarYCbCr{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                                     PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Format kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Format kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Format kCbY0CrY1{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                  PixelOrder::CbY0CrY1, Alignment::LSB};
// This and the next three layouts are aligned to the high bits, unlike the low-aligned planar and
// RGB ones around them.
inline constexpr Format kQVARX{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                               PixelOrder::QVARX, Alignment::MSB};
inline constexpr Format kCbYCr{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                               PixelOrder::CbYCr, Alignment::MSB};
inline constexpr Format kQVATXHi{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                 PixelOrder::QVATXHi, Alignment::MSB};
inline constexpr Format kQVATXLo{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                 PixelOrder::QVATXLo, Alignment::MSB};
inline constexpr Format kRgb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::RGB, Alignment::LSB};
inline constexpr Format kRgba{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                              PixelOrder::RGBA, Alignment::LSB};
inline constexpr Format kBgraMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                                 PixelOrder::BGRA, Alignment::MSB};

inline PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, const Format& f,
                                   uint32_t colorimetry = Colorimetry::BT709,
                                   uint8_t fullRange = 1) {
  // Value-initialised, so a field not assigned below is zero rather than indeterminate.
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = f.colorFormat;
  p.colorimetry = colorimetry;
  p.sampling = f.sampling;
  p.packing = f.packing;
  p.order = f.order;
  p.alignment = f.alignment;
  p.fullRange = fullRange;
  return p;
}

// Not copyable: the record points into the frame's own buffer.
struct Frame {
  // A byte that differs from this value proves a write. A converter that wrote this very value
  // would go unseen, so expected results should not consist of it alone.
  static constexpr uint8_t kFill = 0xA5;

  // A buffer of exactly `size` bytes; the required size when none is given.
  explicit Frame(const PXKT_ImageParameters& p, int64_t size = -1)
      : bytes(size < 0 ? static_cast<size_t>(PXKT_GetRequiredBufferSize(&p))
                       : static_cast<size_t>(size),
              kFill) {
    // Assigns just the parameter part of the image; the pointer and size are set afterwards from
    // the frame's own buffer.
    static_cast<PXKT_ImageParameters&>(image) = p;
    image.data = bytes.data();
    image.size = bytes.size();
  }
  // Deleting the copies also suppresses the implicit moves, so a frame stays where it was built
  // and the helpers take it by reference.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  bool Untouched() const {
    for (uint8_t b : bytes) {
      if (b != kFill) return false;
    }
    return true;
  }

  // Must not be resized after construction: image.data and image.size are set once and would go
  // stale.
  std::vector<uint8_t> bytes;
  PXKT_Image image{};
};

// Depths above 8 take two bytes a sample; 6 and 8 take one.
inline bool Words(uint32_t bits) { return bits > 8; }

// The index counts samples, not bytes: at 10 bits, index 3 is bytes 6 and 7. Words go low byte
// first, so 0x03FF is stored as 0xFF, 0x03. In a one-byte frame the value is cut to its low 8
// bits. The index is not checked against the buffer.
inline void SetUnit(Frame& f, size_t index, uint32_t value) {
  if (Words(f.image.bitsPerComponent)) {
    f.bytes[2 * index] = static_cast<uint8_t>(value);
    f.bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
  } else {
    f.bytes[index] = static_cast<uint8_t>(value);
  }
}

// Here `first` is a sample index, whereas in SetBytes it is a byte offset; at 10 bits, sample 4
// starts at byte 8.
inline void SetUnits(Frame& f, std::initializer_list<uint32_t> values, size_t first = 0) {
  for (uint32_t v : values) SetUnit(f, first++, v);
}

// The inverse of SetUnit; the high byte is widened before the shift.
inline uint32_t Unit(const Frame& f, size_t index) {
  if (Words(f.image.bitsPerComponent)) {
    return f.bytes[2 * index] | (static_cast<uint32_t>(f.bytes[2 * index + 1]) << 8);
  }
  return f.bytes[index];
}

// Useful for one plane at a time: in a 2 x 2 planar 4:4:4 frame, Cb is first 4, count 4.
inline std::vector<uint32_t> Units(const Frame& f, size_t first, size_t count) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < count; ++i) out.push_back(Unit(f, first + i));
  return out;
}

inline void SetBytes(Frame& f, std::initializer_list<uint8_t> values, size_t first = 0) {
  for (uint8_t v : values) f.bytes[first++] = v;
}

// Takes raw bytes whatever the depth; first + count must not exceed the buffer's length.
inline std::vector<uint8_t> Bytes(const Frame& f, size_t first, size_t count) {
  return std::vector<uint8_t>(f.bytes.begin() + first, f.bytes.begin() + first + count);
}

inline int32_t Convert(const Frame& source, Frame& destination) {
  return PXKT_Convert(&source.image, &destination.image);
}

// One result-code case: the two formats with their buffer sizes (-1: the required size).
struct CodeCase {
  const char* name;
  PXKT_ImageParameters source;
  // Any value of 0 or more is taken literally, so 0 asks for an empty buffer and not for the
  // default.
  int64_t sourceSize;
  PXKT_ImageParameters destination;
  int64_t destinationSize;
  int32_t code;
};

// Converts every case; a failing conversion must leave its destination untouched.
template <size_t N>
void ExpectCodes(const CodeCase (&cases)[N]) {
  for (const CodeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Both frames are built anew for each case, so the fill checked below cannot have been
    // disturbed by an earlier one.
    Frame source(c.source, c.sourceSize);
    Frame destination(c.destination, c.destinationSize);
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the trace names
    // the one that failed.
    EXPECT_EQ(Convert(source, destination), c.code);
    if (c.code != PxktResult::kOk) {
      EXPECT_TRUE(destination.Untouched());
    }
  }
}

}  // namespace pxkt_test
