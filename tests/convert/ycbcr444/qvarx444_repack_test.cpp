/*
 * Drives the converters that repack QVARX 4:4:4 and Cb, Y, Cr pixels into other layouts and
 * compares the exact bytes they write. The conversion tests hand tables of input and expected
 * output to RunBytesCases, which also checks that nothing past the expected bytes was written. The
 * result-code tests give 2x2 frames sizes that must be refused, and the last test calls the
 * converters directly with altered images. Words are listed low byte first, so 0x0ABC appears as
 * 0xBC, 0x0A.
 */
#include "convert/ycbcr444/qvarx444_repack.h"

#include <gtest/gtest.h>

#include <vector>

#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// One conversion given as raw bytes. A size of -1 leaves the buffer at the size the frame rule
// gives; the 2x1 10-bit Cb, Y, Cr case passes 8 instead of the 12 bytes that six words would take.
struct BytesCase {
  const char* name;
  PXKT_ImageParameters source;
  int64_t sourceSize;
  std::vector<uint8_t> in;
  PXKT_ImageParameters destination;
  int64_t destinationSize;
  std::vector<uint8_t> out;  // the start of the destination; the rest must stay untouched
};

// Puts the input at the start of the source, converts, then compares the destination in two parts:
// the listed bytes and the remainder. A conversion that fails ends the helper, so later cases of
// the table are not run.
void RunBytesCases(const std::vector<BytesCase>& cases) {
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(c.source, c.sourceSize);
    Frame destination(c.destination, c.destinationSize);
    for (size_t i = 0; i < c.in.size(); ++i) source.bytes[i] = c.in[i];
    ASSERT_EQ(Convert(source, destination), PxktResult::kOk);
    EXPECT_EQ(destination.Bytes(0, c.out.size()), c.out);
    // The expected bytes must not outnumber the destination's: this subtraction is unsigned and
    // would wrap to a huge count.
    const size_t rest = destination.bytes.size() - c.out.size();
    EXPECT_EQ(destination.Bytes(c.out.size(), rest), std::vector<uint8_t>(rest, kFill));
  }
}

// A 4-byte group holds the high bytes of Cb, Y and Cr, then a byte with two low bits for each. At
// 10 bits 0x1C supplies 0, 3 and 1, so 0x80, 0xFF, 0x80 become 0x200, 0x3FF, 0x201, written in the
// order Y, Cb, Cr. Depth changes are plain shifts: 0xFF at 8 bits becomes 0x3FC at 10, not 0x3FF.
TEST(QVARX444ToYCbCr, ShiftsTheDepth) {
  RunBytesCases({
      {"8 to 16 bits",
       Params(1, 1, 8, kQVARX444Msb),
       -1,
       {0x80, 0xEB, 0x80, 0x11},
       Params(1, 1, 16, kPacked444),
       -1,
       {0x00, 0xEB, 0x00, 0x80, 0x00, 0x80}},
      {"8 to 10 bits multiplies by 4",
       Params(1, 1, 8, kQVARX444Msb),
       -1,
       {0xFF, 0xFF, 0x00, 0x00},
       Params(1, 1, 10, kPacked444),
       -1,
       {0xFC, 0x03, 0xFC, 0x03, 0x00, 0x00}},
      {"10 to 10 bits",
       Params(1, 1, 10, kQVARX444Msb),
       -1,
       {0x80, 0xFF, 0x80, 0x1C},
       Params(1, 1, 10, kPacked444),
       -1,
       {0xFF, 0x03, 0x00, 0x02, 0x01, 0x02}},
      {"10 to 8 bits drops the low bits",
       Params(1, 1, 10, kQVARX444Msb),
       -1,
       {0x80, 0xFF, 0x81, 0x3F},
       Params(1, 1, 8, kPacked444),
       -1,
       {0xFF, 0x80, 0x81}},
      {"16 to 8 bits",
       Params(1, 1, 16, kQVARX444Msb),
       -1,
       {0x34, 0x12, 0xCD, 0xAB, 0xFF, 0x00},
       Params(1, 1, 8, kPacked444),
       -1,
       {0xAB, 0x12, 0x00}},
      {"12 to 12 bits keeps the top 12 bits of the word",
       Params(1, 1, 12, kQVARX444Msb),
       -1,
       {0xC0, 0xAB, 0x3F, 0x12, 0xF0, 0xFF},
       Params(1, 1, 12, kPacked444),
       -1,
       {0x23, 0x01, 0xBC, 0x0A, 0xFF, 0x0F}},
  });
}

