#include "inspect/pixel_readers.h"

#include "convert/common/storage.h"
#include "layout/extent.h"
#include "layout/group_codecs.h"
#include "layout/planes.h"
#include "model/image_model.h"

namespace pxkt {

namespace {

// Bound codes: some layouts report a pixel beyond the buffer as -1, the others as -7.
constexpr int32_t kBeyond = PxktResult::kErrHasBuffer;
constexpr int32_t kMismatch = PxktResult::kErrMismatch;

// The storage units of a buffer, each checked against `size` before it is read.
class Units {
 public:
  Units(const PXKT_Image& image, uint32_t unitBytes) : image_(image), unitBytes_(unitBytes) {}

  bool Has(uint64_t unit) const {
    return image_.data != nullptr && unit < image_.size / unitBytes_;
  }
  bool Has(uint64_t a, uint64_t b, uint64_t c) const { return Has(a) && Has(b) && Has(c); }

  uint32_t operator[](uint64_t unit) const {
    return unitBytes_ == 1 ? image_.data[unit] : LoadLe16(image_.data + 2 * unit);
  }
  const uint8_t* At(uint64_t byte) const { return image_.data + byte; }

 private:
  const PXKT_Image& image_;
  uint32_t unitBytes_;
};

// An MSB-aligned value brought down to the frame's depth inside its storage unit.
uint32_t MsbShift(uint32_t value, uint32_t n) {
  if (n < 8) return value >> (8 - n);
  if (n > 8 && n <= 16) return value >> (16 - n);
  return value;
}

uint64_t PixelIndex(const PXKT_Image& image, int32_t line, int32_t column) {
  return uint64_t{static_cast<uint32_t>(line)} * image.width + static_cast<uint32_t>(column);
}

void SetAll(PixelData& pixel, uint32_t value) {
  pixel.components[0] = pixel.components[1] = pixel.components[2] = value;
}

void SetYCbCr(PixelData& pixel, uint32_t y, uint32_t cb, uint32_t cr) {
  pixel.components[0] = cr;
  pixel.components[1] = cb;
  pixel.components[2] = y;
}

// Which unit of the pixel lands in each PixelData component.
struct ComponentMap {
  uint8_t unit[3];
};
constexpr ComponentMap kUnitsRGB = {{0, 1, 2}};
constexpr ComponentMap kUnitsBGR = {{2, 1, 0}};    // also "QVARX" RGB and packed "YCbCr"
constexpr ComponentMap kUnitsCbYCr = {{2, 0, 1}};  // "QVARX" YCbCr 4:4:4: Cb, Y, Cr
constexpr ComponentMap kUnitsYCbCr = kUnitsBGR;

// A pixel of `stride` interleaved units at unit index stride * s.
int32_t ReadInterleaved(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column,
                        uint32_t stride, ComponentMap map, bool msb) {
  const uint32_t n = image.bitsPerComponent;
  const Units units(image, StorageBytes(n));
  const uint64_t first = stride * PixelIndex(image, line, column);
  if (!units.Has(first, first + 1, first + 2)) return kBeyond;
  for (int i = 0; i < 3; ++i) {
    const uint32_t value = units[first + map.unit[i]];
    pixel.components[i] = msb ? MsbShift(value, n) : value;
  }
  return PxktResult::kOk;
}

// "QVARX" 4:4:4 pixels: four bytes with the MSB-aligned components up to 8 bits, the 10-bit
// group at 10 bits.
int32_t ReadQVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column,
                       ComponentMap map) {
  if (image.bitsPerComponent != 10) {
    return ReadInterleaved(image, pixel, line, column, 4, map, true);
  }
  const Units bytes(image, 1);
  const uint64_t first = 4 * PixelIndex(image, line, column);
  if (!bytes.Has(first) || !bytes.Has(first + 3)) return kBeyond;
  const Group10 g = DecodeGroup10(bytes.At(first));
  const uint32_t c[3] = {g.c0, g.c1, g.c2};
  for (int i = 0; i < 3; ++i) pixel.components[i] = c[map.unit[i]];
  return PxktResult::kOk;
}

// 4:2:2 pixel pairs [Cb, Y0, Cr, Y1]; `shift` brings a unit down to the frame's depth.
int32_t ReadPairs422(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column,
                     uint32_t unitBytes, uint32_t shift) {
  const Units units(image, unitBytes);
  const uint64_t pair = uint64_t{static_cast<uint32_t>(line)} * image.width * 2 +
                        uint64_t{static_cast<uint32_t>(column) / 2} * 4;
  const uint64_t luma = pair + 1 + 2 * (PixelIndex(image, line, column) & 1);
  if (!units.Has(pair, luma, pair + 2)) return kBeyond;
  SetYCbCr(pixel, units[luma] >> shift, units[pair] >> shift, units[pair + 2] >> shift);
  return PxktResult::kOk;
}

// Planar frames: Y at s, the chroma sample at `chroma` in each of the two chroma planes.
int32_t ReadPlanar(const PXKT_Image& image, PixelData& pixel, uint64_t s, uint64_t cb,
                   uint64_t cr) {
  const Units units(image, StorageBytes(image.bitsPerComponent));
  if (!units.Has(s, cb, cr)) return kMismatch;
  SetYCbCr(pixel, units[s], units[cb], units[cr]);
  return PxktResult::kOk;
}

// 4:2:0 "QVARX" frames come in line pairs: each line has Y for every pixel and one chroma
// sample per pixel pair, Cb on even lines and Cr on odd ones.
int32_t CheckQVARX420(const PXKT_Image& image) {
  if (PixelCount(image) % 2 != 0) return kMismatch;
  if (image.width % 2 != 0 || image.height % 2 != 0) return PxktResult::kErrFailed;
  return PxktResult::kOk;
}

}  // namespace

