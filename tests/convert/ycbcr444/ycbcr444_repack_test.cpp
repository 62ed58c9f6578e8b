/*
 * Pins down how 4:4:4 YCbCr frames are repacked into other layouts and depths. Hand-computed
 * frames fix the exact chroma choice and rounding, a round trip through 16 bits shows that
 * widening loses nothing, and a padded source shows that the row stride is honoured. The last test
 * feeds buffers that are one byte short and odd dimensions, and expects a mismatch code for each.
 * Frames, conversion and the code table runner come from the shared support headers.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

// One worked conversion. Both vectors hold storage units in buffer order, so a planar frame lists
// all luma first and a packed one lists pixel by pixel.
struct RepackCase {
  const char* name;
  PXKT_ImageParameters source;
  std::vector<uint32_t> in;
  PXKT_ImageParameters destination;
  std::vector<uint32_t> out;  // the whole destination, in units
};

TEST(YCbCr444Repack, WorkedExamples) {
  // In the first case the chroma pairs 50, 51 and 200, 100 give 50 and 150, the half being
  // dropped. In the second, the samples are widened first: 50 and 51 become 201 and 205, whose
  // mean is 203, whereas widening the mean 50 would give 201. In the 3 x 2 case, pixels 0, 2 and 4
  // supply the chroma, and pixel 4 sits in the second column of the second row.
  const RepackCase cases[] = {
      {"pair to CbY0CrY1 takes the truncated chroma means",
       Params(2, 2, 8, kPacked444),
       {100, 50, 200, 110, 51, 100, 0, 0, 0, 1, 1, 1},
       Params(2, 2, 8, kCbY0CrY1),
       {50, 100, 150, 110, 0, 0, 0, 1}},
      {"means are taken after the depth change",
       Params(2, 2, 8, kPacked444),
       {100, 50, 200, 110, 51, 100, 0, 0, 0, 1, 1, 1},
       Params(2, 2, 10, kCbY0CrY1),
       {203, 401, 601, 441, 2, 0, 2, 4}},
      {"planar to CbY0CrY1 accepts an odd height",
       Params(2, 1, 8, kPlanar444),
       {100, 110, 50, 51, 200, 100},
       Params(2, 1, 8, kCbY0CrY1),
       {50, 100, 150, 110}},
      {"4:2:0 keeps the bottom-right chroma",
       Params(2, 2, 8, kPacked444),
       {1, 10, 50, 2, 20, 60, 3, 30, 70, 4, 40, 80},
       Params(2, 2, 8, kPlanar420),
       {1, 2, 3, 4, 40, 80}},
      {"4:2:2 keeps the first pixel of each pair",
       Params(4, 1, 8, kPacked444),
       {1, 10, 50, 2, 20, 60, 3, 30, 70, 4, 40, 80},
       Params(4, 1, 8, kPlanar422),
       {1, 2, 3, 4, 10, 30, 50, 70}},
      {"4:2:2 pairs run over the whole frame, not by column",
       Params(3, 2, 8, kPacked444),
       {1, 10, 50, 2, 20, 60, 3, 30, 70, 4, 40, 80, 5, 41, 81, 6, 42, 82},
       Params(3, 2, 8, kPlanar422),
       {1, 2, 3, 4, 5, 6, 10, 30, 41, 50, 70, 81}},
      // An odd pixel count leaves no place for the last chroma; the Cr plane stays intact.
      {"4:2:2 with an odd pixel count drops the last chroma",
       Params(3, 1, 8, kPacked444),
       {1, 10, 50, 2, 20, 60, 3, 30, 70},
       Params(3, 1, 8, kPlanar422),
       {1, 2, 3, 10, 50, kFill}},
      {"16 to 8 bits keeps the high byte",
       Params(2, 1, 16, kPlanar444),
       {0xFFFF, 0x0100, 0x00FF, 0x1234, 0xABCD, 0x8000},
       Params(2, 1, 8, kPacked444),
       {0xFF, 0x00, 0xAB, 0x01, 0x12, 0x80}},
      {"8 to 16 bits multiplies by 257",
       Params(2, 1, 8, kPacked444),
       {255, 1, 0, 128, 2, 3},
       Params(2, 1, 16, kPlanar444),
       {65535, 32896, 257, 514, 0, 771}},
  };
  for (const RepackCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(c.source);
    Frame destination(c.destination);
    // Units are in the source's own depth, so the 16-bit cases pass whole words here.
    for (size_t i = 0; i < c.in.size(); ++i) source.SetUnit(i, c.in[i]);
    ASSERT_EQ(Convert(source, destination), PxktResult::kOk);
    // The whole destination is compared, including units the conversion must leave alone, such as
    // the kFill at the end of the odd 4:2:2 case.
    EXPECT_EQ(destination.Units(), c.out);
  }
}

// Widening multiplies by 257, which puts the same byte in both halves of the word, and narrowing
// keeps the high half. Each byte therefore returns exactly: 0x12 becomes 0x1212 and then 0x12.
TEST(YCbCr444Repack, PackedAndPlanarRoundTripThroughSixteenBits) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<uint32_t> byte(0, 255);
  Frame packed(Params(6, 4, 8, kPacked444));
  for (uint8_t& b : packed.bytes) b = static_cast<uint8_t>(byte(rng));
  Frame planar(Params(6, 4, 16, kPlanar444));
  Frame back(Params(6, 4, 8, kPacked444));
  ASSERT_EQ(Convert(packed, planar), PxktResult::kOk);
  ASSERT_EQ(Convert(planar, back), PxktResult::kOk);
  // Equality here would also hold if both directions swapped planes in the same way, so the check
  // after it fixes one sample's place in the planar frame.
  EXPECT_EQ(back.bytes, packed.bytes);
  // Pixel 5's Cr lands in the Cr plane at 2 * 24 + 5.
  EXPECT_EQ(planar.Unit(53), packed.bytes[17] * 257u);
}

// The second row starts at byte 8. Reading it at byte 6, as if rows were tight, would give luma 0
// and 30 instead of 3 and 4.
TEST(YCbCr444Repack, PaddedSourceRowsTo420) {
  Frame padded(Params(2, 2, 8, kPacked444), 2 * 8);  // rows of 6 bytes padded to 8
  padded.SetBytes({1, 10, 50, 2, 20, 60, 0, 0, 3, 30, 70, 4, 40, 80, 0, 0});
  Frame destination(Params(2, 2, 8, kPlanar420));
  ASSERT_EQ(Convert(padded, destination), PxktResult::kOk);
  EXPECT_EQ(destination.Bytes(0, 6), (std::vector<uint8_t>{1, 2, 3, 4, 40, 80}));
}

// The full sizes for 2 x 2 are 12 bytes for 8-bit 4:4:4, 24 for 16-bit 4:4:4, 8 for 8-bit 4:2:2
// and 12 for 16-bit 4:2:0. Each "short" case cuts one side by a single byte and leaves the other
// exact, so the code can only come from that side.
TEST(YCbCr444Repack, ResultCodes) {
  const auto packed = Params(2, 2, 8, kPacked444);
  const auto planar = Params(2, 2, 8, kPlanar444);
  const auto planar16 = Params(2, 2, 16, kPlanar444);
  const auto p422 = Params(2, 2, 8, kPlanar422);
  const auto p420 = Params(2, 2, 16, kPlanar420);
  const auto cby = Params(2, 2, 8, kCbY0CrY1);
  // An odd height is refused for packed to CbY0CrY1 but has no such entry for planar to CbY0CrY1,
  // because the worked examples convert a planar 2 x 1 frame successfully.
  const CodeCase cases[] = {
      {"packed to planar, source short", packed, 11, planar16, 24, PxktResult::kErrMismatch},
      {"packed to planar, destination short", packed, 12, planar16, 23, PxktResult::kErrMismatch},
      {"planar to packed, source short", planar16, 23, packed, 12, PxktResult::kErrMismatch},
      {"planar to packed, destination short", planar16, 24, packed, 11, PxktResult::kErrMismatch},
      {"to 4:2:2, source short", packed, 11, p422, 8, PxktResult::kErrMismatch},
      {"to 4:2:2, destination short", packed, 12, p422, 7, PxktResult::kErrMismatch},
      {"to 4:2:0, odd width", Params(3, 2, 8, kPacked444), -1, Params(3, 2, 16, kPlanar420), -1,
       PxktResult::kErrMismatch},
      {"to 4:2:0, odd height", Params(2, 1, 8, kPacked444), -1, Params(2, 1, 16, kPlanar420), -1,
       PxktResult::kErrMismatch},
      {"to 4:2:0, source rows short", packed, 11, p420, 12, PxktResult::kErrMismatch},
      {"to 4:2:0, destination short", packed, 12, p420, 11, PxktResult::kErrMismatch},
      {"packed to CbY0CrY1, source short", packed, 11, cby, 8, PxktResult::kErrMismatch},
      {"packed to CbY0CrY1, destination short", packed, 12, cby, 7, PxktResult::kErrMismatch},
      {"packed to CbY0CrY1, odd width", Params(3, 2, 8, kPacked444), -1, Params(3, 2, 8, kCbY0CrY1),
       -1, PxktResult::kErrMismatch},
      {"packed to CbY0CrY1, odd height", Params(2, 1, 8, kPacked444), -1,
       Params(2, 1, 8, kCbY0CrY1), -1, PxktResult::kErrMismatch},
      {"planar to CbY0CrY1, source short", planar, 11, cby, 8, PxktResult::kErrMismatch},
      {"planar to CbY0CrY1, destination short", planar, 12, cby, 7, PxktResult::kErrMismatch},
      {"planar to CbY0CrY1, odd width", Params(3, 2, 8, kPlanar444), -1, Params(3, 2, 8, kCbY0CrY1),
       -1, PxktResult::kErrMismatch},
  };
  ExpectCodes(cases);
}

}  // namespace
}  // namespace pxkt_test
