/*
 * Checks the split of planar 4:2:0 samples into a four-byte high part and a two-byte low part for
 * each pixel pair, through PXKT_Convert and by direct calls of the two converters. Expected bytes
 * are literals, and DecodeQVATX joins both parts again to show that no bit of the samples is lost.
 * The direct calls check that a walk larger than either buffer is refused with the destination
 * left as it was.
 */
#include <gtest/gtest.h>

#include <vector>

#include "convert/ycbcr420/ycbcr420_converters.h"
#include "layout/group_codecs.h"
#include "support/frame.h"

namespace pxkt::test {

using namespace pxkt_test;
namespace {

TEST(Planar420ToQVATX, WorkedExampleAndReassembly) {
  // Row 0 pairs with Cb, row 1 with Cr.
  const std::vector<uint32_t> planar{0xABCD, 0x1234, 0x5678, 0x9ABC, 0x0F0F, 0xF0F0};
  Frame source(Params(2, 2, 16, kPlanar420Msb, Colorimetry::BT601));
  source.SetUnits(planar);
  // A 2 x 2 frame has two pixel pairs, so the high part takes 2 * 4 bytes and the low part 2 * 2.
  Frame hi(Params(2, 2, 16, kQVATXHi420Msb, Colorimetry::BT601), 8);
  Frame lo(Params(2, 2, 16, kQVATXLo420Msb, Colorimetry::BT601), 4);
  ASSERT_EQ(PXKT_Convert(source.get(), hi.get()), PxktResult::kOk);
  ASSERT_EQ(PXKT_Convert(source.get(), lo.get()), PxktResult::kOk);
  // The first three bytes are the high bytes of C 0x0F0F, Y0 0xABCD and Y1 0x1234. The fourth
  // gathers bits 7..6 of each, C lowest: 00, 11 and 00 give 0x0C.
  EXPECT_EQ(std::vector<uint8_t>(hi.bytes.begin(), hi.bytes.begin() + 4),
            (std::vector<uint8_t>{0x0F, 0xAB, 0x12, 0x0C}));
  // Read as a little-endian word, 0xD34F holds bits 5..0 of C (0x0F), then bits 5..0 of Y0 (0x0D),
  // then bits 5..2 of Y1 (0xD).
  EXPECT_EQ(std::vector<uint8_t>(lo.bytes.begin(), lo.bytes.begin() + 2),
            (std::vector<uint8_t>{0x4F, 0xD3}));
  // Both parts together give back every bit of C, Y0 and Y1 (in the places of B, G, R).
  for (int pair = 0; pair < 2; ++pair) {
    SCOPED_TRACE(pair);
    const Rgb16 v = DecodeQVATX(&hi.bytes[4 * pair], &lo.bytes[2 * pair]);
    // planar[4] is Cb and planar[5] is Cr; at width 2 the pair number is also the row number.
    EXPECT_EQ(v.b, planar[4 + pair]);
    EXPECT_EQ(v.g, planar[2 * pair]);
    EXPECT_EQ(v.r, planar[2 * pair + 1]);
  }
}

TEST(Planar420ToQVATX, EightBitSamplesAreHighBytesAndLeaveNoLowPart) {
  Frame source(Params(2, 2, 8, kPlanar420Msb, Colorimetry::BT601));
  source.SetUnits({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC});
  Frame hi(Params(2, 2, 16, kQVATXHi420Msb, Colorimetry::BT601), 8);
  ASSERT_EQ(PXKT_Convert(source.get(), hi.get()), PxktResult::kOk);
  // The fourth byte of each group is zero because an 8-bit sample has no bits below its high byte.
  EXPECT_EQ(hi.bytes, (std::vector<uint8_t>{0x9A, 0x12, 0x34, 0x00, 0xBC, 0x56, 0x78, 0x00}));
  // The low part of an 8-bit frame is all zeros, and is written as such.
  Frame lo(Params(2, 2, 16, kQVATXLo420Msb, Colorimetry::BT601), 4, 0xEE);
  ASSERT_EQ(PXKT_Convert(source.get(), lo.get()), PxktResult::kOk);
  // The 0xEE fill makes a skipped write visible.
  EXPECT_EQ(lo.bytes, std::vector<uint8_t>(4, 0));
}

// Each chroma row is used once: Cb row j by frame row 2j, Cr row j by row 2j+1.
TEST(Planar420ToQVATX, ConsumesChromaRowsInTurn) {
  const uint32_t w = 4, h = 4;
  std::vector<uint32_t> planar(w * h, 0);
  // The chroma values are all different, so the first byte of a group tells which sample it came
  // from.
  const std::vector<uint32_t> cb{1, 2, 3, 4}, cr{11, 12, 13, 14};
  planar.insert(planar.end(), cb.begin(), cb.end());
  planar.insert(planar.end(), cr.begin(), cr.end());
  Frame source(Params(w, h, 8, kPlanar420Msb, Colorimetry::BT601));
  source.SetUnits(planar);
  Frame hi(Params(w, h, 16, kQVATXHi420Msb, Colorimetry::BT601), w * h * 2);
  ASSERT_EQ(PXKT_Convert(source.get(), hi.get()), PxktResult::kOk);
  std::vector<uint32_t> c;
  for (size_t pair = 0; pair < w * h / 2; ++pair) c.push_back(hi.bytes[4 * pair]);
  EXPECT_EQ(c, (std::vector<uint32_t>{1, 2, 11, 12, 3, 4, 13, 14}));
}

TEST(Planar420ToQVATX, WalkMustFitBothBuffers) {
  using Function = int32_t (*)(const PXKT_Image&, PXKT_Image&);
  const struct {
    Function function;
    uint64_t bytesPerPair;
  } parts[] = {{Planar420ToQVATXHi, 4}, {Planar420ToQVATXLo, 2}};
  for (const auto& part : parts) {
    for (uint32_t bits : {8u, 10u}) {
      SCOPED_TRACE(testing::Message()
                   << part.bytesPerPair << " bytes per pair, " << bits << " bits");
      // Six units are exactly a 2 x 2 source: four luma and two chroma samples.
      const uint64_t unit = bits <= 8 ? 1 : 2;
      const struct {
        const char* name;
        uint32_t width, height;
        uint64_t sourceSize, destinationSize;
        int32_t result;
      } cases[] = {
          {"fits", 2, 2, 6 * unit, 2 * part.bytesPerPair, PxktResult::kOk},
          {"destination one byte short", 2, 2, 6 * unit, 2 * part.bytesPerPair - 1,
           PxktResult::kErrMismatch},
          {"chroma planes beyond the source", 2, 4, 6 * unit, 2 * part.bytesPerPair,
           PxktResult::kErrMismatch},
          {"width 1 has no pixel pairs", 1, 2, 6 * unit, 2 * part.bytesPerPair,
           PxktResult::kErrMismatch},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame source(Params(c.width, c.height, bits, kPlanar420Msb, Colorimetry::BT601),
                     c.sourceSize);
        // Both functions get the high-part layout here, and the low-part one must still succeed on
        // a buffer of its own size.
        Frame destination(Params(c.width, c.height, 16, kQVATXHi420Msb, Colorimetry::BT601),
                          c.destinationSize, 0x5A);
        EXPECT_EQ(part.function(source.image, destination.image), c.result);
        if (c.result != PxktResult::kOk) {
          EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
        }
      }
    }
  }
}

}  // namespace
}  // namespace pxkt::test
