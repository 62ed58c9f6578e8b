/*
 * Checks conversions that move 4:2:2 samples between packings without colour arithmetic. Small
 * frames go through Convert, and the destination's bytes or words are compared with expected
 * values. QVARX keeps each component at the top of a 16-bit little-endian word, so going to
 * CbY0CrY1 drops or shifts low bits, while going to CbYCr or QVATX Hi moves the data as it stands.
 * Bytes that a conversion leaves alone still hold kFill, which is how partial writes are told
 * apart.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

TEST(QVARX422Repack, EightBitQVARXToCbY0CrY1AndBack) {
  // Words are stored low byte first, so the first pair reads Cb 0x5A, Y0 0x64, Cr 0xC8, Y1 0x70.
  // The low bytes 0x11 to 0x44 are nonzero to show that they don't leak into the packed result.
  Frame qvarx(Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601),
              {0x11, 0x5A, 0x22, 0x64, 0x33, 0xC8, 0x44, 0x70, 0, 1, 0, 2, 0, 3, 0, 4});
  Frame packed(Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601));
  ASSERT_EQ(Convert(qvarx, packed), 0);
  EXPECT_EQ(packed.bytes, (std::vector<uint8_t>{0x5A, 0x64, 0xC8, 0x70, 1, 2, 3, 4}));

  // The low bytes carry nothing and come back as 0 whatever the buffer held.
  Frame back(Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601));
  ASSERT_EQ(Convert(packed, back), 0);
  EXPECT_EQ(back.bytes,
            (std::vector<uint8_t>{0, 0x5A, 0, 0x64, 0, 0xC8, 0, 0x70, 0, 1, 0, 2, 0, 3, 0, 4}));
}

TEST(QVARX422Repack, DeepWordsMoveToTheLowBits) {
  struct Case {
    uint32_t bits, word, expected;
  };
  // The value sits in the top bits of the word and must come out in the low ones: 0xFFC0 >> 6 is
  // 0x03FF, 0xABC0 >> 4 is 0x0ABC, and at 16 bits nothing moves.
  const Case cases[] = {{10, 0xFFC0, 0x03FF}, {12, 0xABC0, 0x0ABC}, {16, 0xABCD, 0xABCD}};
  for (const Case& c : cases) {
    Frame qvarx(Params(2, 2, c.bits, kQVARX422Msb, Colorimetry::BT601));
    qvarx.SetWords({c.word, 0x8000, 0x4000, c.word, 0, 0, 0, 0});
    Frame packed(Params(2, 2, c.bits, kCbY0CrY1, Colorimetry::BT601));
    ASSERT_EQ(Convert(qvarx, packed), 0);
    const uint32_t shift = 16 - c.bits;
    EXPECT_EQ(packed.Words(), (std::vector<uint32_t>{c.expected, 0x8000u >> shift, 0x4000u >> shift,
                                                     c.expected, 0, 0, 0, 0}))
        << c.bits;
  }
}

TEST(QVARX422Repack, QVARXToCbYCr16RepeatsChroma) {
  // The bytes form the words Cb 0xFFC0, Y0 0x4000, Cr 0x8040 and Y1 0x0080. Each pixel gets its
  // own luma between copies of the shared Cb and Cr, and the words stay unshifted because both
  // layouts are high-bit aligned.
  Frame qvarx = Frame(Params(2, 1, 10, kQVARX422Msb, Colorimetry::BT601),
                      {0xC0, 0xFF, 0x00, 0x40, 0x40, 0x80, 0x80, 0x00});
  Frame cbycr(Params(2, 1, 16, kCbYCrMsb, Colorimetry::BT601));
  ASSERT_EQ(Convert(qvarx, cbycr), 0);
  EXPECT_EQ(cbycr.Words(), (std::vector<uint32_t>{0xFFC0, 0x4000, 0x8040, 0xFFC0, 0x0080, 0x8040}));
}

TEST(QVARX422Repack, CbY0CrY1ToQVATXHiIsAByteCopy) {
  // Two bytes per pixel fill the first half of the four-byte-per-pixel buffer.
  Frame packed(Params(2, 1, 8, kCbY0CrY1Msb, Colorimetry::BT601), {1, 2, 3, 4});
  Frame hi(Params(2, 1, 16, kQVATXHi422Msb, Colorimetry::BT601));
  ASSERT_EQ(Convert(packed, hi), 0);
  EXPECT_EQ(hi.bytes, (std::vector<uint8_t>{1, 2, 3, 4, kFill, kFill, kFill, kFill}));

  // At 16 bits both buffers are 8 bytes long, so this copy also replaces the fill that the first
  // one left in hi.
  Frame deep(Params(2, 1, 16, kCbY0CrY1Msb, Colorimetry::BT601));
  deep.FillRandom(7);
  ASSERT_EQ(Convert(deep, hi), 0);
  EXPECT_EQ(hi.bytes, deep.bytes);
}

TEST(QVARX422Repack, CbY0CrY1ToQVATXLoWritesOnlyZeros) {
  // A 4:2:2 frame's "QVATX Lo" part holds none of its bits; the RGB family's 8-bit splitter
  // serves these pairs.
  for (uint32_t bits : {8u, 10u, 12u, 16u}) {
    Frame packed(Params(4, 2, bits, kCbY0CrY1Msb, Colorimetry::BT601));
    packed.FillRandom(bits);
    Frame lo(Params(4, 2, 16, kQVATXLo422Msb, Colorimetry::BT601));
    const int32_t result = Convert(packed, lo);
    EXPECT_EQ(result, 0) << bits;
    // Bytes the conversion doesn't reach keep kFill, so either value passes, while a stray source
    // byte would normally fail.
    for (uint8_t b : lo.bytes) EXPECT_TRUE(b == 0 || b == kFill) << bits;
  }
}

TEST(QVARX422Repack, ResultCodes) {
  // A size of -1 means what the layout requires: for 2 x 2, 16 bytes of QVARX, 8 of 8-bit CbY0CrY1
  // and 24 of CbYCr 16. The sizes 17, 9, 7 and 23 therefore miss by one byte. In the passing case,
  // 20 source bytes are two whole pairs plus four spare bytes, and the two pairs fill all 24
  // destination bytes.
  const CodeCase cases[] = {
      // QVARX -> CbY0CrY1 wants exact sizes and an even width and height.
      {"odd width", Params(3, 2, 8, kQVARX422Msb, Colorimetry::BT601), -1,
       Params(3, 2, 8, kCbY0CrY1, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"odd height", Params(2, 3, 8, kQVARX422Msb, Colorimetry::BT601), -1,
       Params(2, 3, 8, kCbY0CrY1, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"larger source", Params(2, 2, 10, kQVARX422Msb, Colorimetry::BT601), 17,
       Params(2, 2, 10, kCbY0CrY1, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"larger 8-bit destination", Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601), -1,
       Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601), 9, PxktResult::kErrMismatch},
      {"16-bit destination sized as 8-bit", Params(2, 2, 16, kQVARX422Msb, Colorimetry::BT601), -1,
       Params(2, 2, 16, kCbY0CrY1, Colorimetry::BT601), 8, PxktResult::kErrMismatch},
      // CbY0CrY1 -> QVARX at 8 bits.
      {"odd pixel count", Params(3, 1, 8, kCbY0CrY1, Colorimetry::BT601), -1,
       Params(3, 1, 8, kQVARX422Msb, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"short source", Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601), 7,
       Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"larger destination", Params(2, 2, 8, kCbY0CrY1, Colorimetry::BT601), -1,
       Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601), 17, PxktResult::kErrMismatch},
      // QVARX -> CbYCr 16 needs 12 destination bytes per source pair.
      {"CbYCr: odd width", Params(3, 2, 8, kQVARX422Msb, Colorimetry::BT601), -1,
       Params(3, 2, 16, kCbYCrMsb, Colorimetry::BT601), -1, PxktResult::kErrMismatch},
      {"CbYCr: short destination", Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601), -1,
       Params(2, 2, 16, kCbYCrMsb, Colorimetry::BT601), 23, PxktResult::kErrMismatch},
      {"CbYCr: trailing half pair not read", Params(2, 2, 8, kQVARX422Msb, Colorimetry::BT601), 20,
       Params(2, 2, 16, kCbYCrMsb, Colorimetry::BT601), 24, PxktResult::kOk},
      // QVATX Hi copy.
      {"QVATX Hi: destination smaller than source",
       Params(2, 2, 10, kCbY0CrY1Msb, Colorimetry::BT601), -1,
       Params(2, 2, 16, kQVATXHi422Msb, Colorimetry::BT601), 15, PxktResult::kErrFailed},
  };
  ExpectCodes(cases);
}

}  // namespace
}  // namespace pxkt_test