// The order Cb, Y, Cr is kept and only the position inside the word changes. The 10-bit values
// 0x200, 0x3FF, 0x201 move up by 6 to 0x8000, 0xFFC0, 0x8040. A 12-bit source already has six
// bytes a pixel and passes through with its low bits intact.
TEST(QVARX444ToCbYCr, ExpandsOrCopiesToSixteenBitWords) {
  RunBytesCases({
      {"8 bits: bytes become high bytes",
       Params(1, 1, 8, kQVARX444Msb),
       -1,
       {0x10, 0x20, 0x30, 0x40},
       Params(1, 1, 16, kCbYCrMsb),
       -1,
       {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}},
      {"10 bits: values move to bits 15..6",
       Params(1, 1, 10, kQVARX444Msb),
       -1,
       {0x80, 0xFF, 0x80, 0x1C},
       Params(1, 1, 16, kCbYCrMsb),
       -1,
       {0x00, 0x80, 0xC0, 0xFF, 0x40, 0x80}},
      {"12 bits: copied",
       Params(1, 1, 12, kQVARX444Msb),
       -1,
       {1, 2, 3, 4, 5, 6},
       Params(1, 1, 16, kCbYCrMsb),
       -1,
       {1, 2, 3, 4, 5, 6}},
  });
}

// The matrix sees one byte per component, so the fourth byte at 10 bits and the low bytes at 16
// bits have no effect. For BT.709 with Cb 99, Y 54, Cr 255, red is 54 + 1.5748 * 127 = 254 and
// blue is 54 - 1.8556 * 29 = 0.2, rounded to 0. Unknown colorimetry still returns kOk, and the
// fourth output byte is 0 in every case.
TEST(QVARX444ToBgra8, MatrixAtEightBitsFromTheHighBytes) {
  const auto bgra = Params(1, 1, 8, kBgraMsb);
  RunBytesCases({
      {"8 bits",
       Params(1, 1, 8, kQVARX444Msb, Colorimetry::BT601),
       -1,
       {128, 200, 128, 7},
       bgra,
       -1,
       {200, 200, 200, 0}},
      {"10 bits ignores the low bits",
       Params(1, 1, 10, kQVARX444Msb, Colorimetry::BT601),
       -1,
       {128, 200, 128, 0x3F},
       bgra,
       -1,
       {200, 200, 200, 0}},
      {"16 bits takes the high bytes",
       Params(1, 1, 16, kQVARX444Msb, Colorimetry::BT601),
       -1,
       {0xFF, 128, 0xFF, 200, 0xFF, 128},
       bgra,
       -1,
       {200, 200, 200, 0}},
      {"B, G, R order",
       Params(1, 1, 8, kQVARX444Msb, Colorimetry::BT709),
       -1,
       {99, 54, 255, 0},
       bgra,
       -1,
       {0, 0, 254, 0}},
      {"always full range",
       Params(1, 1, 8, kQVARX444Msb, Colorimetry::BT709, 0),
       -1,
       {128, 16, 128, 0},
       bgra,
       -1,
       {16, 16, 16, 0}},
      {"unknown colorimetry gives black",
       Params(1, 1, 8, kQVARX444Msb, Colorimetry::Unknown),
       -1,
       {128, 200, 128, 0},
       bgra,
       -1,
       {0, 0, 0, 0}},
  });
}