int32_t ReadPlainRaw(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  const uint32_t n = image.bitsPerComponent;
  const Units units(image, StorageBytes(n));
  const uint64_t s = PixelIndex(image, line, column);
  if (!units.Has(s)) return kMismatch;
  SetAll(pixel, MsbShift(units[s], n));
  return PxktResult::kOk;
}

// Up to 10 bits, lines of 4-byte groups with three samples in bytes 0..2 (the top eight bits)
// and their low bits in byte 3; above 10 bits one MSB-aligned word per sample.
int32_t ReadRawQVARX(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  const uint32_t n = image.bitsPerComponent;
  if (n > 10) {
    const Units words(image, 2);
    const uint64_t s = PixelIndex(image, line, column);
    if (!words.Has(s)) return kBeyond;
    SetAll(pixel, MsbShift(words[s], n));
    return PxktResult::kOk;
  }
  const Units bytes(image, 1);
  const uint64_t lineBytes = RawQVARXLineBytes(image.width, n);
  const uint32_t col = static_cast<uint32_t>(column);
  const uint64_t group = uint64_t{static_cast<uint32_t>(line)} * lineBytes + 4 * uint64_t{col / 3};
  const uint32_t k = col % 3;
  if (!bytes.Has(group + k)) return kBeyond;
  uint32_t value = bytes[group + k];
  if (n == 10) {
    if (!bytes.Has(group + 3)) return kBeyond;
    value = Group10Component(image.data + group, k);
  } else {
    value = MsbShift(value, n);
  }
  SetAll(pixel, value);
  return PxktResult::kOk;
}

// 10 and 12 bits pack 4 samples in 5 bytes or 2 in 3: the top eight bits first, then a byte
// of low bits. Those two depths fill components[0] only.
int32_t ReadTalvikRaw(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  if (image.data == nullptr || image.size == 0 || image.width == 0) return kMismatch;
  const Units bytes(image, 1);
  const uint64_t s = PixelIndex(image, line, column);
  switch (image.bitsPerComponent) {
    case 8:
      if (!bytes.Has(s)) return kMismatch;
      SetAll(pixel, bytes[s]);
      return PxktResult::kOk;
    case 16: {
      const Units words(image, 2);
      if (!words.Has(s)) return kMismatch;
      SetAll(pixel, words[s]);
      return PxktResult::kOk;
    }
    case 10: {
      const uint64_t g = 5 * (s / 4);
      const uint32_t k = s % 4;
      if (!bytes.Has(g + k) || !bytes.Has(g + 4)) return kMismatch;
      pixel.components[0] = (bytes[g + k] << 2) | ((bytes[g + 4] >> (2 * k)) & 3u);
      return PxktResult::kOk;
    }
    case 12: {
      const uint64_t g = 3 * (s / 2);
      const uint32_t k = s % 2;
      if (!bytes.Has(g + k) || !bytes.Has(g + 2)) return kMismatch;
      pixel.components[0] = (bytes[g + k] << 4) | ((bytes[g + 2] >> (4 * k)) & 15u);
      return PxktResult::kOk;
    }
    default:
      return kMismatch;
  }
}

int32_t ReadRGB(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  return ReadInterleaved(image, pixel, line, column, 3, kUnitsRGB, false);
}

int32_t ReadBGR(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  return ReadInterleaved(image, pixel, line, column, 3, kUnitsBGR, false);
}

int32_t ReadRGBQVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  return ReadQVARXBytes(image, pixel, line, column, kUnitsBGR);
}

int32_t ReadRGBQVARXWords(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  return ReadInterleaved(image, pixel, line, column, 3, kUnitsBGR, true);
}

int32_t ReadYCbCr444Packed(const PXKT_Image& image, PixelData& pixel, int32_t line,
                           int32_t column) {
  return ReadInterleaved(image, pixel, line, column, 3, kUnitsYCbCr, false);
}

int32_t ReadYCbCr444QVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column) {
  return ReadQVARXBytes(image, pixel, line, column, kUnitsCbYCr);
}

int32_t ReadYCbCr444QVARXWords(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column) {
  return ReadInterleaved(image, pixel, line, column, 3, kUnitsCbYCr, true);
}

