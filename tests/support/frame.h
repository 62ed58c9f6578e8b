// Test frames: a parameter record over an exactly sized heap buffer, so that a walk past the end
// shows under AddressSanitizer, with the layouts the tests name and access to storage units.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"

namespace pxkt_test {

// Everything of a format but its depth.
struct Layout {
  uint32_t colorFormat, sampling, packing, order, alignment;
};

// A depth with a layout, as a registration key names a format.
struct Format {
  uint32_t bits;
  Layout layout;
};

// Names: order or packing, then sampling where the order leaves it open, then "Msb" for
// MSB-aligned layouts.
inline constexpr Layout kRgb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::RGB, Alignment::LSB};
inline constexpr Layout kRgbMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                                PixelOrder::RGB, Alignment::MSB};
inline constexpr Layout kRgba{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                              PixelOrder::RGBA, Alignment::LSB};
inline constexpr Layout kBgraMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                                 PixelOrder::BGRA, Alignment::MSB};
inline constexpr Layout kPacked444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPacked444Msb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                      PixelOrder::YCbCr, Alignment::MSB};
inline constexpr Layout kPlanar444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPlanar420Msb{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                      PixelOrder::YCbCr, Alignment::MSB};
inline constexpr Layout kCbY0CrY1{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                  PixelOrder::CbY0CrY1, Alignment::LSB};
inline constexpr Layout kCbY0CrY1Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                     PixelOrder::CbY0CrY1, Alignment::MSB};
inline constexpr Layout kCbYCrMsb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                  PixelOrder::CbYCr, Alignment::MSB};
inline constexpr Layout kQVARX444Msb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                     PixelOrder::QVARX, Alignment::MSB};
inline constexpr Layout kQVARX422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                  PixelOrder::QVARX, Alignment::LSB};
inline constexpr Layout kQVARX422Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                     PixelOrder::QVARX, Alignment::MSB};
inline constexpr Layout kQVARX420Msb{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                                     PixelOrder::QVARX, Alignment::MSB};
inline constexpr Layout kQVATXHi444Msb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                       PixelOrder::QVATXHi, Alignment::MSB};
inline constexpr Layout kQVATXLo444Msb{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                       PixelOrder::QVATXLo, Alignment::MSB};
inline constexpr Layout kQVATXHi422Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                       PixelOrder::QVATXHi, Alignment::MSB};
inline constexpr Layout kQVATXLo422Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                       PixelOrder::QVATXLo, Alignment::MSB};
inline constexpr Layout kQVATXHi420Msb{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                                       PixelOrder::QVATXHi, Alignment::MSB};
inline constexpr Layout kQVATXLo420Msb{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Packed,
                                       PixelOrder::QVATXLo, Alignment::MSB};

// Packed RGB of any order, and raw frames, with their depth.
Format Rgb(uint32_t bits, uint32_t order, uint32_t alignment);
Format Raw(uint32_t bits, uint32_t order, uint32_t alignment,
           uint32_t sampling = Sampling::Unspecified);
Format RawQVARX(uint32_t bits, uint32_t sampling = Sampling::Unspecified);

// Frame parameters, always in this order: geometry, depth, layout, colour.
PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, const Layout& layout,
                            uint32_t colorimetry = Colorimetry::BT709, uint8_t fullRange = 1);
PXKT_ImageParameters Params(uint32_t width, uint32_t height, const Format& format,
                            uint32_t colorimetry = Colorimetry::BT709, uint8_t fullRange = 1);
PXKT_ImageParameters Params(uint32_t width, uint32_t height, const pxkt::FormatKey& key,
                            uint32_t colorimetry = Colorimetry::BT709, uint8_t fullRange = 1);

pxkt::FormatKey KeyOf(const Format& format);
pxkt::FormatKey KeyOf(uint32_t bits, const Layout& layout);

// What a destination byte holds until a conversion writes it.
inline constexpr uint8_t kFill = 0xEE;
// A frame size that asks for the layout's required size.
inline constexpr int64_t kRequiredSize = -1;

// A frame that owns its buffer; the record's data and size follow the buffer through moves and
// Assign. Change the buffer's size only through Assign.
class Frame {
 public:
  explicit Frame(const PXKT_ImageParameters& params, int64_t size = kRequiredSize,
                 uint8_t fill = kFill);
  Frame(const PXKT_ImageParameters& params, std::vector<uint8_t> content);
  Frame(Frame&& other) noexcept;
  Frame& operator=(Frame&& other) noexcept;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  PXKT_Image* get() { return &image; }
  const PXKT_Image* get() const { return &image; }

  void Assign(std::vector<uint8_t> content);
  void FillRandom(uint32_t seed);
  bool Untouched(uint8_t fill = kFill) const;

  // Storage units: bytes up to 8 bits, little-endian 16-bit words above.
  bool wide() const { return image.bitsPerComponent > 8; }
  uint32_t Unit(size_t index) const;
  void SetUnit(size_t index, uint32_t value);
  std::vector<uint32_t> Units() const;
  std::vector<uint32_t> Units(size_t first, size_t count) const;
  void SetUnits(const std::vector<uint32_t>& values, size_t first = 0);

  // Little-endian 16-bit words whatever the depth, as the device layouts store them.
  uint32_t Word(size_t index) const;
  std::vector<uint32_t> Words() const;
  void SetWords(const std::vector<uint32_t>& words, size_t first = 0);

  std::vector<uint8_t> Bytes(size_t first, size_t count) const;
  void SetBytes(const std::vector<uint8_t>& values, size_t first = 0);

  PXKT_Image image{};
  std::vector<uint8_t> bytes;

 private:
  void Attach();
};

int32_t Convert(const Frame& source, Frame& destination);

// A record over caller-owned bytes (null data when there are none); the bytes outlive it.
PXKT_Image ImageOver(const PXKT_ImageParameters& params, std::vector<uint8_t>& bytes);

// Byte strings: little-endian 16-bit words, repeats and concatenations.
std::vector<uint8_t> WordBytes(std::initializer_list<uint32_t> words);
std::vector<uint8_t> Repeat(const std::vector<uint8_t>& part, size_t times);
std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts);

void FillRandom(uint8_t* data, size_t bytes, uint32_t seed);

}  // namespace pxkt_test