// Results land in the low bits of their words although the destination layout is tagged MSB:
// 0xABC0 at 12 bits becomes 0x0ABC. At 10 bits the source size decides how it is read, as words or
// as 4-byte groups; in the second group the last byte 0x01 sets only the low bits of Cb, giving Cb
// 1.
TEST(CbYCrToYCbCr, ReordersTheComponents) {
  RunBytesCases({
      {"12 bits: words shifted down by 4",
       Params(1, 1, 12, kCbYCrMsb),
       -1,
       {0xC0, 0xAB, 0x30, 0x12, 0xF0, 0xFF},
       Params(1, 1, 16, kPacked444Msb),
       -1,
       {0x23, 0x01, 0xBC, 0x0A, 0xFF, 0x0F}},
      {"16 bits: words copied",
       Params(1, 1, 16, kCbYCrMsb),
       -1,
       {0x11, 0x11, 0x22, 0x22, 0x33, 0x33},
       Params(1, 1, 16, kPacked444Msb),
       -1,
       {0x22, 0x22, 0x11, 0x11, 0x33, 0x33}},
      // 8 bits: three bytes Cb, Y, Cr a pixel, every pixel of a library-sized frame.
      {"8 bits: every pixel of the frame reordered",
       Params(4, 1, 8, kCbYCrMsb),
       -1,
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       Params(4, 1, 8, kPacked444Msb),
       -1,
       {2, 1, 3, 5, 4, 6, 8, 7, 9, 11, 10, 12}},
      // 10 bits in a smaller source are read as 4-byte groups Cb, Y, Cr, X.
      {"10 bits: values in the low bits of words",
       Params(2, 1, 10, kCbYCrMsb),
       8,
       {0x80, 0xFF, 0x80, 0x1C, 0x00, 0x00, 0x00, 0x01},
       Params(2, 1, 16, kPacked444Msb),
       -1,
       {0xFF, 0x03, 0x00, 0x02, 0x01, 0x02, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
      // A 10-bit frame sized by the rule holds MSB-aligned words, as at 12 and 16 bits.
      {"10 bits, frames sized by the rule: words shifted down by 6",
       Params(1, 1, 10, kCbYCrMsb),
       -1,
       {0x40, 0x2B, 0xC0, 0x48, 0xC0, 0xFF},
       Params(1, 1, 16, kPacked444Msb),
       -1,
       {0x23, 0x01, 0xAD, 0x00, 0xFF, 0x03}},
  });
}

// The code for a bad size depends on the pair: expanding 8 or 10 bits to CbYCr reports
// kErrMismatch, the other rows kErrFailed.
TEST(QVARX444Repack, ResultCodes) {
  const auto q8 = Params(2, 2, 8, kQVARX444Msb);
  const auto q10 = Params(2, 2, 10, kQVARX444Msb);
  const auto q16 = Params(2, 2, 16, kQVARX444Msb);
  const auto q12 = Params(2, 2, 12, kQVARX444Msb);
  const auto ycc8 = Params(2, 2, 8, kPacked444);
  const auto bgra = Params(2, 2, 8, kBgraMsb);
  const auto c16 = Params(2, 2, 16, kCbYCrMsb);
  const auto c8 = Params(2, 2, 8, kCbYCrMsb);
  const auto c10 = Params(2, 2, 10, kCbYCrMsb);
  const auto c12 = Params(2, 2, 12, kCbYCrMsb);
  const auto msb8 = Params(2, 2, 8, kPacked444Msb);
  const auto msb16 = Params(2, 2, 16, kPacked444Msb);
  // Some rows pass one check to reach another. 18 bytes on both sides are equal but no multiple of
  // 4, and 16 bytes of 10-bit groups make 4 pixels, whose words need 24 bytes, so 18 fails
  // although it is a multiple of 6.
  const CodeCase cases[] = {
      {"to YCbCr, destination short", q8, 16, ycc8, 11, PxktResult::kErrFailed},
      {"to YCbCr, source short", q8, 15, ycc8, 12, PxktResult::kErrFailed},
      {"to CbYCr 8, destination short", q8, 16, c16, 23, PxktResult::kErrMismatch},
      {"to CbYCr 10, destination short", q10, 16, c16, 23, PxktResult::kErrMismatch},
      {"to CbYCr 16, destination smaller", q16, 24, c16, 23, PxktResult::kErrFailed},
      {"to BGRA 8, sizes differ", q8, 16, bgra, 20, PxktResult::kErrFailed},
      {"to BGRA 8, not whole groups", q8, 18, bgra, 18, PxktResult::kErrFailed},
      {"to BGRA 12, equal sizes", q12, 16, bgra, 16, PxktResult::kErrFailed},
      {"to BGRA 16, source not whole pixels", q16, 23, bgra, 16, PxktResult::kErrFailed},
      {"to BGRA 16, destination not whole pixels", q16, 24, bgra, 15, PxktResult::kErrFailed},
      {"to BGRA 16, larger source than destination room", q16, 24, bgra, 12,
       PxktResult::kErrFailed},
      {"CbYCr 8, sizes differ", c8, 12, msb8, 16, PxktResult::kErrFailed},
      {"CbYCr 8, not whole pixels", c8, 10, msb8, 10, PxktResult::kErrFailed},
      {"CbYCr 10, source not whole groups", c10, 10, msb16, 24, PxktResult::kErrFailed},
      {"CbYCr 10, destination not whole pixels", c10, 16, msb16, 25, PxktResult::kErrFailed},
      {"CbYCr 10, words would overrun", c10, 16, msb16, 18, PxktResult::kErrFailed},
      {"CbYCr 12, sizes differ", c12, 24, msb16, 30, PxktResult::kErrFailed},
      {"CbYCr 12, not whole pixels", c12, 22, msb16, 22, PxktResult::kErrFailed},
  };
  ExpectCodes(cases);
}

// Uses direct calls because the 6-bit pair is not a registered one and the other images are
// altered after their frames were built.
TEST(QVARX444Repack, RejectsUnsupportedDepthsAndEmptyBuffers) {
  Frame q6(Params(1, 1, 6, kQVARX444Msb));
  Frame ycc(Params(1, 1, 8, kPacked444));
  EXPECT_EQ(pxkt::ConvertQVARX444ToYCbCr(q6.image, ycc.image), PxktResult::kErrMismatch);

  Frame q8(Params(1, 1, 8, kQVARX444Msb));
  Frame bgra(Params(1, 1, 8, kBgraMsb));
  // Only this copy of the image gets size 0; the frame keeps its own, so Untouched() below still
  // covers all its bytes.
  PXKT_Image empty = bgra.image;
  empty.size = 0;
  EXPECT_EQ(pxkt::ConvertQVARX444ToBGRA8(q8.image, empty), PxktResult::kErrFailed);
  Frame c12(Params(1, 1, 12, kCbYCrMsb));
  PXKT_Image noData = c12.image;
  noData.data = nullptr;
  Frame msb16(Params(1, 1, 16, kPacked444Msb));
  EXPECT_EQ(pxkt::ConvertCbYCrToYCbCr(noData, msb16.image), PxktResult::kErrFailed);
  EXPECT_TRUE(ycc.Untouched() && bgra.Untouched() && msb16.Untouched());
}

}  // namespace
}  // namespace pxkt_test
