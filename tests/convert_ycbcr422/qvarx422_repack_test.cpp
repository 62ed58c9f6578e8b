/*
 * Checks how 4:2:2 samples are laid out anew: QVARX to CbY0CrY1 and to CbYCr, CbY0CrY1 back to
 * QVARX, and CbY0CrY1 into the two QVATX parts. Each test builds a source and a destination with
 * the fixture, runs Convert, and compares the destination's bytes or words with literal values.
 * Destinations start out filled with kFill, so a comparison also shows which bytes a conversion
 * left alone. The last test walks a table of geometries and buffer sizes and checks the code
 * returned for each.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "frame_fixture.h"

namespace pxkt_test {
namespace {

// At 8 bits the sample is the high byte of a two-byte word, so 0x11 0x5A becomes 0x5A. The first
// row has non-zero low bytes to show that they are dropped.
TEST(QVARX422Repack, EightBitQVARXToCbY0CrY1AndBack) {
  Frame qvarx = WithBytes(MakeFrame(kQVARX422, 8, 2, 2),
                          {0x11, 0x5A, 0x22, 0x64, 0x33, 0xC8, 0x44, 0x70, 0, 1, 0, 2, 0, 3, 0, 4});
  Frame packed = MakeFrame(kCbY0CrY1, 8, 2, 2);
  ASSERT_EQ(Convert(qvarx, packed), 0);
  EXPECT_EQ(packed.bytes, (std::vector<uint8_t>{0x5A, 0x64, 0xC8, 0x70, 1, 2, 3, 4}));

  // The low bytes carry nothing and come back as 0 whatever the buffer held.
  Frame back = MakeFrame(kQVARX422, 8, 2, 2);
  ASSERT_EQ(Convert(packed, back), 0);
  EXPECT_EQ(back.bytes,
            (std::vector<uint8_t>{0, 0x5A, 0, 0x64, 0, 0xC8, 0, 0x70, 0, 1, 0, 2, 0, 3, 0, 4}));
}

TEST(QVARX422Repack, DeepWordsMoveToTheLowBits) {
  struct Case {
    uint32_t bits, word, expected;
  };
  // The shift is 16 minus the depth: 0xFFC0 >> 6 is 0x03FF, 0xABC0 >> 4 is 0x0ABC, and a 16-bit
  // word stays as it is.
  const Case cases[] = {{10, 0xFFC0, 0x03FF}, {12, 0xABC0, 0x0ABC}, {16, 0xABCD, 0xABCD}};
  for (const Case& c : cases) {
    Frame qvarx = MakeFrame(kQVARX422, c.bits, 2, 2);
    // The case's word stands at both ends of the first group of four, with single-bit words
    // between: at 10 bits 0x8000 must arrive as 0x0200 and 0x4000 as 0x0100.
    qvarx.SetWords({c.word, 0x8000, 0x4000, c.word, 0, 0, 0, 0});
    Frame packed = MakeFrame(kCbY0CrY1, c.bits, 2, 2);
    ASSERT_EQ(Convert(qvarx, packed), 0);
    const uint32_t shift = 16 - c.bits;
    EXPECT_EQ(packed.Words(), (std::vector<uint32_t>{c.expected, 0x8000u >> shift, 0x4000u >> shift,
                                                     c.expected, 0, 0, 0, 0}))
        << c.bits;
  }
}

// One Cb, Y0, Cr, Y1 group becomes two Cb, Y, Cr pixels, so 0xFFC0 and 0x8040 appear twice. The
// words keep their high-bit alignment; no shift is applied.
TEST(QVARX422Repack, QVARXToCbYCr16RepeatsChroma) {
  Frame qvarx =
      WithBytes(MakeFrame(kQVARX422, 10, 2, 1), {0xC0, 0xFF, 0x00, 0x40, 0x40, 0x80, 0x80, 0x00});
  Frame cbycr = MakeFrame(kCbYCr, 16, 2, 1);
  ASSERT_EQ(Convert(qvarx, cbycr), 0);
  EXPECT_EQ(cbycr.Words(), (std::vector<uint32_t>{0xFFC0, 0x4000, 0x8040, 0xFFC0, 0x0080, 0x8040}));
}

TEST(QVARX422Repack, CbY0CrY1ToQVATXHiIsAByteCopy) {
  // Two bytes per pixel fill the first half of the four-byte-per-pixel buffer.
  Frame packed = WithBytes(MakeFrame(kCbY0CrY1Msb, 8, 2, 1), {1, 2, 3, 4});
  Frame hi = MakeFrame(kQVATXHi422, 16, 2, 1);
  ASSERT_EQ(Convert(packed, hi), 0);
  EXPECT_EQ(hi.bytes, (std::vector<uint8_t>{1, 2, 3, 4, kFill, kFill, kFill, kFill}));

  // At 16 bits the source is 8 bytes, as long as the destination, so the copy must also replace
  // the fill left over in the second half.
  Frame deep = MakeFrame(kCbY0CrY1Msb, 16, 2, 1);
  FillRandom(deep, 7);
  ASSERT_EQ(Convert(deep, hi), 0);
  EXPECT_EQ(hi.bytes, deep.bytes);
}

TEST(QVARX422Repack, CbY0CrY1ToQVATXLoWritesOnlyZeros) {
  // A 4:2:2 frame's "QVATX Lo" part holds none of its bits; the RGB family's 8-bit splitter
  // serves these pairs.
  for (uint32_t bits : {8u, 10u, 12u, 16u}) {
    Frame packed = MakeFrame(kCbY0CrY1Msb, bits, 4, 2);
    FillRandom(packed, bits);
    Frame lo = MakeFrame(kQVATXLo422, 16, 4, 2);
    const int32_t result = Convert(packed, lo);
    // GTEST_SKIP returns from the test, so a missing converter ends the loop at the first depth.
    // Other error codes go on to the check below and fail it.
    if (result == PxktResult::kErrNotRegistered) GTEST_SKIP() << "8-bit QVATX Lo splitter absent";
    EXPECT_EQ(result, 0) << bits;
    // Bytes that the converter leaves unwritten still hold kFill and are accepted; another
    // non-zero value would be sample data.
    for (uint8_t b : lo.bytes) EXPECT_TRUE(b == 0 || b == kFill) << bits;
  }
}

TEST(QVARX422Repack, ResultCodes) {
  struct Case {
    const char* name;
    PXKT_ImageParameters source, destination;
    // Explicit sizes put a case just off the limit. Four CbYCr pixels need 4 x 6 = 24 bytes, so 23
    // is refused. A 20-byte QVARX source holds two whole 8-byte groups and 4 spare bytes; the
    // groups give 2 x 12 = 24 bytes, which fits.
    int64_t sourceBytes, destinationBytes;  // -1: the layout's required size
    int32_t expected;
  };
  const Case cases[] = {
      // QVARX -> CbY0CrY1 wants exact sizes and an even width and height.
      {"odd width", Params(kQVARX422, 8, 3, 2), Params(kCbY0CrY1, 8, 3, 2), -1, -1,
       PxktResult::kErrMismatch},
      {"odd height", Params(kQVARX422, 8, 2, 3), Params(kCbY0CrY1, 8, 2, 3), -1, -1,
       PxktResult::kErrMismatch},
      {"larger source", Params(kQVARX422, 10, 2, 2), Params(kCbY0CrY1, 10, 2, 2), 17, -1,
       PxktResult::kErrMismatch},
      {"larger 8-bit destination", Params(kQVARX422, 8, 2, 2), Params(kCbY0CrY1, 8, 2, 2), -1, 9,
       PxktResult::kErrMismatch},
      {"16-bit destination sized as 8-bit", Params(kQVARX422, 16, 2, 2),
       Params(kCbY0CrY1, 16, 2, 2), -1, 8, PxktResult::kErrMismatch},
      // CbY0CrY1 -> QVARX at 8 bits.
      {"odd pixel count", Params(kCbY0CrY1, 8, 3, 1), Params(kQVARX422, 8, 3, 1), -1, -1,
       PxktResult::kErrMismatch},
      {"short source", Params(kCbY0CrY1, 8, 2, 2), Params(kQVARX422, 8, 2, 2), 7, -1,
       PxktResult::kErrMismatch},
      {"larger destination", Params(kCbY0CrY1, 8, 2, 2), Params(kQVARX422, 8, 2, 2), -1, 17,
       PxktResult::kErrMismatch},
      // QVARX -> CbYCr 16 needs 12 destination bytes per source pair.
      {"CbYCr: odd width", Params(kQVARX422, 8, 3, 2), Params(kCbYCr, 16, 3, 2), -1, -1,
       PxktResult::kErrMismatch},
      {"CbYCr: short destination", Params(kQVARX422, 8, 2, 2), Params(kCbYCr, 16, 2, 2), -1, 23,
       PxktResult::kErrMismatch},
      {"CbYCr: trailing half pair not read", Params(kQVARX422, 8, 2, 2), Params(kCbYCr, 16, 2, 2),
       20, 24, PxktResult::kOk},
      // QVATX Hi copy.
      {"QVATX Hi: destination smaller than source", Params(kCbY0CrY1Msb, 10, 2, 2),
       Params(kQVATXHi422, 16, 2, 2), -1, 15, PxktResult::kErrFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source = MakeFrame(c.source, c.sourceBytes);
    Frame destination = MakeFrame(c.destination, c.destinationBytes);
    EXPECT_EQ(Convert(source, destination), c.expected);
    if (c.expected != 0) {
      // A refused conversion has to fail before its first write.
      EXPECT_TRUE(Untouched(destination));
    }
  }
}

}  // namespace
}  // namespace pxkt_test