int32_t ReadYCbCr444Planar(const PXKT_Image& image, PixelData& pixel, int32_t line,
                           int32_t column) {
  const uint64_t n = PixelCount(image);
  const uint64_t s = PixelIndex(image, line, column);
  return ReadPlanar(image, pixel, s, n + s, 2 * n + s);
}

int32_t ReadCbY0CrY1(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  return ReadPairs422(image, pixel, line, column, StorageBytes(image.bitsPerComponent), 0);
}

// Words at every depth; an 8-bit value is the word's high byte.
int32_t ReadYCbCr422QVARX(const PXKT_Image& image, PixelData& pixel, int32_t line, int32_t column) {
  const uint32_t n = image.bitsPerComponent;
  const uint32_t shift = n >= 8 && n <= 16 ? 16 - n : 0;
  return ReadPairs422(image, pixel, line, column, 2, shift);
}

int32_t ReadYCbCr422Planar(const PXKT_Image& image, PixelData& pixel, int32_t line,
                           int32_t column) {
  const PlanarPlanes planes = PlanarLayout(Sampling::Sampling422, image.width, image.height);
  const uint64_t chroma =
      uint64_t{image.width / 2} * static_cast<uint32_t>(line) + static_cast<uint32_t>(column) / 2;
  return ReadPlanar(image, pixel, PixelIndex(image, line, column), planes.cbOffset + chroma,
                    planes.crOffset + chroma);
}

// 8 and 10 bits: 4 bytes per pixel pair [C, Y0, Y1, low bits of Y1, Y0, C at 4, 2, 0].
int32_t ReadYCbCr420QVARXBytes(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column) {
  const int32_t check = CheckQVARX420(image);
  if (check != PxktResult::kOk) return check;
  const bool tenBit = image.bitsPerComponent == 10;
  const Units bytes(image, 1);
  const uint64_t lineBytes = 2 * uint64_t{image.width};
  const uint64_t own =
      lineBytes * static_cast<uint32_t>(line) + 4 * uint64_t{static_cast<uint32_t>(column) / 2};
  const uint64_t other = line % 2 == 0 ? own + lineBytes : own - lineBytes;
  const uint32_t lumaSlot = 1 + (PixelIndex(image, line, column) & 1);
  if (!bytes.Has(own + lumaSlot) || !bytes.Has(other)) return kMismatch;
  if (tenBit && (!bytes.Has(own + 3) || !bytes.Has(other + 3))) return kMismatch;
  // The value at `slot` of the group at `group`, with its two low bits at 10 bits.
  const auto value = [&](uint64_t group, uint32_t slot) {
    if (!tenBit) return bytes[group + slot];
    return Group10Component(bytes.At(group), slot);
  };
  const uint32_t y = value(own, lumaSlot);
  const uint32_t c = value(own, 0), otherC = value(other, 0);
  if (line % 2 == 0) {
    SetYCbCr(pixel, y, c, otherC);
  } else {
    SetYCbCr(pixel, y, otherC, c);
  }
  return PxktResult::kOk;
}

// 12 and 16 bits: 3 MSB-aligned words per pixel pair [C, Y0, Y1].
int32_t ReadYCbCr420QVARXWords(const PXKT_Image& image, PixelData& pixel, int32_t line,
                               int32_t column) {
  const int32_t check = CheckQVARX420(image);
  if (check != PxktResult::kOk) return check;
  const uint32_t n = image.bitsPerComponent;
  const Units words(image, 2);
  const uint64_t lineWords = 3 * uint64_t{image.width} / 2;
  const uint64_t own =
      lineWords * static_cast<uint32_t>(line) + 3 * uint64_t{static_cast<uint32_t>(column) / 2};
  const uint64_t other = line % 2 == 0 ? own + lineWords : own - lineWords;
  const uint64_t luma = own + 1 + (PixelIndex(image, line, column) & 1);
  if (!words.Has(own, luma, other)) return kMismatch;
  const uint32_t y = MsbShift(words[luma], n);
  const uint32_t c = MsbShift(words[own], n), otherC = MsbShift(words[other], n);
  if (line % 2 == 0) {
    SetYCbCr(pixel, y, c, otherC);
  } else {
    SetYCbCr(pixel, y, otherC, c);
  }
  return PxktResult::kOk;
}

int32_t ReadYCbCr420Planar(const PXKT_Image& image, PixelData& pixel, int32_t line,
                           int32_t column) {
  const uint64_t n = PixelCount(image);
  // The three planes take 1.5 x N units, rounded up.
  if (!Covers(image, (Extent{n} * 3 * StorageBytes(image.bitsPerComponent) + 1) / 2)) {
    return kMismatch;
  }
  const PlanarPlanes planes = PlanarLayout(Sampling::Sampling420, image.width, image.height);
  const uint64_t chroma = uint64_t{image.width / 2} * (static_cast<uint32_t>(line) / 2) +
                          static_cast<uint32_t>(column) / 2;
  return ReadPlanar(image, pixel, PixelIndex(image, line, column), planes.cbOffset + chroma,
                    planes.crOffset + chroma);
}

}  // namespace pxkt
