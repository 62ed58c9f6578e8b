/*
 * Checks image comparison through the public PXKT_CompareImages call and through a locally filled
 * ConverterRegistry. Small builders give the frame parameters, and a table pairs two frames and a
 * tolerance with the return code and counters they must give. One test runs the whole table; the
 * others cover repeated calls, argument and layout checks, and the registered set. CompareInfo is
 * both input and output: its tolerance is read and its counters are added to, so a table case
 * needs a freshly zeroed record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/converter_registry.h"
#include "pxkt.h"
#include "support/frame.h"

namespace {

using pxkt_test::ImageOver;
using pxkt_test::Layout;
using pxkt_test::Params;
using pxkt_test::WordBytes;

constexpr uint32_t kLsb = Alignment::LSB;

// The order argument lets the table set a plain RGB frame against one with alpha without a second
// builder.
PXKT_ImageParameters Rgb(uint32_t w, uint32_t h, uint32_t bits, uint32_t order = PixelOrder::RGB) {
  return Params(w, h, bits,
                Layout{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, kLsb});
}
PXKT_ImageParameters Packed444(uint32_t w, uint32_t h, uint32_t bits) {
  return Params(
      w, h, bits,
      Layout{ColorFormat::YCbCr, Sampling::Sampling444, Packing::Packed, PixelOrder::YCbCr, kLsb});
}
// Two pixels share one Cb and one Cr, so the pixel count has to be even: the table expects -7 for
// a 3x1 frame although it brings 8 bytes.
PXKT_ImageParameters Pairs422(uint32_t w, uint32_t h, uint32_t bits) {
  return Params(w, h, bits,
                Layout{ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                       PixelOrder::CbY0CrY1, kLsb});
}
// The Y plane comes first, then Cb, then Cr, with one chroma sample per 2x2 block. A 2x2 frame at
// 8 bits thus takes 4 + 1 + 1 = 6 bytes, and an odd width or height gives -7.
PXKT_ImageParameters Planar420(uint32_t w, uint32_t h, uint32_t bits) {
  return Params(
      w, h, bits,
      Layout{ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar, PixelOrder::YCbCr, kLsb});
}

// The comparison adds to whatever the counters hold, so they must start at zero for a case to see
// its own result alone.
CompareInfo Zeroed(uint32_t tolerance) {
  CompareInfo info{};
  info.tolerance = tolerance;
  return info;
}

// bCb, rCr, gY, maxDifference, mismatchedPixels, totalMismatches.
struct Counters {
  // For RGB frames bCb, rCr and gY count blue, red and green samples. These three and total count
  // samples, while pixels counts the pixels a wrong sample touches.
  uint32_t bCb, rCr, gY, maxDifference, pixels, total;
};

void ExpectCounters(const CompareInfo& info, const Counters& c, const char* name) {
  EXPECT_EQ(info.bCbMismatches, c.bCb) << name;
  EXPECT_EQ(info.rCrMismatches, c.rCr) << name;
  EXPECT_EQ(info.gYMismatches, c.gY) << name;
  EXPECT_EQ(info.maxDifference, c.maxDifference) << name;
  EXPECT_EQ(info.mismatchedPixels, c.pixels) << name;
  EXPECT_EQ(info.totalMismatches, c.total) << name;
}

struct CompareCase {
  const char* name;
  PXKT_ImageParameters first, second;
  // The vector lengths are part of the case, since they become the buffer sizes: one byte too few
  // is how the size checks are reached.
  std::vector<uint8_t> firstBytes, secondBytes;
  uint32_t tolerance;
  int32_t code;
  Counters expected;
};

// In the first case, with tolerance 2, pixel 0 has Y 100 against 103, which counts, and Cr 128
// against 127, which does not; pixel 1 has Cb 60 against 64, which counts. The maximum is
// therefore 4. It also follows differences within the tolerance: 1020 against 254 at tolerance 1
// sets it to 1 with no mismatch counted.
std::vector<CompareCase> CompareCases() {
  // Changing Y1 in this pair touches one pixel. Changing its Cb touches both pixels but still adds
  // one to the total.
  const std::vector<uint8_t> pair422 = {128, 50, 128, 60};
  // Unequal depths are compared at the smaller one by dropping low bits: 1020 >> 2 is 255, which
  // differs from 254 by 1. RGB line length comes from the buffer size: 44 bytes over 2 lines make
  // 22 per line, of which 6 are compared. In the 16-bit 4:2:0 case a wrong Y and a wrong Cr fall
  // in the same block, so 4 pixels are counted, not 5, with a total of 2.
  return {
      {"444 worked example",
       Packed444(2, 1, 8),
       Packed444(2, 1, 8),
       {100, 128, 128, 50, 60, 70},
       {103, 128, 127, 50, 64, 70},
       2,
       0,
       {1, 0, 1, 4, 2, 2}},
      {"444 identical",
       Packed444(2, 1, 8),
       Packed444(2, 1, 8),
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 6},
       0,
       0,
       {0, 0, 0, 0, 0, 0}},
      {"10-bit against 8-bit: 1023 vs 255 equal",
       Packed444(1, 1, 10),
       Packed444(1, 1, 8),
       WordBytes({1023, 1023, 1023}),
       {255, 255, 255},
       0,
       0,
       {0, 0, 0, 0, 0, 0}},
      {"10-bit against 8-bit: 1020 vs 254 differ by 1",
       Packed444(1, 1, 10),
       Packed444(1, 1, 8),
       WordBytes({1020, 1023, 1023}),
       {254, 255, 255},
       0,
       0,
       {0, 0, 1, 1, 1, 1}},
      {"1020 vs 254 within tolerance 1",
       Packed444(1, 1, 10),
       Packed444(1, 1, 8),
       WordBytes({1020, 1023, 1023}),
       {254, 255, 255},
       1,
       0,
       {0, 0, 0, 1, 0, 0}},
      {"8-bit first against 16-bit second",
       Packed444(1, 1, 8),
       Packed444(1, 1, 16),
       {0x12, 0x34, 0x56},
       WordBytes({0x1200, 0x34FF, 0x5800}),
       0,
       0,
       {0, 1, 0, 2, 1, 1}},
      {"444 second too small",
       Packed444(2, 1, 8),
       Packed444(2, 1, 8),
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5},
       0,
       -7,
       {}},
      {"rgb single sample",
       Rgb(2, 1, 8),
       Rgb(2, 1, 8),
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5, 9},
       0,
       0,
       {1, 0, 0, 3, 1, 1}},
      {"rgb against rgba skips alpha",
       Rgb(2, 1, 8),
       Rgb(2, 1, 8, PixelOrder::RGBA),
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 200, 4, 5, 7, 99},
       0,
       0,
       {1, 0, 0, 1, 1, 1}},
      {"rgb with 16 bytes of line padding",
       Rgb(2, 2, 8),
       Rgb(2, 2, 8),
       {1, 2, 3, 4,  5,  6,  9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
        7, 8, 9, 10, 11, 12, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
       {1, 2, 3, 4,  5,  6,  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        7, 8, 9, 10, 11, 13, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       0,
       0,
       {1, 0, 0, 1, 1, 1}},
      {"rgb height 0 sets only the total",
       Rgb(2, 0, 8),
       Rgb(2, 0, 8),
       {},
       {},
       0,
       0,
       {0, 0, 0, 0, 0, 0}},
      {"rgb lines shorter than a row",
       Rgb(2, 2, 8),
       Rgb(2, 2, 8),
       std::vector<uint8_t>(12),
       std::vector<uint8_t>(11),
       0,
       -7,
       {}},
      {"422 only Y1 differs",
       Pairs422(2, 1, 8),
       Pairs422(2, 1, 8),
       pair422,
       {128, 50, 128, 61},
       0,
       0,
       {0, 0, 1, 1, 1, 1}},
      {"422 chroma counts for both pixels",
       Pairs422(2, 1, 8),
       Pairs422(2, 1, 8),
       pair422,
       {129, 50, 128, 60},
       0,
       0,
       {1, 0, 0, 1, 2, 1}},
      {"422 odd pixel count",
       Pairs422(3, 1, 8),
       Pairs422(3, 1, 8),
       std::vector<uint8_t>(8),
       std::vector<uint8_t>(8),
       0,
       -7,
       {}},
      {"422 first too small",
       Pairs422(2, 1, 8),
       Pairs422(2, 1, 8),
       {128, 50, 128},
       pair422,
       0,
       -7,
       {}},
      {"420 only one Cb differs",
       Planar420(2, 2, 8),
       Planar420(2, 2, 8),
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 8, 6},
       0,
       0,
       {1, 0, 0, 3, 4, 1}},
      {"420 luma only",
       Planar420(4, 2, 8),
       Planar420(4, 2, 8),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {1, 2, 3, 4, 5, 6, 7, 9, 9, 10, 11, 12},
       0,
       0,
       {0, 0, 1, 1, 1, 1}},
      {"420 chroma and luma in one block",
       Planar420(2, 2, 16),
       Planar420(2, 2, 16),
       WordBytes({1, 2, 3, 4, 5, 6}),
       WordBytes({1, 9, 3, 4, 5, 7}),
       0,
       0,
       {0, 1, 1, 7, 4, 2}},
      {"420 odd width",
       Planar420(3, 2, 8),
       Planar420(3, 2, 8),
       std::vector<uint8_t>(9),
       std::vector<uint8_t>(9),
       0,
       -7,
       {}},
      {"420 odd height",
       Planar420(2, 3, 8),
       Planar420(2, 3, 8),
       std::vector<uint8_t>(8),
       std::vector<uint8_t>(8),
       0,
       -7,
       {}},
      {"420 second too small",
       Planar420(2, 2, 8),
       Planar420(2, 2, 8),
       {1, 2, 3, 4, 5, 6},
       {1, 2, 3, 4, 5},
       0,
       -7,
       {}},
  };
}

TEST(ImageComparison, CountsMismatchesPerChannelAndPixel) {
  for (const CompareCase& c : CompareCases()) {
    std::vector<uint8_t> a = c.firstBytes, b = c.secondBytes;
    PXKT_Image first = ImageOver(c.first, a), second = ImageOver(c.second, b);
    CompareInfo info = Zeroed(c.tolerance);
    EXPECT_EQ(PXKT_CompareImages(&first, &second, &info), c.code) << c.name;
    if (c.code == 0) {
      ExpectCounters(info, c.expected, c.name);
    } else {
      // A rejected pair must leave the counters as they were, so the size checks have to come
      // before any counting.
      ExpectCounters(info, {0, 0, 0, 0, 0, 0}, c.name);
    }
  }
}

TEST(ImageComparison, AccumulatesOverCallsWithoutClearing) {
  std::vector<uint8_t> a = {100, 128, 128, 50, 60, 70}, b = {103, 128, 127, 50, 64, 70};
  PXKT_Image first = ImageOver(Packed444(2, 1, 8), a), second = ImageOver(Packed444(2, 1, 8), b);
  CompareInfo info = Zeroed(2);
  info.maxDifference = 9;  // a larger difference from an earlier call stays
  info.reserved5 = 0x55;
  info.reserved7 = 0x77;
  ASSERT_EQ(PXKT_CompareImages(&first, &second, &info), 0);
  ASSERT_EQ(PXKT_CompareImages(&first, &second, &info), 0);
  // One call gives 1, 0, 1 for the channels and 2 for both pixels and total, so two calls double
  // them. The maximum is not summed; it stays at 9 because these frames differ by 4 at most.
  ExpectCounters(info, {2, 0, 2, 9, 4, 4}, "two calls");
  EXPECT_EQ(info.reserved5, 0x55u);
  EXPECT_EQ(info.reserved7, 0x77u);
  EXPECT_EQ(info.tolerance, 2u);
}

TEST(ImageComparison, EntryChecksAndLookup) {
  std::vector<uint8_t> a(6), b(6);
  PXKT_Image first = ImageOver(Rgb(2, 1, 8), a), second = ImageOver(Rgb(2, 1, 8), b);
  CompareInfo info{};
  EXPECT_EQ(PXKT_CompareImages(nullptr, &second, &info), -2);
  EXPECT_EQ(PXKT_CompareImages(&first, nullptr, &info), -2);
  EXPECT_EQ(PXKT_CompareImages(&first, &second, nullptr), -2);
  // Starting again from a copy of the matching frame keeps each check down to one changed field.
  PXKT_Image other = second;
  other.height = 2;
  EXPECT_EQ(PXKT_CompareImages(&first, &other, &info), -7);
  other = second;
  other.packing = Packing::Planar;
  EXPECT_EQ(PXKT_CompareImages(&first, &other, &info), -7);
  other = second;
  other.sampling = Sampling::Sampling422;
  EXPECT_EQ(PXKT_CompareImages(&first, &other, &info), -7);
  // Depth and order of the second frame pass the entry checks; the first frame's key decides.
  other = second;
  other.order = PixelOrder::BGR;
  EXPECT_EQ(PXKT_CompareImages(&first, &other, &info), 0);
  PXKT_Image bgr = first;
  bgr.order = PixelOrder::BGR;
  // With BGR as the first frame's order no comparer is found, which gives -4, although the same
  // order on the second frame was accepted just above.
  EXPECT_EQ(PXKT_CompareImages(&bgr, &second, &info), -4);
}

TEST(ComparerRegistration, RegistersSeventeenComparers) {
  pxkt::ConverterRegistry registry;
  pxkt::RegisterComparers(registry);
  EXPECT_EQ(registry.ComparerCount(), 17u);
  std::vector<uint8_t> a(6), b(6);
  CompareInfo info{};
  // Six bytes hold one pixel of three 16-bit samples, the largest need here, so the same buffers
  // serve all five depths.
  for (uint32_t bits : {6u, 8u, 10u, 12u, 16u}) {
    PXKT_Image first = ImageOver(Rgb(1, 1, bits), a), second = ImageOver(Rgb(1, 1, bits), b);
    EXPECT_EQ(registry.CompareImages(first, second, &info), 0) << bits;
  }
  // Six bits are covered for RGB but not for packed 4:4:4 YCbCr, so the lookup itself must fail
  // here.
  PXKT_Image first = ImageOver(Packed444(1, 1, 6), a), second = ImageOver(Packed444(1, 1, 6), b);
  EXPECT_EQ(registry.CompareImages(first, second, &info), -4);
}

}  // namespace
