/*
 * Checks single-pixel conversion between RGB and YCbCr, and the moving of sample bits within their
 * storage words, through the public C calls. Each table row builds parameter records, calls the
 * library and compares a result code or the output with fixed numbers. One test goes below the C
 * interface and fills a registry with the pixel converters alone. Realigned buffers come from the
 * library, so the tests hand them back through its release call.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"

namespace {

constexpr uint32_t kLsb = Alignment::LSB, kMsb = Alignment::MSB;

// The parameter records a caller passes with a pixel: no layout fields, LSB-aligned.
PXKT_ImageParameters PixelParams(uint32_t bits, uint32_t colorFormat, uint32_t colorimetry,
                                 uint8_t fullRange) {
  // Zero initialisation matters here: layout fields such as sampling must stay 0 for a pixel
  // converter to be found. The frame layout row further down sets sampling and gets -4.
  PXKT_ImageParameters p{};
  p.bitsPerComponent = static_cast<uint8_t>(bits);
  p.colorFormat = colorFormat;
  p.colorimetry = colorimetry;
  p.alignment = kLsb;
  p.fullRange = fullRange;
  return p;
}

// In a YCbCr triple the luma comes last, so limited black is {128, 128, 16}. The RGB record
// carries colorimetry 0; the YCbCr record names the matrix.
struct PixelCase {
  const char* name;
  PXKT_ImageParameters source, destination;
  std::array<uint32_t, 3> input, expected;  // (R, G, B) or (Cr, Cb, Y)
};

TEST(PixelConversion, MatrixAtSourceDepthThenDepthChange) {
  using namespace ColorFormat;
  using namespace Colorimetry;
  // The matrix result is scaled by the ratio of the two maxima, 1023 / 255 for 8 to 10 bits, so
  // neutral chroma 128 becomes 513.5 and rounds to 514, not 512. Pure red under BT709 gives Cr =
  // 127.5 + 128 = 255.5, which is held at 255. Going back from there, red is 54 + 1.5748 x 127 =
  // 254, so the round trip loses one step.
  const PixelCase cases[] = {
      {"white 8 to 10 full BT709",
       PixelParams(8, RGB, 0, 1),
       PixelParams(10, YCbCr, BT709, 1),
       {255, 255, 255},
       {514, 514, 1023}},
      {"black 8 limited BT601",
       PixelParams(8, RGB, 0, 1),
       PixelParams(8, YCbCr, BT601, 0),
       {0, 0, 0},
       {128, 128, 16}},
      {"white 8 limited BT601",
       PixelParams(8, RGB, 0, 1),
       PixelParams(8, YCbCr, BT601, 0),
       {255, 255, 255},
       {128, 128, 235}},
      {"red 8 full BT709 clamps Cr",
       PixelParams(8, RGB, 0, 1),
       PixelParams(8, YCbCr, BT709, 1),
       {255, 0, 0},
       {255, 99, 54}},
      // Rescaling after the matrix: 16 x 257, where a frame converter would give 16 x 256.
      {"black 8 to 16 limited BT709",
       PixelParams(8, RGB, 0, 1),
       PixelParams(16, YCbCr, BT709, 0),
       {0, 0, 0},
       {32896, 32896, 4112}},
      {"white 10 to 8 limited BT2020",
       PixelParams(10, RGB, 0, 1),
       PixelParams(8, YCbCr, BT2020, 0),
       {1023, 1023, 1023},
       {128, 128, 235}},
      {"limited white to 16-bit RGB",
       PixelParams(8, YCbCr, BT601, 0),
       PixelParams(16, RGB, 0, 1),
       {128, 128, 235},
       {65535, 65535, 65535}},
      {"full red back BT709",
       PixelParams(8, YCbCr, BT709, 1),
       PixelParams(8, RGB, 0, 1),
       {255, 99, 54},
       {254, 0, 0}},
      {"limited 10-bit white BT709",
       PixelParams(10, YCbCr, BT709, 0),
       PixelParams(10, RGB, 0, 1),
       {512, 512, 940},
       {1020, 1020, 1020}},
      {"limited 8-bit BT601 red",
       PixelParams(8, YCbCr, BT601, 0),
       PixelParams(6, RGB, 0, 1),
       {240, 90, 81},
       {63, 0, 0}},
  };
  // The limited 10-bit white ends at 1020 rather than 1023 because its luma span is stretched by
  // the 8-bit ratio: (940 - 64) x 255 / 219 = 1020.
  for (const PixelCase& c : cases) {
    const PixelData input{{c.input[0], c.input[1], c.input[2]}};
    PixelData output{};
    ASSERT_EQ(PXKT_ConvertPixel(&input, &c.source, &output, &c.destination), 0) << c.name;
    EXPECT_EQ(output.components[0], c.expected[0]) << c.name;
    EXPECT_EQ(output.components[1], c.expected[1]) << c.name;
    EXPECT_EQ(output.components[2], c.expected[2]) << c.name;
  }
}

// A null pointer gives -2, a zero depth, colour format or YCbCr colorimetry gives -7, and a pair
// of records that no converter serves gives -4.
TEST(PixelConversion, ResultCodesLeaveTheOutputAlone) {
  using namespace ColorFormat;
  const PXKT_ImageParameters rgb = PixelParams(8, RGB, 0, 1);
  const PXKT_ImageParameters ycbcr = PixelParams(8, YCbCr, Colorimetry::BT709, 1);
  const PixelData input{{1, 2, 3}};
  struct CodeCase {
    const char* name;
    const PixelData* input;
    PXKT_ImageParameters source, destination;
    bool nullOutput;
    int32_t code;
  };
  PXKT_ImageParameters frameLayout = ycbcr;
  frameLayout.sampling = Sampling::Sampling444;
  // Each record differs from a valid one in a single field, so the code expected in its row can be
  // traced to that field.
  PXKT_ImageParameters noBits = ycbcr, noFormat = rgb, unknownColour = ycbcr, msb = ycbcr,
                       sevenBit = rgb;
  noBits.bitsPerComponent = 0;
  noFormat.colorFormat = 0;
  unknownColour.colorimetry = 0;
  msb.alignment = kMsb;
  sevenBit.bitsPerComponent = 7;
  const CodeCase cases[] = {
      {"null input", nullptr, rgb, ycbcr, false, -2},
      {"null output", &input, rgb, ycbcr, true, -2},
      {"no depth", &input, rgb, noBits, false, -7},
      {"no colour format", &input, noFormat, ycbcr, false, -7},
      {"frame layout fields", &input, rgb, frameLayout, false, -4},
      {"msb alignment", &input, rgb, msb, false, -4},
      {"7-bit", &input, sevenBit, ycbcr, false, -4},
      {"rgb to rgb", &input, rgb, rgb, false, -4},
      {"unknown colorimetry on the YCbCr destination", &input, rgb, unknownColour, false, -7},
      {"unknown colorimetry on the YCbCr source", &input, unknownColour, rgb, false, -7},
  };
  for (const CodeCase& c : cases) {
    PixelData output{{7, 7, 7}};
    EXPECT_EQ(
        PXKT_ConvertPixel(c.input, &c.source, c.nullOutput ? nullptr : &output, &c.destination),
        c.code)
        << c.name;
    EXPECT_EQ(output.components[0], 7u) << c.name;
  }
  PixelData output{};
  EXPECT_EQ(PXKT_ConvertPixel(&input, nullptr, &output, &ycbcr), -2);
  EXPECT_EQ(PXKT_ConvertPixel(&input, &rgb, &output, nullptr), -2);
  // Only the YCbCr side's colorimetry matters.
  EXPECT_EQ(PXKT_ConvertPixel(&input, &rgb, &output, &ycbcr), 0);
}

// Five source depths, five destination depths and two directions make the 50. The loop checks
// codes, not colours: 100 is above the 6-bit maximum of 63, and 0 is still expected.
TEST(PixelConverterRegistration, FiftyConvertersOverEveryDepthPair) {
  pxkt::ConverterRegistry registry;
  pxkt::RegisterPixelConverters(registry);
  ASSERT_EQ(registry.PixelConverterCount(), 50u);
  const PixelData input{{100, 100, 100}};
  for (uint32_t s : {6u, 8u, 10u, 12u, 16u}) {
    for (uint32_t d : {6u, 8u, 10u, 12u, 16u}) {
      PixelData output{};
      const auto rgb = [](uint32_t n) { return PixelParams(n, ColorFormat::RGB, 0, 1); };
      const auto yuv = [](uint32_t n) {
        return PixelParams(n, ColorFormat::YCbCr, Colorimetry::BT601, 1);
      };
      EXPECT_EQ(registry.ConvertPixel(&input, rgb(s), &output, yuv(d)), 0) << s << " " << d;
      EXPECT_EQ(registry.ConvertPixel(&input, yuv(s), &output, rgb(d)), 0) << s << " " << d;
    }
  }
}

// A frame record over `words` little-endian 16-bit words.
PXKT_Image WordFrame(std::vector<uint8_t>& bytes, uint32_t bits, uint32_t alignment) {
  // The image borrows the vector's storage, so the vector must outlive it and must not be resized.
  // Width counts 16-bit words here, not RGB pixels.
  PXKT_Image image{};
  image.width = static_cast<uint32_t>(bytes.size() / 2);
  image.height = 1;
  image.bitsPerComponent = static_cast<uint8_t>(bits);
  image.colorFormat = ColorFormat::RGB;
  image.sampling = Sampling::Sampling444;
  image.packing = Packing::Packed;
  image.order = PixelOrder::RGB;
  image.alignment = alignment;
  image.fullRange = 1;
  image.data = bytes.data();
  image.size = bytes.size();
  return image;
}

// The alignment is the one the frame starts with; the call produces the opposite one.
struct AlignCase {
  const char* name;
  uint32_t bits, alignment;
  std::vector<uint8_t> bytes, expected;
};

TEST(ChangeAlign, MovesEveryStorageWordAndLeavesTheFrame) {
  // The shift is the spare room in the storage unit. For 10 bits in 16 it is 6, so 0x03FF becomes
  // 0xFFC0, stored as C0 FF, and 0x5555 moved down leaves 0x0155. Six-bit samples sit in single
  // bytes and move by 2, so 3F turns into FC. Depths of 8 and 16 fill their unit and stay put.
  const AlignCase cases[] = {
      {"10-bit to MSB", 10, kLsb, {0xFF, 0x03, 0x01, 0x00}, {0xC0, 0xFF, 0x40, 0x00}},
      {"10-bit to LSB drops low bits",
       10,
       kMsb,
       {0xC0, 0xFF, 0x55, 0x55},
       {0xFF, 0x03, 0x55, 0x01}},
      {"12-bit to MSB", 12, kLsb, {0x34, 0x0A}, {0x40, 0xA3}},
      {"6-bit to MSB", 6, kLsb, {0x3F, 0x01}, {0xFC, 0x04}},
      {"6-bit to LSB", 6, kMsb, {0xFC, 0x07}, {0x3F, 0x01}},
      {"8-bit copies", 8, kLsb, {0x12, 0x34}, {0x12, 0x34}},
      {"16-bit copies", 16, kMsb, {0x12, 0x34}, {0x12, 0x34}},
  };
  for (const AlignCase& c : cases) {
    std::vector<uint8_t> bytes = c.bytes;
    const PXKT_Image image = WordFrame(bytes, c.bits, c.alignment);
    uint8_t* realigned = PXKT_ChangeAlign(&image);
    ASSERT_NE(realigned, nullptr) << c.name;
    EXPECT_EQ(std::vector<uint8_t>(realigned, realigned + c.expected.size()), c.expected) << c.name;
    EXPECT_EQ(bytes, c.bytes) << c.name << ": the caller's frame changed";
    PXKT_ReleaseBuffer(realigned);
  }
}

// An alignment neither MSB nor LSB finds no changer; a buffer of 2^31 bytes or more is outside
// the frame model and is refused before anything is allocated.
TEST(ChangeAlign, UnknownAlignmentAndOversizedBuffersGiveNull) {
  std::vector<uint8_t> bytes = {0xFF, 0x03};
  PXKT_Image image = WordFrame(bytes, 10, 3);
  EXPECT_EQ(PXKT_ChangeAlign(&image), nullptr);
  image = WordFrame(bytes, 10, kLsb);
  // Only two bytes back this claimed size, so the refusal has to come before any data is read.
  image.size = 0x80000000ull;
  EXPECT_EQ(PXKT_ChangeAlign(&image), nullptr);
}

}  // namespace
