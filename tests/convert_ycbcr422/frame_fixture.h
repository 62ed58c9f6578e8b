// Small frames for the 4:2:2 converter tests: a layout, a depth, a geometry and an exactly sized
// buffer, so the sanitizers see any access past the frame.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <random>
#include <vector>

#include "model/image_model.h"
#include "pxkt.h"

namespace pxkt_test {

// Sample arrangement only; depth, geometry and colour settings are added by Params. The constants
// below rely on this field order, as they are filled by position.
struct Layout {
  uint32_t colorFormat, sampling, packing, order, alignment;
};

inline constexpr Layout kQVARX422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                  PixelOrder::QVARX, Alignment::MSB};
// Same as kQVARX422 but for the alignment, which lets a test vary that one property.
inline constexpr Layout kQVARX422Lsb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                     PixelOrder::QVARX, Alignment::LSB};
inline constexpr Layout kCbY0CrY1{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                  PixelOrder::CbY0CrY1, Alignment::LSB};
inline constexpr Layout kCbY0CrY1Msb{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                     PixelOrder::CbY0CrY1, Alignment::MSB};
inline constexpr Layout kPlanar422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPlanar420{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPacked444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kPlanar444{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                                   PixelOrder::YCbCr, Alignment::LSB};
inline constexpr Layout kCbYCr{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed,
                               PixelOrder::CbYCr, Alignment::MSB};
// This and kQVATXLo422 are told apart by the order value alone.
inline constexpr Layout kQVATXHi422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                    PixelOrder::QVATXHi, Alignment::MSB};
inline constexpr Layout kQVATXLo422{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                                    PixelOrder::QVATXLo, Alignment::MSB};
inline constexpr Layout kRgb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                             PixelOrder::RGB, Alignment::LSB};
inline constexpr Layout kRgbMsb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                                PixelOrder::RGB, Alignment::MSB};
inline constexpr Layout kRgba{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                              PixelOrder::RGBA, Alignment::LSB};
inline constexpr Layout kBgra{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                              PixelOrder::BGRA, Alignment::MSB};

// What an untouched destination byte holds.
inline constexpr uint8_t kFill = 0xEE;

// params and bytes are the state a test edits; image is only a view rebuilt from them by Image().
// Because the pointer is renewed on each call, a frame can be copied, returned by value or resized
// without leaving a stale address, provided Image() is called again afterwards.
struct Frame {
  PXKT_ImageParameters params{};
  std::vector<uint8_t> bytes;
  PXKT_Image image{};

  // The record with its buffer attached, refreshed on every call.
  PXKT_Image* Image() {
    // Assigns only the base part of the record, which overwrites any parameter set directly on
    // image. Lasting changes belong in params.
    static_cast<PXKT_ImageParameters&>(image) = params;
    // An empty vector may return any pointer, so the null is made explicit and an empty frame
    // always looks the same to the converter.
    image.data = bytes.empty() ? nullptr : bytes.data();
    image.size = bytes.size();
    return &image;
  }
  // index counts words, low byte first: bytes 0x34, 0x12 give 0x1234. The caller keeps 2 * index +
  // 1 inside the buffer.
  uint32_t Word(size_t index) const { return bytes[2 * index] | (bytes[2 * index + 1] << 8); }
  std::vector<uint32_t> Words() const {
    // An odd last byte is left out, so 5 bytes give 2 words.
    std::vector<uint32_t> w(bytes.size() / 2);
    for (size_t i = 0; i < w.size(); ++i) w[i] = Word(i);
    return w;
  }
  // Overwrites from the start and leaves later bytes as they were. The buffer must already hold
  // two bytes per word, as nothing is resized here; 0x0102 is stored as 0x02, 0x01.
  void SetWords(std::initializer_list<uint32_t> words) {
    size_t i = 0;
    for (uint32_t w : words) {
      bytes[i++] = static_cast<uint8_t>(w);
      bytes[i++] = static_cast<uint8_t>(w >> 8);
    }
  }
};

inline PXKT_ImageParameters Params(const Layout& l, uint32_t bits, uint32_t width, uint32_t height,
                                   uint32_t colorimetry = Colorimetry::BT601,
                                   uint8_t fullRange = 1) {
  // Value-initialised, so a field not assigned below is zero instead of indeterminate.
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = l.colorFormat;
  p.colorimetry = colorimetry;
  p.sampling = l.sampling;
  p.packing = l.packing;
  p.order = l.order;
  p.alignment = l.alignment;
  p.fullRange = fullRange;
  return p;
}

// A frame of exactly `size` bytes (the layout's required size by default), filled with kFill.
inline Frame MakeFrame(const PXKT_ImageParameters& p, int64_t size = -1) {
  Frame f;
  f.params = p;
  // Any negative size selects the required one. Zero is taken literally and gives an empty buffer,
  // for which Image() reports null data.
  f.bytes.assign(size < 0 ? pxkt::RequiredBufferSize(p) : static_cast<uint64_t>(size), kFill);
  return f;
}

// Shorthand for the required size; a frame of another length goes through the overload that takes
// a size.
inline Frame MakeFrame(const Layout& l, uint32_t bits, uint32_t width, uint32_t height,
                       uint32_t colorimetry = Colorimetry::BT601, uint8_t fullRange = 1) {
  return MakeFrame(Params(l, bits, width, height, colorimetry, fullRange));
}

// The list replaces the length as well as the contents, so the frame ends up exactly as long as
// the list, whatever its layout requires. f is taken by value, and the caller's frame stays
// unchanged.
inline Frame WithBytes(Frame f, std::initializer_list<uint8_t> bytes) {
  f.bytes.assign(bytes);
  return f;
}

// Randomises raw bytes, not samples, so a word of a 10-bit frame can have bits set outside its 10.
// The seed makes the contents repeatable.
inline void FillRandom(Frame& f, uint32_t seed) {
  std::mt19937 rng(seed);
  for (uint8_t& b : f.bytes) b = static_cast<uint8_t>(rng());
}

// Both records are rebuilt here, so edits to params or bytes made just before the call take
// effect. The library's code is returned unchanged.
inline int32_t Convert(Frame& source, Frame& destination) {
  return PXKT_Convert(source.Image(), destination.Image());
}

// Compares by value: a written byte that happens to equal kFill counts as untouched, and an empty
// frame gives true.
inline bool Untouched(const Frame& f) {
  for (uint8_t b : f.bytes) {
    if (b != kFill) return false;
  }
  return true;
}

}  // namespace pxkt_test
