/*
 * Checks the conversion of "QVARX" 4:2:0 frames to RGB against three kinds of expected result:
 * worked numbers, the per-pixel code and a plain reference decoder. PutGroup and FillUniform2x2
 * lay out small sources byte by byte, the converter runs, and the destination is compared. The
 * destination depth decides which rules apply: 8 bits takes the fixed-point path, deeper ones the
 * floating-point path, each with its own error code. The fast path switch is shared state, so a
 * test that turns it off must turn it on again.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "convert/ycbcr420/ycbcr420_converters.h"
#include "engine/fast_paths.h"
#include "model/image_model.h"
#include "support/frame.h"

namespace pxkt::test {

using namespace pxkt_test;
namespace {

// One "QVARX" 4:2:0 group of (C, Y0, Y1) at the given depth; the samples are 8-bit values placed
// in the top bits, with `low` filling the bits below them.
void PutGroup(std::vector<uint8_t>& bytes, size_t offset, uint32_t bits, uint32_t c, uint32_t y0,
              uint32_t y1, uint32_t low = 0) {
  // Up to 10 bits a group is four bytes, with `low` in the fourth. Nothing checks bounds, so the
  // buffer must hold the whole group from `offset` on.
  if (bits <= 10) {
    bytes[offset] = static_cast<uint8_t>(c);
    bytes[offset + 1] = static_cast<uint8_t>(y0);
    bytes[offset + 2] = static_cast<uint8_t>(y1);
    bytes[offset + 3] = static_cast<uint8_t>(low);
    return;
  }
  // Deeper samples are 16-bit words stored low byte first, six bytes a group. The value 0x80 with
  // `low` 0xFF is stored as FF 80, the word 0x80FF.
  const uint32_t words[3] = {c, y0, y1};
  for (int i = 0; i < 3; ++i) {
    bytes[offset + 2 * i] = static_cast<uint8_t>(low);
    bytes[offset + 2 * i + 1] = static_cast<uint8_t>(words[i]);
  }
}

// A 2 x 2 frame: row 0 carries (Cb, Y, Y), row 1 (Cr, Y, Y).
void FillUniform2x2(Frame& frame, uint32_t cb, uint32_t cr, uint32_t y, uint32_t low = 0) {
  const uint32_t bits = frame.image.bitsPerComponent;
  // A row two pixels wide is a single group, so the group size is also the distance from the Cb
  // row to the Cr row. On a wider frame the second group would land in row 0.
  const size_t group = bits <= 10 ? 4 : 6;
  PutGroup(frame.bytes, 0, bits, cb, y, y, low);
  PutGroup(frame.bytes, group, bits, cr, y, y, low);
}

std::vector<uint32_t> Repeat(const std::vector<uint32_t>& pixel, size_t times) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < times; ++i) out.insert(out.end(), pixel.begin(), pixel.end());
  return out;
}

TEST(QVARX420ToRGBFixedPoint, WorkedPairAtEveryColorimetryAndSourceDepth) {
  const struct {
    uint32_t colorimetry;
    std::vector<uint32_t> rgb;
  } cases[] = {{Colorimetry::BT601, {201, 62, 33}},
               {Colorimetry::BT709, {213, 73, 29}},
               {Colorimetry::BT2020, {206, 65, 29}}};
  for (const auto& c : cases) {
    // The low bits of deeper sources are dropped, not rounded.
    for (uint32_t bits : {8u, 10u, 12u, 16u}) {
      SCOPED_TRACE(testing::Message()
                   << "colorimetry " << c.colorimetry << ", " << bits << " bits");
      Frame source(Params(2, 2, bits, kQVARX420Msb, c.colorimetry, 0));
      FillUniform2x2(source, 90, 200, 100, 0xFF);
      // The destination stays BT.601 while the source varies, so the differing results show that
      // the source's colorimetry picks the matrix.
      Frame destination(Params(2, 2, 8, kRgb, Colorimetry::BT601));
      ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
      EXPECT_EQ(destination.Units(), Repeat(c.rgb, 4));
    }
  }
}

// Luma 16 with neutral chroma in a limited-range source stays 16 at 8 bits, but becomes 0 at 16
// bits, where 16 is taken as the bottom of the range.
TEST(QVARX420ToRGB, FixedPointIgnoresRangeAndFloatingPointHonoursIt) {
  Frame source(Params(2, 2, 8, kQVARX420Msb, Colorimetry::BT709, 0));
  FillUniform2x2(source, 128, 128, 16);
  Frame eight(Params(2, 2, 8, kRgb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), eight.get()), PxktResult::kOk);
  EXPECT_EQ(eight.Units(), Repeat({16, 16, 16}, 4));
  Frame sixteen(Params(2, 2, 16, kRgb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), sixteen.get()), PxktResult::kOk);
  EXPECT_EQ(sixteen.Units(), Repeat({0, 0, 0}, 4));
}

// Limited-range white depends on the source depth. An 8-bit 235 reaches 65535, but the 10-bit 940
// gives (940 - 64) * 255 / 219 = 1020, not 1023, and the 16-bit 0xEB00 gives (60160 - 4096) * 255
// / 219 = 65280. A change of scaling that lifts these to the maximum fails here.
TEST(QVARX420ToRGBFloatingPoint, WorkedExamples) {
  const struct {
    const char* name;
    uint32_t sourceBits;
    std::vector<uint8_t> bytes;
    uint32_t colorimetry;
    uint8_t fullRange;
    uint32_t destinationBits;
    std::vector<uint32_t> rgb;
  } cases[] = {
      {"8-bit limited white to 16 bits",
       8,
       {128, 235, 235, 0, 128, 235, 235, 0},
       Colorimetry::BT601,
       0,
       16,
       {65535, 65535, 65535}},
      // 940 and 512 as 10-bit groups: high bytes 0xEB and 0x80, no low bits.
      {"10-bit limited 940 at 10 bits",
       10,
       {0x80, 0xEB, 0xEB, 0, 0x80, 0xEB, 0xEB, 0, 0, 0, 0, 0},
       Colorimetry::BT709,
       0,
       10,
       {1020, 1020, 1020}},
      {"12-bit words decoded at 16 bits",
       12,
       {0x00, 0x80, 0xF0, 0xFF, 0xF0, 0xFF, 0x00, 0x80, 0xF0, 0xFF, 0xF0, 0xFF},
       Colorimetry::BT601,
       1,
       12,
       {4095, 4095, 4095}},
      {"16-bit limited white at 16 bits",
       16,
       {0x00, 0x80, 0x00, 0xEB, 0x00, 0xEB, 0x00, 0x80, 0x00, 0xEB, 0x00, 0xEB},
       Colorimetry::BT709,
       0,
       16,
       {65280, 65280, 65280}},
      {"unknown colorimetry is black",
       8,
       {10, 200, 200, 0, 240, 200, 200, 0},
       Colorimetry::Unknown,
       1,
       10,
       {0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame source(Params(2, 2, c.sourceBits, kQVARX420Msb, c.colorimetry, c.fullRange));
    // The frame's buffer must be at least as long as the list, since std::copy does not check. In
    // the 10-bit case the two groups end after eight bytes.
    std::copy(c.bytes.begin(), c.bytes.end(), source.bytes.begin());
    Frame destination(Params(2, 2, c.destinationBits, kRgb, Colorimetry::BT601));
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    EXPECT_EQ(destination.Units(), Repeat(c.rgb, 4));
  }
}

// Rejected input gives kErrFailed for an 8-bit destination and kErrMismatch for deeper ones.
// Unknown colorimetry is rejected only on the fixed-point path.
TEST(QVARX420ToRGB, ResultCodesInOrderAndNothingWritten) {
  const struct {
    const char* name;
    uint32_t width, height, colorimetry, destinationBits;
    int64_t destinationDelta;
    int32_t result;
  } cases[] = {
      {"fixed: height 3", 2, 3, Colorimetry::BT601, 8, 0, PxktResult::kErrFailed},
      {"fixed: height 3 and colorimetry 0", 2, 3, Colorimetry::Unknown, 8, 0,
       PxktResult::kErrFailed},
      {"fixed: colorimetry 0", 2, 2, Colorimetry::Unknown, 8, 0, PxktResult::kErrFailed},
      {"fixed: width 3", 3, 2, Colorimetry::BT601, 8, 0, PxktResult::kErrFailed},
      {"fixed: destination one byte short", 2, 2, Colorimetry::BT601, 8, -1,
       PxktResult::kErrFailed},
      {"float: height 3", 2, 3, Colorimetry::BT601, 10, 0, PxktResult::kErrMismatch},
      {"float: width 3", 3, 2, Colorimetry::BT601, 16, 0, PxktResult::kErrMismatch},
      {"float: destination one byte short", 2, 2, Colorimetry::BT601, 12, -1,
       PxktResult::kErrMismatch},
      {"float: colorimetry 0 is not an error", 2, 2, Colorimetry::Unknown, 16, 0, PxktResult::kOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (uint32_t bits : {8u, 12u}) {
      Frame source(Params(c.width, c.height, bits, kQVARX420Msb, c.colorimetry));
      Frame probe(Params(c.width, c.height, c.destinationBits, kRgb, Colorimetry::BT601));
      Frame destination(Params(c.width, c.height, c.destinationBits, kRgb, Colorimetry::BT601),
                        probe.image.size + c.destinationDelta, 0x5A);
      EXPECT_EQ(PXKT_Convert(source.get(), destination.get()), c.result);
      // The 0x5A fill exposes stray writes: a failing call must leave the destination untouched,
      // so it has to reject its input before storing the first pixel.
      if (c.result != PxktResult::kOk) {
        EXPECT_EQ(destination.bytes, std::vector<uint8_t>(destination.bytes.size(), 0x5A));
      }
    }
  }
}

// A source that ends inside a row pair: the walk stops at the first pair whose Cr row is
// missing, for both paths.
TEST(QVARX420ToRGB, ShortSourceConvertsOnlyPairsWithBothChromaRows) {
  for (uint32_t destinationBits : {8u, 16u}) {
    SCOPED_TRACE(destinationBits);
    // 4 x 2 at 8 bits: row 0 has two groups, then only the first group of row 1.
    Frame source(Params(4, 2, 8, kQVARX420Msb, Colorimetry::BT601, 1), 12);
    PutGroup(source.bytes, 0, 8, 90, 100, 100);
    PutGroup(source.bytes, 4, 8, 60, 100, 100);
    PutGroup(source.bytes, 8, 8, 200, 100, 100);
    Frame destination(Params(4, 2, destinationBits, kRgb, Colorimetry::BT601), kRequiredSize, 0x5A);
    ASSERT_EQ(PXKT_Convert(source.get(), destination.get()), PxktResult::kOk);
    // Only the first pair of row 0 is written: two pixels of three components, 6 bytes at 8 bits
    // and 12 at 16. The second pair needs its Cr at byte 12, where the source ends, and the walk
    // does not go on to row 1.
    const size_t written = destinationBits == 8 ? 6 : 12;
    std::vector<uint8_t>& out = destination.bytes;
    EXPECT_NE(std::vector<uint8_t>(out.begin(), out.begin() + written),
              std::vector<uint8_t>(written, 0x5A));
    EXPECT_EQ(std::vector<uint8_t>(out.begin() + written, out.end()),
              std::vector<uint8_t>(out.size() - written, 0x5A));
    if (destinationBits == 8) {
      EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + 6),
                (std::vector<uint8_t>{201, 62, 33, 201, 62, 33}));
    }
  }
}

// Deeper destinations through the pair block kernel against the per-pixel code: rows whose
// groups fill the vector loops exactly, leave a tail or hold a single group, on sources that end
// exactly after the last group, inside the last row pair or inside a group (sized to the byte, so
// that a read past the end shows under AddressSanitizer).
TEST(QVARX420ToRGBFloatingPoint, BlockPathMatchesThePerPixelCode) {
  struct Case {
    uint32_t width, height;
    int64_t trim;  // bytes cut off the layout's size
  };
  const Case cases[] = {{2, 2, 0},  {16, 2, 0}, {18, 4, 0},   {32, 2, 1},
                        {34, 4, 5}, {66, 6, 0}, {130, 2, 13}, {1920, 4, 0}};
  for (uint32_t bits : {8u, 10u, 12u, 16u}) {
    for (uint32_t toBits : {10u, 12u, 16u}) {
      for (const Case& c : cases) {
        for (uint32_t colorimetry : {Colorimetry::BT601, Colorimetry::BT2020}) {
          SCOPED_TRACE(testing::Message() << bits << " -> " << toBits << ", " << c.width << "x"
                                          << c.height << " less " << c.trim << " bytes");
          // Even trims run as full range and odd ones as limited range, which covers both without
          // another loop.
          const PXKT_ImageParameters sp =
              Params(c.width, c.height, bits, kQVARX420Msb, colorimetry, c.trim % 2 == 0);
          Frame source(sp, static_cast<int64_t>(RequiredBufferSize(sp)) - c.trim);
          source.FillRandom(bits * 1000 + c.width + toBits);
          const PXKT_ImageParameters dp = Params(c.width, c.height, toBits, kRgb, colorimetry);
          Frame fast(dp), plain(dp);
          ASSERT_EQ(PXKT_Convert(source.get(), fast.get()), PxktResult::kOk);
          SetFastPathsEnabled(false);
          const int32_t code = PXKT_Convert(source.get(), plain.get());
          // The switch goes back on before the result is asserted, because a failing ASSERT
          // returns at once and would leave later tests on the plain path.
          SetFastPathsEnabled(true);
          ASSERT_EQ(code, PxktResult::kOk);
          EXPECT_TRUE(fast.bytes == plain.bytes);
        }
      }
    }
  }
}

// Rounds to nearest, halves away from zero, for a positive d. Integer division truncates toward
// zero, so half the divisor is added with the sign of x: -15000 over 10000 becomes -20000 / 10000
// = -2, while 14999 gives 1.
int64_t ReferenceRoundedDivide(int64_t x, int64_t d) {
  return x >= 0 ? (x + d / 2) / d : (x - d / 2) / d;
}

uint8_t ReferenceClamp(int64_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

// The fixed-point decoder written out plainly, row by row.
std::vector<uint8_t> ReferenceFixedPoint(const std::vector<uint8_t>& in, uint32_t width,
                                         uint32_t height, uint32_t bits, uint32_t colorimetry) {
  // One row per colorimetry, indexed from 1, so a colorimetry of 0 must not get here. The first
  // two factors are in ten-thousandths, for Cr in red and Cb in blue. The green factors are
  // divided by the last entry: 41919800 / 5870 is about 7141, or 0.7141.
  const int64_t sets[3][5] = {{14020, 17720, 41919800, 20200800, 5870},
                              {15748, 18556, 33480248, 13397432, 7152},
                              {14747, 18814, 38740369, 11156702, 6780}};
  const int64_t* k = sets[colorimetry - 1];
  const size_t group = bits <= 10 ? 4 : 6;
  const size_t line = width / 2 * group;
  auto high = [&](size_t offset, int sample) {
    return bits <= 10 ? in[offset + sample] : in[offset + 2 * sample + 1];
  };
  std::vector<uint8_t> out(size_t{width} * height * 3);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t p = 0; p < width / 2; ++p) {
      const size_t own = y * line + p * group;
      // Both rows of a pair share chroma without interpolation: row 5 takes Cb from row 4 and Cr
      // from its own row. The height must be even, or the last row would read Cr past the input.
      const size_t even = (y - y % 2) * line + p * group;
      const int64_t cb = high(even, 0) - 128;
      const int64_t cr = high(even + line, 0) - 128;
      // Each green term is rounded on its own before the final division; merging them could change
      // a result by one. Cr offset 72 and Cb offset -38 in BT.601 give 514178 and -130772.
      const int64_t gCr = ReferenceRoundedDivide(k[2] * cr, k[4]);
      const int64_t gCb = ReferenceRoundedDivide(k[3] * cb, k[4]);
      for (int i = 0; i < 2; ++i) {
        const int64_t luma = int64_t{high(own, 1 + i)} * 10000;
        uint8_t* px = &out[(size_t{y} * width + 2 * p + i) * 3];
        px[0] = ReferenceClamp(ReferenceRoundedDivide(luma + k[0] * cr, 10000));
        px[1] = ReferenceClamp(ReferenceRoundedDivide(luma - gCr - gCb, 10000));
        px[2] = ReferenceClamp(ReferenceRoundedDivide(luma + k[1] * cb, 10000));
      }
    }
  }
  return out;
}

struct FullFrameCase {
  uint32_t colorimetry;
  uint32_t bits;
};

class QVARX420ToRGBRowBands : public ::testing::TestWithParam<FullFrameCase> {};

// The banded run on every hardware thread, a single band and the plain reference agree on a
// full frame of random bytes.
TEST_P(QVARX420ToRGBRowBands, BandsEqualSingleBandAndReference) {
  const FullFrameCase c = GetParam();
  const uint32_t w = 1920, h = 1080;
  Frame source(Params(w, h, c.bits, kQVARX420Msb, c.colorimetry));
  std::mt19937 random(c.colorimetry * 100 + c.bits);
  for (uint8_t& b : source.bytes) b = static_cast<uint8_t>(random());
  const std::vector<uint8_t> expected =
      ReferenceFixedPoint(source.bytes, w, h, c.bits, c.colorimetry);

  Frame banded(Params(w, h, 8, kRgb, Colorimetry::BT601));
  ASSERT_EQ(ConvertQVARX420ToRGBInBands(source.image, banded.image, 0), PxktResult::kOk);
  Frame single(Params(w, h, 8, kRgb, Colorimetry::BT601));
  ASSERT_EQ(ConvertQVARX420ToRGBInBands(source.image, single.image, 1), PxktResult::kOk);
  Frame entry(Params(w, h, 8, kRgb, Colorimetry::BT601));
  ASSERT_EQ(PXKT_Convert(source.get(), entry.get()), PxktResult::kOk);

  // The single band is held against the reference first, so a wrong formula shows here, while a
  // difference in the later checks alone points to the band split or the entry point.
  EXPECT_TRUE(single.bytes == expected);
  EXPECT_TRUE(banded.bytes == single.bytes);
  EXPECT_TRUE(entry.bytes == single.bytes);
  // 8 and 16 bands make 135 and 67 lines, raised to even heights whatever the machine has.
  for (uint32_t tasks : {8u, 16u}) {
    SCOPED_TRACE(tasks);
    Frame fixed(Params(w, h, 8, kRgb, Colorimetry::BT601));
    ASSERT_EQ(ConvertQVARX420ToRGBInBands(source.image, fixed.image, tasks), PxktResult::kOk);
    EXPECT_TRUE(fixed.bytes == single.bytes);
  }
}

// Every colorimetry runs at 8 bits, and the deeper cases add the other depths, so both the
// four-byte and the six-byte groups are covered.
INSTANTIATE_TEST_SUITE_P(ColorimetriesAndDepths, QVARX420ToRGBRowBands,
                         ::testing::Values(FullFrameCase{Colorimetry::BT601, 8},
                                           FullFrameCase{Colorimetry::BT709, 8},
                                           FullFrameCase{Colorimetry::BT2020, 8},
                                           FullFrameCase{Colorimetry::BT601, 10},
                                           FullFrameCase{Colorimetry::BT709, 12},
                                           FullFrameCase{Colorimetry::BT2020, 16}));

}  // namespace
}  // namespace pxkt::test
