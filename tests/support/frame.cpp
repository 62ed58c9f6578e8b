/*
 * Builds parameter records, format keys and byte strings for the tests, and implements Frame,
 * which ties an image record to the buffer it owns. The Params overloads all end in the one that
 * takes a depth and a Layout, and both KeyOf overloads go through a record as well. Every Frame
 * constructor, move and Assign finishes with Attach, which points the record at the current
 * buffer. The unit, word and byte accessors work on that buffer in place, do not check their
 * indexes and never resize it.
 */
#include "support/frame.h"

#include <random>
#include <utility>

#include "model/image_model.h"

namespace pxkt_test {

Format Rgb(uint32_t bits, uint32_t order, uint32_t alignment) {
  return {bits, {ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, alignment}};
}

Format Raw(uint32_t bits, uint32_t order, uint32_t alignment, uint32_t sampling) {
  return {bits, {ColorFormat::Raw, sampling, Packing::Packed, order, alignment}};
}

Format RawQVARX(uint32_t bits, uint32_t sampling) {
  return Raw(bits, PixelOrder::QVARX, Alignment::MSB, sampling);
}

PXKT_ImageParameters Params(uint32_t width, uint32_t height, uint32_t bits, const Layout& layout,
                            uint32_t colorimetry, uint8_t fullRange) {
  // Value initialisation zeroes whatever the assignments below do not set.
  PXKT_ImageParameters p{};
  p.width = width;
  p.height = height;
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = layout.colorFormat;
  p.colorimetry = colorimetry;
  p.sampling = layout.sampling;
  p.packing = layout.packing;
  p.order = layout.order;
  p.alignment = layout.alignment;
  p.fullRange = fullRange;
  return p;
}

PXKT_ImageParameters Params(uint32_t width, uint32_t height, const Format& format,
                            uint32_t colorimetry, uint8_t fullRange) {
  return Params(width, height, format.bits, format.layout, colorimetry, fullRange);
}

PXKT_ImageParameters Params(uint32_t width, uint32_t height, const pxkt::FormatKey& key,
                            uint32_t colorimetry, uint8_t fullRange) {
  const Layout layout{key.colorFormat, key.sampling, key.packing, key.order, key.alignment};
  return Params(width, height, key.bitsPerComponent, layout, colorimetry, fullRange);
}

// The key is taken from a 0x0 record with default colour settings, so FormatKey::Of alone decides
// how a key is derived.
pxkt::FormatKey KeyOf(const Format& format) { return pxkt::FormatKey::Of(Params(0, 0, format)); }

pxkt::FormatKey KeyOf(uint32_t bits, const Layout& layout) { return KeyOf(Format{bits, layout}); }

Frame::Frame(const PXKT_ImageParameters& params, int64_t size, uint8_t fill) {
  // Assigns only the parameter part of the image; data and size are set by Attach once the buffer
  // exists.
  static_cast<PXKT_ImageParameters&>(image) = params;
  // Any negative size, such as kRequiredSize, asks for the layout's required size. A size of 0 is
  // taken literally and gives an empty buffer.
  bytes.assign(size < 0 ? pxkt::RequiredBufferSize(params) : static_cast<uint64_t>(size), fill);
  Attach();
}

// The content's length is taken as it is, without comparing it to what the layout requires.
Frame::Frame(const PXKT_ImageParameters& params, std::vector<uint8_t> content)
    : bytes(std::move(content)) {
  static_cast<PXKT_ImageParameters&>(image) = params;
  Attach();
}

// The copied record is re-pointed at this frame's own buffer. The record of the moved-from frame
// is not updated, so give that frame new content through Assign before using it again.
Frame::Frame(Frame&& other) noexcept : image(other.image), bytes(std::move(other.bytes)) {
  Attach();
}

Frame& Frame::operator=(Frame&& other) noexcept {
  image = other.image;
  bytes = std::move(other.bytes);
  Attach();
  return *this;
}

// An empty buffer still gets a valid pointer, as an allocated zero-length frame has.
void Frame::Attach() {
  // A vector without storage may return null from data(). Reserving one byte gives it an address
  // while its size stays 0.
  if (bytes.capacity() == 0) bytes.reserve(1);
  image.data = bytes.data();
  image.size = bytes.size();
}

void Frame::Assign(std::vector<uint8_t> content) {
  bytes = std::move(content);
  Attach();
}

// The namespace must be spelled out, because the member's name hides the free function.
void Frame::FillRandom(uint32_t seed) { pxkt_test::FillRandom(bytes.data(), bytes.size(), seed); }

// A byte written with the fill value itself cannot be told from an unwritten one, and an empty
// buffer counts as untouched.
bool Frame::Untouched(uint8_t fill) const {
  for (uint8_t b : bytes) {
    if (b != fill) return false;
  }
  return true;
}

uint32_t Frame::Unit(size_t index) const { return wide() ? Word(index) : bytes[index]; }

// Bits above the storage unit are dropped: 0x123 is stored as 0x23 in a byte frame and as 0x23,
// 0x01 in a wide one.
void Frame::SetUnit(size_t index, uint32_t value) {
  if (wide()) {
    bytes[2 * index] = static_cast<uint8_t>(value);
    bytes[2 * index + 1] = static_cast<uint8_t>(value >> 8);
  } else {
    bytes[index] = static_cast<uint8_t>(value);
  }
}

// In a wide frame an odd last byte belongs to no unit and is left out.
std::vector<uint32_t> Frame::Units() const { return Units(0, bytes.size() / (wide() ? 2 : 1)); }

std::vector<uint32_t> Frame::Units(size_t first, size_t count) const {
  std::vector<uint32_t> values(count);
  for (size_t i = 0; i < count; ++i) values[i] = Unit(first + i);
  return values;
}

void Frame::SetUnits(const std::vector<uint32_t>& values, size_t first) {
  for (uint32_t v : values) SetUnit(first++, v);
}

// Bytes 0x34, 0x12 read as 0x1234. The index counts words, so word 3 sits at bytes 6 and 7.
uint32_t Frame::Word(size_t index) const {
  return bytes[2 * index] | (static_cast<uint32_t>(bytes[2 * index + 1]) << 8);
}

std::vector<uint32_t> Frame::Words() const {
  std::vector<uint32_t> words(bytes.size() / 2);
  for (size_t i = 0; i < words.size(); ++i) words[i] = Word(i);
  return words;
}

// Writes two bytes per value even when the depth is 8 or less, where SetUnits would write one.
void Frame::SetWords(const std::vector<uint32_t>& words, size_t first) {
  for (uint32_t w : words) {
    bytes[2 * first] = static_cast<uint8_t>(w);
    bytes[2 * first + 1] = static_cast<uint8_t>(w >> 8);
    ++first;
  }
}

std::vector<uint8_t> Frame::Bytes(size_t first, size_t count) const {
  return std::vector<uint8_t>(bytes.begin() + first, bytes.begin() + first + count);
}

// Overwrites existing bytes, so first plus the number of values must not exceed the buffer's size.
void Frame::SetBytes(const std::vector<uint8_t>& values, size_t first) {
  for (uint8_t v : values) bytes[first++] = v;
}

int32_t Convert(const Frame& source, Frame& destination) {
  return PXKT_Convert(source.get(), destination.get());
}

// The image borrows the vector's storage, so resizing the vector afterwards can leave data and
// size stale. Unlike a Frame, an empty vector gives null data here.
PXKT_Image ImageOver(const PXKT_ImageParameters& params, std::vector<uint8_t>& bytes) {
  PXKT_Image image{};
  static_cast<PXKT_ImageParameters&>(image) = params;
  image.data = bytes.empty() ? nullptr : bytes.data();
  image.size = bytes.size();
  return image;
}

// Keeps the low 16 bits of each value, low byte first: 0x1234 becomes 0x34, 0x12.
std::vector<uint8_t> WordBytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> bytes;
  for (uint32_t w : words) {
    bytes.push_back(static_cast<uint8_t>(w));
    bytes.push_back(static_cast<uint8_t>(w >> 8));
  }
  return bytes;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& part, size_t times) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < times; ++i) bytes.insert(bytes.end(), part.begin(), part.end());
  return bytes;
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> bytes;
  for (const auto& p : parts) bytes.insert(bytes.end(), p.begin(), p.end());
  return bytes;
}

// The standard fixes the output sequence of mt19937, so a seed gives the same bytes on every
// platform. Each byte takes the low 8 bits of one draw.
void FillRandom(uint8_t* data, size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  for (size_t i = 0; i < bytes; ++i) data[i] = static_cast<uint8_t>(rng());
}

}  // namespace pxkt_test
