/*
 * Pins down how QVARX 4:2:2 becomes RGB or BGRA, where the destination decides the arithmetic. An
 * 8-bit RGB destination takes the fixed-point path, which reads the high byte of each word,
 * ignores the range flag and refuses an unknown colorimetry. RGB at 10, 12 or 16 bits takes the
 * floating-point path, which honours the range and turns an unknown colorimetry into zeros. BGRA
 * has a function of its own with its own size rules. The expected numbers depend on these
 * differences, so a change to one path should not be carried over to another unchecked.
 */
#include "convert/ycbcr422/qvarx422_to_rgb.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/frame.h"

namespace pxkt_test {
namespace {

// One 4:2:2 "QVARX" pair per row: words Cb, Y0, Cr, Y1.
Frame QVARXPairs(uint32_t bits, uint32_t width, uint32_t height,
                 std::initializer_list<uint32_t> words, uint32_t colorimetry = Colorimetry::BT601,
                 uint8_t fullRange = 1) {
  // The words are stored as given, so callers pass values already aligned to the high bits,
  // whatever the depth.
  Frame f(Params(width, height, bits, kQVARX422Msb, colorimetry, fullRange));
  f.SetWords(words);
  return f;
}

// Widens 8-bit components to uint32_t so that they compare against the same kind of list as the
// 16-bit words of deeper frames.
std::vector<uint32_t> Units(const Frame& f, uint32_t bits) {
  if (bits > 8) return f.Words();
  return std::vector<uint32_t>(f.bytes.begin(), f.bytes.end());
}

// For BT.601 the centred chroma is Cb 90 - 128 = -38 and Cr 200 - 128 = 72. Red is 100 + 1.402 *
// 72 = 200.9, giving 201, and blue is 100 - 1.772 * 38 = 32.7, giving 33. The 10, 12 and 16-bit
// rows only add low bits below the same high bytes, so they must match the 8-bit results.
TEST(QVARX422ToRGB, FixedPointPairsPerColorimetry) {
  struct Case {
    uint32_t colorimetry, sourceBits;
    std::vector<uint32_t> words;
    std::vector<uint32_t> rgb;
  };
  // Cb 90, Y0 100, Cr 200, Y1 100 in the high bytes; deeper sources truncate their low bits.
  const Case cases[] = {
      {Colorimetry::BT601, 8, {0x5A00, 0x6400, 0xC800, 0x6400}, {201, 62, 33}},
      {Colorimetry::BT709, 8, {0x5A00, 0x6400, 0xC800, 0x6400}, {213, 73, 29}},
      {Colorimetry::BT2020, 8, {0x5A00, 0x6400, 0xC800, 0x6400}, {206, 65, 29}},
      {Colorimetry::BT601, 10, {0x5AC0, 0x64C0, 0xC8C0, 0x64C0}, {201, 62, 33}},
      {Colorimetry::BT709, 16, {0x5AFF, 0x64FF, 0xC8FF, 0x64FF}, {213, 73, 29}},
      {Colorimetry::BT2020, 12, {0x5AF0, 0x64F0, 0xC8F0, 0x64F0}, {206, 65, 29}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "colorimetry " << c.colorimetry << ", " << c.sourceBits);
    Frame source(Params(2, 1, c.sourceBits, kQVARX422Msb, c.colorimetry));
    source.SetWords({c.words[0], c.words[1], c.words[2], c.words[3]});
    // The destination stays at BT601 in each case, so the differing results show that the source's
    // colorimetry picks the coefficients.
    Frame destination(Params(2, 1, 8, kRgb, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    const std::vector<uint32_t> both = {c.rgb[0], c.rgb[1], c.rgb[2], c.rgb[0], c.rgb[1], c.rgb[2]};
    EXPECT_EQ(Units(destination, 8), both);
  }
}

TEST(QVARX422ToRGB, EachPixelOfAPairKeepsItsOwnLuma) {
  // Both paths share the pair's chroma and differ only through the luma.
  Frame source = QVARXPairs(8, 2, 1, {0x5A00, 0x6400, 0xC800, 0x7000});
  Frame rgb8(Params(2, 1, 8, kRgb, Colorimetry::BT601));
  ASSERT_EQ(Convert(source, rgb8), 0);
  EXPECT_EQ(Units(rgb8, 8), (std::vector<uint32_t>{201, 62, 33, 213, 74, 45}));

  struct Case {
    uint32_t destinationBits;
    std::vector<uint32_t> rgb;
  };
  // With an 8-bit source the pixel is rounded at 8 bits first and then scaled to the destination's
  // maximum. Red 201 becomes 201 * 1023 / 255 = 806, 201 * 4095 / 255 = 3228 and 201 * 257 =
  // 51657. Scaling before rounding would give slightly different numbers.
  const Case cases[] = {
      {10, {806, 249, 132, 855, 297, 181}},
      {12, {3228, 996, 530, 3421, 1188, 723}},
      {16, {51657, 15934, 8481, 54741, 19018, 11565}},
  };
  for (const Case& c : cases) {
    Frame destination(Params(2, 1, c.destinationBits, kRgb, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    EXPECT_EQ(destination.Words(), c.rgb) << c.destinationBits;
  }
}

TEST(QVARX422ToRGB, FloatingPointReadsDeepSourcesAtSixteenBits) {
  // BT.709 limited range at working depth 16, then shifted down to 12 bits.
  Frame source =
      QVARXPairs(10, 2, 1, {0x5A00, 0x6440, 0xC8C0, 0x7000}, Colorimetry::BT709, /*fullRange=*/0);
  // The first red is (25664 - 4096) * 255 / 219 + 1.5748 * (51392 - 32768) * 255 / 224, about
  // 58501, and 58501 >> 4 is 3656. The black offset 4096 is 16 at 8 bits, shifted up by 8.
  Frame destination(Params(2, 1, 12, kRgb, Colorimetry::BT601));
  ASSERT_EQ(Convert(source, destination), 0);
  EXPECT_EQ(destination.Words(), (std::vector<uint32_t>{3656, 1078, 285, 3875, 1297, 504}));

  // 0x3FF at 10 bits is the word 0xFFC0: 255 on the fixed-point path, 65472 on the other.
  Frame white = QVARXPairs(10, 2, 1, {0x8000, 0xFFC0, 0x8000, 0xFFC0});
  Frame rgb8(Params(2, 1, 8, kRgb, Colorimetry::BT601));
  Frame rgb16(Params(2, 1, 16, kRgb, Colorimetry::BT601));
  ASSERT_EQ(Convert(white, rgb8), 0);
  ASSERT_EQ(Convert(white, rgb16), 0);
  EXPECT_EQ(Units(rgb8, 8), std::vector<uint32_t>(6, 255));
  // White stops short of 65535 because the low six bits of the source word are zero and are not
  // filled in.
  EXPECT_EQ(rgb16.Words(), std::vector<uint32_t>(6, 65472));
}

// Luma 16 with neutral chroma is limited-range black. The fixed-point path passes it through as
// 16, while the floating-point path subtracts the offset and gives 0.
TEST(QVARX422ToRGB, RangeIsIgnoredOnlyByTheFixedPointPath) {
  Frame source = QVARXPairs(8, 2, 1, {0x8000, 0x1000, 0x8000, 0x1000}, Colorimetry::BT601,
                            /*fullRange=*/0);
  Frame rgb8(Params(2, 1, 8, kRgb, Colorimetry::BT601));
  Frame rgb16(Params(2, 1, 16, kRgb, Colorimetry::BT601));
  ASSERT_EQ(Convert(source, rgb8), 0);
  ASSERT_EQ(Convert(source, rgb16), 0);
  EXPECT_EQ(Units(rgb8, 8), std::vector<uint32_t>(6, 16));
  EXPECT_EQ(rgb16.Words(), std::vector<uint32_t>(6, 0));
}

// The same input fails without a write at 8-bit RGB, yet succeeds with zeros at deeper RGB and at
// BGRA. Callers can't take success as proof that the colorimetry was known.
TEST(QVARX422ToRGB, UnknownColorimetry) {
  Frame source = QVARXPairs(8, 2, 1, {0x5A00, 0x6400, 0xC800, 0x7000}, Colorimetry::Unknown);
  Frame rgb8(Params(2, 1, 8, kRgb, Colorimetry::BT601));
  EXPECT_EQ(Convert(source, rgb8), PxktResult::kErrFailed);
  EXPECT_TRUE(rgb8.Untouched());
  for (uint32_t bits : {10u, 12u, 16u}) {
    Frame deep(Params(2, 1, bits, kRgb, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, deep), 0);
    EXPECT_EQ(deep.Words(), std::vector<uint32_t>(6, 0)) << bits;
  }
  Frame bgra(Params(2, 1, 8, kBgraMsb, Colorimetry::BT601));
  ASSERT_EQ(Convert(source, bgra), 0);
  EXPECT_EQ(bgra.bytes, std::vector<uint8_t>(8, 0));
}

TEST(QVARX422ToBgra8, HighBytesAtEightBitsFullRangeAndZeroAlpha) {
  // fullRange 0 is ignored; a 16-bit source gives its high bytes.
  for (uint32_t bits : {8u, 16u}) {
    Frame source = QVARXPairs(bits, 2, 1, {0x5A11, 0x6422, 0xC833, 0x7044}, Colorimetry::BT601,
                              /*fullRange=*/0);
    Frame destination(Params(2, 1, 8, kBgraMsb, Colorimetry::BT601));
    ASSERT_EQ(Convert(source, destination), 0);
    // The order is B, G, R, alpha, with the same colours as the 8-bit RGB result for this pair.
    EXPECT_EQ(destination.bytes, (std::vector<uint8_t>{33, 62, 201, 0, 45, 74, 213, 0})) << bits;
  }
}

TEST(QVARX422ToRGB, ResultCodesInTheOrderOfTheChecks) {
  struct Case {
    const char* name;
    uint32_t destinationBits;
    uint32_t width, colorimetry;
    int64_t sourceBytes, destinationBytes;  // -1: the layout's required size
    int32_t expected;
  };
  // 2 x 2 frames (3 x 2 for odd widths): the QVARX source needs 16 bytes, RGB 12 or 24.
  const Case cases[] = {
      {"fixed: short source", 8, 2, 1, 15, -1, PxktResult::kErrFailed},
      {"fixed: colorimetry 0", 8, 2, 0, -1, -1, PxktResult::kErrFailed},
      {"fixed: colorimetry 4", 8, 2, 4, -1, -1, PxktResult::kErrFailed},
      {"fixed: short destination", 8, 2, 1, -1, 11, PxktResult::kErrFailed},
      {"fixed: odd width", 8, 3, 1, -1, -1, PxktResult::kErrFailed},
      {"float: short destination", 16, 2, 1, -1, 23, PxktResult::kErrMismatch},
      {"float: short source", 10, 2, 1, 15, -1, PxktResult::kErrMismatch},
      {"float: odd width", 12, 3, 1, -1, -1, PxktResult::kErrMismatch},
      {"float: larger buffers", 12, 2, 1, 40, 40, PxktResult::kOk},
  };
  // The destination depth selects the path, and with it the code for a bad size: kErrFailed from
  // fixed point, kErrMismatch from floating point. The sizes 15, 11 and 23 are each one byte
  // short. A failing call must leave the destination as it was.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(c.width, 2, 10, kQVARX422Msb, c.colorimetry), c.sourceBytes);
    Frame destination(Params(c.width, 2, c.destinationBits, kRgb, Colorimetry::BT601),
                      c.destinationBytes);
    EXPECT_EQ(Convert(source, destination), c.expected);
    if (c.expected != 0) {
      EXPECT_TRUE(destination.Untouched());
    }
  }
}

TEST(QVARX422ToBgra8, ResultCodes) {
  struct Case {
    const char* name;
    uint32_t width;
    int64_t sourceBytes, destinationBytes;
    int32_t expected;
  };
  // Source and destination both use 4 bytes a pixel, so their sizes must be equal. The 18-byte
  // case has equal sizes to isolate the multiple-of-4 rule. With 20 bytes, two 8-byte pairs are
  // converted and byte 16, the first of the remainder, keeps its fill.
  const Case cases[] = {
      {"sizes differ", 2, 16, 20, PxktResult::kErrFailed},
      {"not a multiple of 4", 2, 18, 18, PxktResult::kErrFailed},
      {"odd width", 3, 24, 24, PxktResult::kErrFailed},
      {"trailing half pair left alone", 2, 20, 20, PxktResult::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(c.width, 2, 8, kQVARX422Msb, Colorimetry::BT601), c.sourceBytes);
    Frame destination(Params(c.width, 2, 8, kBgraMsb, Colorimetry::BT601), c.destinationBytes);
    EXPECT_EQ(Convert(source, destination), c.expected);
    if (c.expected != 0) {
      EXPECT_TRUE(destination.Untouched());
    }
    if (c.expected == 0) {
      EXPECT_EQ(destination.bytes[16], kFill);
    }
  }
  // Empty buffers: the entry point refuses null data first; the function itself refuses size 0.
  Frame source(Params(2, 1, 8, kQVARX422Msb, Colorimetry::BT601));
  Frame destination(Params(2, 1, 8, kBgraMsb, Colorimetry::BT601));
  // Only the size is changed in this copy, and the function is called directly, so its own size
  // check is what answers.
  PXKT_Image empty = *destination.get();
  empty.size = 0;
  EXPECT_EQ(pxkt::ConvertQVARX422ToBGRA8(*source.get(), empty), PxktResult::kErrFailed);
  EXPECT_TRUE(destination.Untouched());
}

}  // namespace
}  // namespace pxkt_test
