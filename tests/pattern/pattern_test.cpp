/*
 * Draws the ramp and colour bar patterns into small frames and compares single pixels with values
 * worked out by hand. Full-resolution RGB and 4:4:4 frames are drawn directly, while subsampled
 * frames go through a working frame and a conversion, either by dropping chroma samples or by a
 * three-tap filter. The two routes report failures with different codes, and the tests pin both
 * the codes and the rule that a failed call leaves the frame as it was. The last test reads the
 * parameter tables behind the drawing.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "pattern/test_patterns.h"
#include "pxkt.h"
#include "support/frame.h"

namespace {

using pxkt_test::Frame;
using pxkt_test::Layout;

// Patterns are drawn at limited range on LSB-aligned frames.
PXKT_ImageParameters RgbParams(uint32_t w, uint32_t h, uint32_t bits,
                               uint32_t order = PixelOrder::RGB) {
  const Layout rgb{ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, order, Alignment::LSB};
  return pxkt_test::Params(w, h, bits, rgb, Colorimetry::Unknown, 0);
}

// The default sampling gives the frame that bars are drawn into directly; passing 4:2:2 or 4:2:0
// sends the call through the working frame instead.
PXKT_ImageParameters BarParams(uint32_t w, uint32_t h, uint32_t bits, uint32_t colorimetry,
                               uint32_t sampling = Sampling::Sampling444) {
  const Layout planar{ColorFormat::YCbCr, sampling, Packing::Planar, PixelOrder::YCbCr,
                      Alignment::LSB};
  return pxkt_test::Params(w, h, bits, planar, colorimetry, 0);
}

// R, G, B of pixel (x, y) of a packed frame, three units a pixel from the start of the buffer.
std::array<uint32_t, 3> RgbAt(const Frame& frame, uint32_t x, uint32_t y) {
  // The row is widened before the multiplication so that the index is computed in 64 bits.
  const uint64_t i = 3 * (uint64_t{y} * frame.image.width + x);
  return {frame.Unit(i), frame.Unit(i + 1), frame.Unit(i + 2)};
}

// Y, Cb, Cr of pixel (x, y) of a 4:4:4 planar frame.
std::array<uint32_t, 3> BarAt(const Frame& frame, uint32_t x, uint32_t y) {
  // The three planes follow each other and each holds n units, so Cb starts at n and Cr at 2 n.
  // Subsampled frames have shorter chroma planes, so their tests compute the offsets themselves.
  const uint64_t n = uint64_t{frame.image.width} * frame.image.height;
  const uint64_t i = uint64_t{y} * frame.image.width + x;
  return {frame.Unit(i), frame.Unit(n + i), frame.Unit(2 * n + i)};
}

// One pixel position at one depth, with the R, G and B values expected there.
struct RampCase {
  uint32_t bits, x, y;
  std::array<uint32_t, 3> rgb;
};

TEST(TestPattern, RampsRestartEveryPeriodInBandsOfColour) {
  // Bands of 64 rows run red, green, blue, grey and then repeat. At 6 and 8 bits the value is x
  // modulo the period: x = 299 at 8 bits gives 299 - 256 = 43. At 10, 12 and 16 bits a band's
  // first 32 rows count in ones from a start value and the other 32 in coarse steps over the
  // range. At 12 bits, x = 3 gives 1920 + 3 = 1923 on row 130 and 3 x 16 = 48 on row 160.
  const RampCase cases[] = {
      {8, 255, 0, {255, 0, 0}},
      {8, 256, 0, {0, 0, 0}},
      {8, 10, 200, {10, 10, 10}},
      {8, 10, 256, {10, 0, 0}},
      {8, 100, 100, {0, 100, 0}},
      {8, 299, 128, {0, 0, 43}},
      {6, 63, 0, {63, 0, 0}},
      {6, 64, 0, {0, 0, 0}},
      {6, 70, 64, {0, 6, 0}},
      {10, 0, 0, {384, 0, 0}},
      {10, 7, 40, {28, 0, 0}},
      {10, 257, 40, {4, 0, 0}},
      {10, 255, 224, {1020, 1020, 1020}},
      {10, 1, 96, {0, 4, 0}},
      {12, 3, 130, {0, 0, 1923}},
      {12, 3, 160, {0, 0, 48}},
      {12, 255, 32, {4080, 0, 0}},
      {16, 1, 0, {32641, 0, 0}},
      {16, 1, 32, {256, 0, 0}},
      {16, 255, 32, {65280, 0, 0}},
      {16, 2, 256, {32642, 0, 0}},
  };
  for (const RampCase& c : cases) {
    Frame frame(RgbParams(300, 300, c.bits));
    ASSERT_EQ(PXKT_GeneratePattern(&frame.image, Pattern::Ramps), 0) << int(c.bits);
    EXPECT_EQ(RgbAt(frame, c.x, c.y), c.rgb) << c.bits << " bits at " << c.x << ", " << c.y;
  }
}

TEST(TestPattern, RampsIgnoreTheFrameOrder) {
  Frame frame(RgbParams(4, 1, 10, PixelOrder::RGBA));
  ASSERT_EQ(PXKT_GeneratePattern(&frame.image, Pattern::Ramps), 0);
  // Three components per pixel from the start of the buffer; the rest is untouched.
  EXPECT_EQ(RgbAt(frame, 1, 0), (std::array<uint32_t, 3>{385, 0, 0}));
  // Four pixels of three components fill units 0 to 11, so unit 12 is the first one past the
  // drawing and still holds the frame's 0xEE fill bytes.
  EXPECT_EQ(frame.Unit(12), 0xEEEEu);
}

struct BarCase {
  uint32_t colorimetry, bits, x, y;
  std::array<uint32_t, 3> yCbCr;
};

TEST(TestPattern, ColourBarsFromTheTablesInACheckerboard) {
  using namespace Colorimetry;
  // Blocks are 64 x 64 and eight of them make a period. The first block row starts with white and
  // yellow and has black at x = 448; the second starts with blue and red and keeps black at x =
  // 448. Column 512 repeats column 0, and row 128 repeats row 0.
  const BarCase cases[] = {
      {BT709, 8, 0, 0, {235, 128, 128}},         {BT709, 8, 63, 0, {235, 128, 128}},
      {BT709, 8, 64, 0, {219, 16, 138}},         {BT709, 8, 0, 64, {32, 240, 118}},
      {BT709, 8, 64, 64, {63, 102, 240}},        {BT709, 8, 448, 64, {16, 128, 128}},
      {BT709, 8, 512, 64, {32, 240, 118}},       {BT709, 8, 512, 128, {235, 128, 128}},
      {BT601, 10, 64, 0, {840, 64, 585}},        {BT601, 10, 450, 0, {64, 512, 512}},
      {BT709, 12, 128, 0, {3014, 2458, 257}},    {BT709, 12, 0, 64, {508, 3839, 1883}},
      {BT601, 16, 192, 0, {37006, 13762, 8773}}, {BT709, 16, 256, 0, {20074, 54857, 56763}},
  };
  for (const BarCase& c : cases) {
    // A 520 x 130 frame is just large enough to reach into the ninth block column and the third
    // block row, where the pattern starts over.
    Frame frame(BarParams(520, 130, c.bits, c.colorimetry));
    ASSERT_EQ(PXKT_GeneratePattern(&frame.image, Pattern::ColourBars), 0);
    EXPECT_EQ(BarAt(frame, c.x, c.y), c.yCbCr)
        << c.colorimetry << " " << c.bits << " at " << c.x << ", " << c.y;
  }
}

struct CodeCase {
  const char* name;
  PXKT_ImageParameters params;
  uint32_t pattern;
  int32_t code;
};

TEST(TestPattern, ResultCodes) {
  using namespace Colorimetry;
  using namespace Sampling;
  // Direct drawing gives -7 for a format, depth or colorimetry it cannot serve and -6 for an
  // unknown pattern. On a subsampled frame the failure comes back as -5 whatever its cause, so
  // pattern 7 on 4:2:0 gives -5 and not -6.
  const CodeCase cases[] = {
      {"ramps on 7-bit RGB", RgbParams(4, 4, 7), Pattern::Ramps, -7},
      {"ramps on YCbCr 4:4:4", BarParams(4, 4, 8, BT709), Pattern::Ramps, -7},
      {"bars on RGB", RgbParams(4, 4, 8), Pattern::ColourBars, -7},
      {"bars in BT2020", BarParams(4, 4, 8, BT2020), Pattern::ColourBars, -7},
      {"bars without colorimetry", BarParams(4, 4, 8, 0), Pattern::ColourBars, -7},
      {"bars at 6 bits", BarParams(4, 4, 6, BT709), Pattern::ColourBars, -7},
      {"unknown pattern", RgbParams(4, 4, 8), 2, -6},
      {"ramps on YCbCr 4:2:2", BarParams(4, 4, 8, BT709, Sampling422), Pattern::Ramps, -5},
      {"unknown pattern on YCbCr 4:2:0", BarParams(4, 4, 8, BT709, Sampling420), 7, -5},
  };
  for (const CodeCase& c : cases) {
    Frame frame(c.params);
    EXPECT_EQ(PXKT_GeneratePattern(&frame.image, c.pattern), c.code) << c.name;
    EXPECT_EQ(PXKT_GeneratePattern_3Tap(&frame.image, c.pattern), c.code) << c.name;
    // The first byte still holding the fill value shows that the failed calls wrote nothing there.
    EXPECT_EQ(frame.image.data[0], 0xEE) << c.name;
  }
  EXPECT_EQ(PXKT_GeneratePattern(nullptr, Pattern::Ramps), -2);
  EXPECT_EQ(PXKT_GeneratePattern_3Tap(nullptr, Pattern::Ramps), -2);
}

TEST(TestPattern, DirectRouteChecksTheBufferBeforeWriting) {
  PXKT_Image noBuffer{};
  // Assigning through the base class sets the parameters only, so the data pointer stays null and
  // the size 0.
  static_cast<PXKT_ImageParameters&>(noBuffer) = RgbParams(4, 4, 8);
  EXPECT_EQ(PXKT_GeneratePattern(&noBuffer, Pattern::Ramps), -2);
  Frame frame(BarParams(4, 4, 10, Colorimetry::BT709));
  // The frame needs 4 x 4 x 3 units of two bytes, 96 in all; one byte less must be refused before
  // the first write.
  frame.image.size -= 1;
  EXPECT_EQ(PXKT_GeneratePattern(&frame.image, Pattern::ColourBars), -7);
  EXPECT_EQ(frame.image.data[0], 0xEE);
  // Subsampled frames without a buffer fail after drawing the working frame.
  PXKT_Image subsampled{};
  static_cast<PXKT_ImageParameters&>(subsampled) =
      BarParams(4, 4, 8, Colorimetry::BT709, Sampling::Sampling422);
  EXPECT_EQ(PXKT_GeneratePattern(&subsampled, Pattern::ColourBars), -5);
  EXPECT_EQ(PXKT_GeneratePattern_3Tap(&subsampled, Pattern::ColourBars), -5);
}

// 4:2:0 bars at 10 bits, BT601: white then yellow from the left on the first block row.
TEST(TestPattern, ThreeTapRouteFiltersTheBarChroma) {
  Frame frame(BarParams(128, 128, 10, Colorimetry::BT601, Sampling::Sampling420));
  ASSERT_EQ(PXKT_GeneratePattern_3Tap(&frame.image, Pattern::ColourBars), 0);
  // At 4:2:0 a chroma line has 64 samples, and each chroma plane holds n / 4 units.
  const uint64_t n = 128 * 128, chromaLine = 64;
  EXPECT_EQ(frame.Unit(0), 940u);
  EXPECT_EQ(frame.Unit(64), 840u);
  EXPECT_EQ(frame.Unit(n + 0), 512u);                   // inside the white bar
  // The taps weigh 1, 2, 1: x = 63 is white, x = 64 and 65 are yellow, so Cb is (512 + 3 x 64) >>
  // 2 = 176.
  EXPECT_EQ(frame.Unit(n + 32), (512u + 3 * 64) >> 2);  // x = 64: white | yellow edge
  EXPECT_EQ(frame.Unit(n + 33), 64u);
  EXPECT_EQ(frame.Unit(n + n / 4 + 32), (512u + 3 * 585) >> 2);
  // Second block row: blue, then red from x = 64.
  EXPECT_EQ(frame.Unit(n + 32 * chromaLine + 31), 960u);
  EXPECT_EQ(frame.Unit(n + 32 * chromaLine + 32), (960u + 3 * 361) >> 2);
  // One and a half units a pixel at two bytes each make three bytes a pixel.
  EXPECT_EQ(frame.image.size, n * 3);
}

// The sampling is one the route accepts, so the packed layout alone causes the failure.
TEST(TestPattern, ThreeTapRouteOnlyServesPlanarYCbCr) {
  PXKT_ImageParameters p = BarParams(4, 4, 8, Colorimetry::BT709, Sampling::Sampling422);
  p.packing = Packing::Packed;
  p.order = PixelOrder::CbY0CrY1;
  Frame frame(p);
  EXPECT_EQ(PXKT_GeneratePattern_3Tap(&frame.image, Pattern::ColourBars), -5);
}

TEST(TestPattern, DecimatingRouteKeepsTheLeftChroma) {
  const PXKT_ImageParameters p = BarParams(128, 64, 10, Colorimetry::BT601, Sampling::Sampling420);
  Frame frame(p);
  ASSERT_EQ(PXKT_GeneratePattern(&frame.image, Pattern::ColourBars), 0);
  const uint64_t n = 128 * 64;
  EXPECT_EQ(frame.Unit(64), 840u);
  EXPECT_EQ(frame.Unit(n + 31), 512u);
  // The same edge gives 176 on the filtered route; here the sample at x = 64 is taken as it is, so
  // yellow's 64 stays unmixed.
  EXPECT_EQ(frame.Unit(n + 32), 64u);
  EXPECT_EQ(frame.Unit(n + n / 4 + 32), 585u);
}

// The lookups return null for a depth or colorimetry without a table, so callers must test the
// pointer before using it. In the bar tables, entry 1 is yellow and entry 5 is red.
TEST(TestPattern, TablesAsListed) {
  EXPECT_EQ(pxkt::RampParametersFor(12)->fineStart, 1920);
  EXPECT_EQ(pxkt::RampParametersFor(16)->coarseStep, 256);
  EXPECT_EQ(pxkt::RampParametersFor(6)->period, 64u);
  EXPECT_EQ(pxkt::RampParametersFor(14), nullptr);
  EXPECT_EQ(pxkt::ColourBarsFor(Colorimetry::BT709, 12)[1].cb, 257);
  EXPECT_EQ(pxkt::ColourBarsFor(Colorimetry::BT709, 12)[5].cr, 3839);
  EXPECT_EQ(pxkt::ColourBarsFor(Colorimetry::BT601, 16)[1].cb, 4119);
  EXPECT_EQ(pxkt::ColourBarsFor(Colorimetry::BT2020, 8), nullptr);
  EXPECT_EQ(pxkt::ColourBarsFor(Colorimetry::BT601, 6), nullptr);
}

}  // namespace
