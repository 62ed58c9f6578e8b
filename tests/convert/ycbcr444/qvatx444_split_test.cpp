/*
 * Checks the split of packed Y, Cb, Cr pixels into a Hi part of 4 bytes and a Lo part of 2 bytes a
 * pixel. A 16-bit source is converted once for each part, and the two are decoded together to show
 * that no bit is lost. The last test cuts one byte off each destination and expects a refusal with
 * nothing written.
 */
#include <gtest/gtest.h>

#include <vector>

#include "layout/group_codecs.h"
#include "support/cases.h"
#include "support/frame.h"

namespace pxkt_test {
namespace {

struct SplitCase {
  const char* name;
  PXKT_ImageParameters source;
  std::vector<uint32_t> ycbcr;  // source units Y, Cb, Cr per pixel
  std::vector<uint8_t> hi;
  std::vector<uint8_t> lo;  // empty: not checked
};

// Hi holds the high bytes of Cb, Y, Cr and a byte of lower bits: the low byte 0xCD of Y starts
// with bits 11, which gives 0x0C. Lo, read as the word 0xD34F, has six more bits of Cb (0x0F) at
// the bottom, six of Y (0x0D) above them and four of Cr (0xD) on top.
TEST(YCbCr444ToQVATX, SplitsEveryPixel) {
  const SplitCase cases[] = {
      {"16-bit pixel",
       Params(1, 2, 16, kPacked444Msb),
       {0xABCD, 0x0F0F, 0x1234, 0xFFFF, 0xFFFF, 0xFFFF},
       {0x0F, 0xAB, 0x12, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF},
       {0x4F, 0xD3, 0xFF, 0xFF}},
      // The last pixel of an odd count is split on its own.
      {"odd pixel count",
       Params(3, 1, 16, kPacked444Msb),
       {0, 0, 0, 0, 0, 0, 0xABCD, 0x0F0F, 0x1234},
       {0, 0, 0, 0, 0, 0, 0, 0, 0x0F, 0xAB, 0x12, 0x0C},
       {0, 0, 0, 0, 0x4F, 0xD3}},
      {"8-bit pixel",
       Params(1, 2, 8, kPacked444Msb),
       {0x34, 0x56, 0x12, 0xFF, 0x80, 0x01},
       {0x56, 0x34, 0x12, 0x00, 0x80, 0xFF, 0x01, 0x00},
       {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(c.source);
    for (size_t i = 0; i < c.ycbcr.size(); ++i) source.SetUnit(i, c.ycbcr[i]);
    // Exactly the bytes each part needs, so that a write past them shows.
    Frame hi(Params(c.source.width, c.source.height, 16, kQVATXHi444Msb), c.hi.size());
    ASSERT_EQ(Convert(source, hi), PxktResult::kOk);
    EXPECT_EQ(hi.bytes, c.hi);
    // Skips the decoding below as well, since that needs both parts.
    if (c.lo.empty()) continue;
    Frame lo(Params(c.source.width, c.source.height, 16, kQVATXLo444Msb), c.lo.size());
    ASSERT_EQ(Convert(source, lo), PxktResult::kOk);
    EXPECT_EQ(lo.bytes, c.lo);
    // Both parts together give back every bit of every word.
    for (size_t i = 0; i < c.ycbcr.size() / 3; ++i) {
      const pxkt::Rgb16 words = pxkt::DecodeQVATX(hi.bytes.data() + 4 * i, lo.bytes.data() + 2 * i);
      EXPECT_EQ(words.g, c.ycbcr[3 * i]);
      EXPECT_EQ(words.b, c.ycbcr[3 * i + 1]);
      EXPECT_EQ(words.r, c.ycbcr[3 * i + 2]);
    }
  }
}

TEST(YCbCr444ToQVATX, ShortDestinationsAreRejectedUntouched) {
  const uint32_t bits[] = {8, 16, 16};
  const uint32_t orders[] = {PixelOrder::QVATXHi, PixelOrder::QVATXHi, PixelOrder::QVATXLo};
  const int64_t needed[] = {4 * 3, 4 * 3, 2 * 3};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    Frame source(Params(3, 1, bits[i], kPacked444Msb));
    Layout f = kQVATXHi444Msb;
    // Only the order changes; the Lo row reuses the other fields of the Hi layout.
    f.order = orders[i];
    Frame destination(Params(3, 1, 16, f), needed[i] - 1);
    EXPECT_EQ(Convert(source, destination), PxktResult::kErrMismatch);
    EXPECT_TRUE(destination.Untouched());
  }
}

}  // namespace
}  // namespace pxkt_test
