/*
 * Checks the conversions that move samples between the low and the high end of their storage
 * units. The images carry no colour format, packing or order, so PXKT_Convert is driven by depth
 * and by the opposite alignments of source and destination. Expected bytes are either literal or
 * computed by a plain one-unit-at-a-time loop. The closing tests cover PXKT_ChangeAlign, which
 * takes one image and returns a realigned buffer that the caller releases.
 */
#include <gtest/gtest.h>

#include <vector>

#include "pxkt.h"

namespace {

// The image borrows the vector's storage, so the vector must outlive it and keep its length. Its
// size comes from the vector and not from the geometry: a 1 x 1 image may stand over 53 bytes.
PXKT_Image Layoutless(uint32_t bits, uint32_t alignment, std::vector<uint8_t>& buffer,
                      uint32_t width = 1, uint32_t height = 1) {
  PXKT_Image image{};
  image.width = width;
  image.height = height;
  image.bitsPerComponent = static_cast<uint8_t>(bits);
  image.alignment = alignment;
  image.fullRange = 1;
  image.data = buffer.data();
  image.size = buffer.size();
  return image;
}

struct ShiftCase {
  uint32_t bits;
  uint32_t from;
  std::vector<uint8_t> source;
  std::vector<uint8_t> expected;
};

TEST(AlignmentChangers, ShiftEveryStorageWordThroughConvert) {
  // Two cases lose bits on the way down: 0x5555 >> 6 is 0x0155, and the 6-bit 0x07 >> 2 is 0x01.
  // At 8 and 16 bits the shift is zero and the bytes are copied.
  const ShiftCase cases[] = {
      // 10 bits: 0x03FF -> 0xFFC0, 0x0155 -> 0x5540; back: 0xFFC0 -> 0x03FF, 0x5555 -> 0x0155.
      {10, Alignment::LSB, {0xFF, 0x03, 0x55, 0x01}, {0xC0, 0xFF, 0x40, 0x55}},
      {10, Alignment::MSB, {0xC0, 0xFF, 0x55, 0x55}, {0xFF, 0x03, 0x55, 0x01}},
      {6, Alignment::LSB, {0x3F, 0x01}, {0xFC, 0x04}},
      {6, Alignment::MSB, {0xFC, 0x07}, {0x3F, 0x01}},
      {8, Alignment::LSB, {0x12, 0x34}, {0x12, 0x34}},
      {16, Alignment::LSB, {0x34, 0x12}, {0x34, 0x12}},
      {12, Alignment::LSB, {0xFF, 0x0F}, {0xF0, 0xFF}},
      {12, Alignment::MSB, {0xF0, 0xFF}, {0xFF, 0x0F}},
  };
  for (const ShiftCase& c : cases) {
    std::vector<uint8_t> source = c.source;
    // The 0xEE fill makes an unwritten byte differ from the expected ones.
    std::vector<uint8_t> destination(c.source.size(), 0xEE);
    PXKT_Image s = Layoutless(c.bits, c.from, source);
    PXKT_Image d =
        Layoutless(c.bits, c.from == Alignment::LSB ? Alignment::MSB : Alignment::LSB, destination);
    ASSERT_EQ(PXKT_Convert(&s, &d), 0) << c.bits;
    EXPECT_EQ(destination, c.expected) << c.bits << " from " << c.from;
  }
}

// Buffers long enough for the 16-byte bulk, with an odd tail: every unit moves as a lone one does.
TEST(AlignmentChangers, LongBuffersShiftEveryUnitLikeAShortOne) {
  for (uint32_t bits : {6u, 10u, 12u, 16u}) {
    for (uint32_t from : {Alignment::LSB, Alignment::MSB}) {
      // 53 bytes: three 16-byte blocks, then five bytes that form two words and a lone byte at the
      // two-byte depths.
      std::vector<uint8_t> source(16 * 3 + 5);
      // 37 is odd, so the 53 values are all different and a byte written to the wrong place shows.
      for (size_t i = 0; i < source.size(); ++i) source[i] = static_cast<uint8_t>(i * 37 + bits);
      const bool left = from == Alignment::LSB;
      const uint32_t shift = bits < 8 ? 8 - bits : 16 - bits;
      std::vector<uint8_t> expected(source.size());
      for (size_t i = 0; i < source.size(); i += bits < 8 ? 1 : 2) {
        const uint32_t low = source[i];
        // The last byte of an odd-sized buffer has no partner and is treated as a word with a zero
        // high byte.
        const uint32_t unit = bits < 8 || i + 1 == source.size() ? low : low | source[i + 1] << 8;
        // The mask drops what leaves the unit at the top. At 10 bits the first unit is 0x2F0A:
        // shifted left by 6 it becomes 0xC280, shifted right 0x00BC.
        const uint32_t moved = left ? (unit << shift) & (bits < 8 ? 0xFFu : 0xFFFFu) : unit >> shift;
        expected[i] = static_cast<uint8_t>(moved);
        if (bits > 8 && i + 1 < source.size()) expected[i + 1] = static_cast<uint8_t>(moved >> 8);
      }
      std::vector<uint8_t> destination(source.size(), 0xEE);
      PXKT_Image s = Layoutless(bits, from, source);
      PXKT_Image d = Layoutless(bits, left ? Alignment::MSB : Alignment::LSB, destination);
      ASSERT_EQ(PXKT_Convert(&s, &d), 0) << bits;
      EXPECT_EQ(destination, expected) << bits << " from " << from;
    }
  }
}

// Low to high demands equal sizes, so 100 bytes into 102 gives -7 with nothing written. High to
// low accepts the larger destination, converts 100 bytes and leaves the last two alone.
TEST(AlignmentChangers, SizeRulesDifferBetweenTheTwoDirections) {
  std::vector<uint8_t> source(100, 0x01);
  std::vector<uint8_t> destination(102, 0xEE);
  PXKT_Image lsb = Layoutless(10, Alignment::LSB, source);
  PXKT_Image msb = Layoutless(10, Alignment::MSB, destination);
  EXPECT_EQ(PXKT_Convert(&lsb, &msb), -7);
  EXPECT_EQ(destination[0], 0xEE);
  PXKT_Image msbSource = Layoutless(10, Alignment::MSB, source);
  PXKT_Image lsbDestination = Layoutless(10, Alignment::LSB, destination);
  EXPECT_EQ(PXKT_Convert(&msbSource, &lsbDestination), 0);
  EXPECT_EQ(destination[100], 0xEE);
  EXPECT_EQ(destination[101], 0xEE);
}

TEST(AlignmentChangers, OddByteCountShiftsOnlyTheBytesThatExist) {
  std::vector<uint8_t> source = {0xFF, 0x03, 0x3F};
  std::vector<uint8_t> destination(3, 0);
  PXKT_Image s = Layoutless(10, Alignment::LSB, source);
  PXKT_Image d = Layoutless(10, Alignment::MSB, destination);
  ASSERT_EQ(PXKT_Convert(&s, &d), 0);
  // 0x03FF becomes 0xFFC0, stored as 0xC0, 0xFF. The lone 0x3F shifts to 0x0FC0, and just its low
  // byte, 0xC0, has room.
  EXPECT_EQ(destination, (std::vector<uint8_t>{0xC0, 0xFF, 0xC0}));
}

TEST(AlignmentChangers, MismatchedDepthOrGeometryAndUnknownAlignment) {
  std::vector<uint8_t> a(8), b(8);
  PXKT_Image s = Layoutless(12, Alignment::LSB, a, 2, 2);
  PXKT_Image d = Layoutless(12, Alignment::MSB, b, 2, 2);
  d.bitsPerComponent = 10;
  EXPECT_EQ(PXKT_Convert(&s, &d), -4);
  // The depth is put back first, so that the unknown alignment alone causes the second -4.
  d.bitsPerComponent = 12;
  d.alignment = 3;
  EXPECT_EQ(PXKT_Convert(&s, &d), -4);
  PXKT_Image wide = Layoutless(12, Alignment::MSB, b, 2, 2);
  EXPECT_EQ(PXKT_Convert(&s, &wide), 0);
  // Both buffers are still 8 bytes; the differing height by itself gives -7.
  wide.height = 1;
  EXPECT_EQ(PXKT_Convert(&s, &wide), -7);
}

TEST(ChangeAlign, ReturnsARealignedCopy) {
  std::vector<uint8_t> words = {0xFF, 0x03, 0x01, 0x00};
  PXKT_Image image = Layoutless(10, Alignment::LSB, words, 2, 1);
  // A 2 x 1 RGB image with two-byte samples would fill 12 bytes, yet the call succeeds on these 4.
  image.colorFormat = ColorFormat::RGB;
  image.order = PixelOrder::RGB;
  uint8_t* copy = PXKT_ChangeAlign(&image);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[0], 0xC0);
  EXPECT_EQ(copy[1], 0xFF);
  EXPECT_EQ(copy[2], 0x40);
  EXPECT_EQ(copy[3], 0x00);
  // The input stays as it was; the result lives in a buffer of its own, which PXKT_ReleaseBuffer
  // gives back.
  EXPECT_EQ(words[0], 0xFF);
  PXKT_ReleaseBuffer(copy);
}

// Each image spoils one thing: a zero size, a depth of 7, an unknown alignment, a null data
// pointer. A null image also gives null, and releasing null is allowed, so a caller may release
// the result without testing it.
TEST(ChangeAlign, FailuresGiveNull) {
  std::vector<uint8_t> bytes(4, 1);
  PXKT_Image empty = Layoutless(10, Alignment::MSB, bytes);
  empty.size = 0;
  EXPECT_EQ(PXKT_ChangeAlign(&empty), nullptr);
  PXKT_Image seven = Layoutless(7, Alignment::LSB, bytes);
  EXPECT_EQ(PXKT_ChangeAlign(&seven), nullptr);
  PXKT_Image unaligned = Layoutless(10, Alignment::Unknown, bytes);
  EXPECT_EQ(PXKT_ChangeAlign(&unaligned), nullptr);
  PXKT_Image noData = Layoutless(10, Alignment::LSB, bytes);
  noData.data = nullptr;
  EXPECT_EQ(PXKT_ChangeAlign(&noData), nullptr);
  EXPECT_EQ(PXKT_ChangeAlign(nullptr), nullptr);
  PXKT_ReleaseBuffer(nullptr);
}

}  // namespace
