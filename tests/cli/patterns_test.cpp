// The test patterns the tool draws: the published code values, the layout of each pattern,
// and the library's conversion into other formats.
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// One pixel's three code values. Equality and the stream operator below let EXPECT_EQ compare
// whole pixels and print a mismatch as 414/512/512 instead of raw bytes.
struct Yuv {
  uint32_t y, cb, cr;
  bool operator==(const Yuv& o) const { return y == o.y && cb == o.cb && cr == o.cr; }
};

std::ostream& operator<<(std::ostream& out, const Yuv& v) {
  return out << v.y << "/" << v.cb << "/" << v.cr;
}

// A planar 4:4:4 frame of 16-bit samples.
Yuv At(const std::vector<uint8_t>& bytes, uint32_t width, uint32_t height, uint32_t x, uint32_t y) {
  // The three planes follow each other, each of width * height samples. In a 1920 x 1080 frame a
  // plane has 2,073,600 samples; pixel (100, 100) is sample 192,100, so its Y starts at byte
  // 384,200 and its Cb at byte 4,531,400.
  const size_t plane = size_t{width} * height;
  const size_t s = size_t{y} * width + x;
  // Reads the low byte first: 414 is stored as 9E 01. Past the end of the data it gives 99999,
  // which no 16-bit sample can equal, so a short or missing file fails the comparison instead of
  // being read out of bounds.
  auto sample = [&](size_t k) {
    const size_t at = 2 * (k * plane + s);
    return at + 1 < bytes.size() ? uint32_t{bytes[at]} | uint32_t{bytes[at + 1]} << 8 : 99999u;
  };
  return {sample(0), sample(1), sample(2)};
}

// 10-bit BT.709 limited-range values of the published RP 219 signal, at 1920 x 1080: side
// bars of 240 columns, seven bars of 205.7 between them, rows split 7/12, 1/12, 1/12, 3/12.
TEST_F(CliTest, SmpteBarsCarryThePublishedTenBitCodes) {
  // The format names no size, so the 1920x1080 in the output line and in the file name is the
  // tool's own choice for this pattern.
  const std::string format = "yuv444_10bpc_BT709_Planar_YCbCr_LSB";
  const RunResult r = RunTool({"pattern", "smpte-75", "--format", format, dir_ / "s"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(Contains(r.out, "smpte-75 1920x1080_" + format + " (limited range) -> ")) << r.out;
  const std::vector<uint8_t> f = ReadBytes(dir_ / ("s[1920x1080_" + format + "].bin"));
  struct Case {
    uint32_t x, y;
    Yuv expected;
    const char* what;
  };
  // The rows 100, 660, 750 and 1000 fall into the four bands, which start at rows 0, 630, 720 and
  // 810. In the top band x is the middle of a bar: 240 + 205.7 / 2 gives 343, and one bar further
  // 549. The greys follow from black 64 and white 940: 40% is 64 + 0.40 * 876 = 414.4, so 414, and
  // -2% is 46.48, so 46.
  const Case cases[] = {
      {100, 100, {414, 512, 512}, "40% grey"},    {343, 100, {721, 512, 512}, "75% white"},
      {549, 100, {674, 176, 543}, "75% yellow"},  {754, 100, {581, 589, 176}, "75% cyan"},
      {960, 100, {534, 253, 207}, "75% green"},   {1166, 100, {251, 771, 817}, "75% magenta"},
      {1371, 100, {204, 435, 848}, "75% red"},    {1577, 100, {111, 848, 481}, "75% blue"},
      {1800, 100, {414, 512, 512}, "40% grey"},   {100, 660, {754, 615, 64}, "100% cyan"},
      {1800, 660, {127, 960, 471}, "100% blue"},  {100, 750, {877, 64, 553}, "100% yellow"},
      {1800, 750, {250, 409, 960}, "100% red"},   {240, 750, {64, 512, 512}, "ramp start"},
      {100, 1000, {195, 512, 512}, "15% grey"},   {300, 1000, {64, 512, 512}, "black"},
      {800, 1000, {940, 512, 512}, "100% white"}, {1145, 1000, {46, 512, 512}, "-2% black"},
      {1269, 1000, {82, 512, 512}, "+2% black"},  {1423, 1000, {99, 512, 512}, "+4% black"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(At(f, 1920, 1080, c.x, c.y), c.expected) << c.what << " at " << c.x << ", " << c.y;
  }

  // The same bar positions at full amplitude: white rises from 721 to 940, and yellow reaches the
  // 877, 64, 553 that the other pattern shows only in its third band.
  const RunResult full = RunTool({"pattern", "smpte-100", "--format", format, dir_ / "h"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  const std::vector<uint8_t> h = ReadBytes(dir_ / ("h[1920x1080_" + format + "].bin"));
  EXPECT_EQ(At(h, 1920, 1080, 343, 100), (Yuv{940, 512, 512}));
  EXPECT_EQ(At(h, 1920, 1080, 549, 100), (Yuv{877, 64, 553}));
  EXPECT_EQ(At(h, 1920, 1080, 500, 660), (Yuv{940, 512, 512}));
}

// Patterns of RGB frames, full range, 8 bits: the bars, steps, ramps and pulses.
TEST_F(CliTest, DrawnPatternsPaintTheirLevelsAcrossTheFrame) {
  struct Probe {
    uint32_t x, y;
    std::vector<uint8_t> rgb;
  };
  struct Case {
    const char* pattern;
    std::vector<Probe> probes;
  };
  // The frame is 64 columns wide, so each of the eight EBU bars takes 8 columns; columns 15 and 16
  // lie on either side of an edge. The level 191 is 75% of 255. The grey values fit ten steps of
  // 255 / 9, 6.4 columns each: column 32 is in step 5, 141.7, so 142. In the ramp, column 21 of 63
  // is a third of the way, so 85.
  const Case cases[] = {
      {"ebu-bars",
       {{0, 0, {255, 255, 255}},
        {15, 3, {191, 191, 0}},
        {16, 0, {0, 191, 191}},
        {35, 0, {191, 0, 191}},
        {50, 3, {0, 0, 191}},
        {63, 0, {0, 0, 0}}}},
      {"grey-steps",
       {{0, 0, {0, 0, 0}},
        {7, 0, {28, 28, 28}},
        {32, 0, {142, 142, 142}},
        {63, 3, {255, 255, 255}}}},
      {"ramp",
       {{0, 0, {0, 0, 0}}, {63, 0, {255, 0, 0}}, {21, 2, {0, 85, 0}}, {63, 3, {0, 0, 255}}}},
      {"levels",
       {{0, 0, {0, 0, 0}}, {31, 0, {255, 255, 255}}, {0, 3, {255, 255, 255}}, {32, 3, {0, 0, 0}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const RunResult r =
        RunTool({"pattern", c.pattern, "--format", "64x4_rgb_8bpc_Packed_RGB_LSB", dir_ / "p"});
    // Each pattern is saved under the same name, so a failed run has to stop the test here, or the
    // previous pattern's file could be compared instead.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::vector<uint8_t> f = ReadBytes(dir_ / "p[64x4_rgb_8bpc_Packed_RGB_LSB].bin");
    // The probes below take iterators into the data without a bounds check, so the size of 768
    // bytes must hold first.
    ASSERT_EQ(f.size(), 64u * 4 * 3);
    for (const Probe& p : c.probes) {
      // Three bytes a pixel and rows without padding: probe (15, 3) starts at 3 * (3 * 64 + 15) =
      // 621.
      const size_t at = 3 * (size_t{p.y} * 64 + p.x);
      EXPECT_EQ(std::vector<uint8_t>(f.begin() + at, f.begin() + at + 3), p.rgb)
          << p.x << ", " << p.y;
    }
  }
}

// Other formats are the library's conversion of the drawn 4:4:4 frame.
TEST_F(CliTest, DrawnPatternsReachOtherFormatsThroughTheLibrary) {
  const std::string drawn = "64x8_yuv444_10bpc_BT601_Planar_YCbCr_LSB";
  ASSERT_EQ(RunTool({"pattern", "ebu-bars", "--format", drawn, dir_ / "a"}).exitCode, 0);
  // These parameters must say the same as the descriptor in drawn, since the file's bytes are
  // taken over as they are.
  Buffer source(Params(64, 8, 10, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                       PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT601),
                ReadBytes(dir_ / ("a[" + drawn + "].bin")));
  // Both frames are marked limited range, so the conversion has only the chroma sampling to
  // change. If one mark differed, the levels would be rescaled and the bytes would no longer
  // match.
  source.image.fullRange = 0;
  const PXKT_ImageParameters target =
      Params(64, 8, 10, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Planar,
             PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT601);
  Buffer expected(target);
  expected.image.fullRange = 0;
  // The expected bytes come from the library itself. The comparison below therefore shows that the
  // tool takes the same route, not that the 4:2:2 values are right in themselves.
  ASSERT_EQ(PXKT_Convert(&source.image, &expected.image), 0);
  const RunResult r = RunTool(
      {"pattern", "ebu-bars", "--format", "64x8_yuv422_10bpc_BT601_Planar_YCbCr_LSB", dir_ / "b"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir_ / "b[64x8_yuv422_10bpc_BT601_Planar_YCbCr_LSB].bin"), expected.bytes);
  // 75 % yellow in BT.601 at 10 bits: the published 646, 176, 567.
  EXPECT_EQ(At(source.bytes, 64, 8, 10, 0), (Yuv{646, 176, 567}));

  // The listing follows the format and range given: in full range, 75% white at 8 bits is 0.75 *
  // 255 = 191.25, so 191, with neutral chroma at 128.
  const RunResult range = RunTool(
      {"pattern", "--list", "--format", "yuv444_8bpc_BT709_Planar_YCbCr_LSB", "--range", "full"});
  EXPECT_TRUE(Contains(range.out,
                       "code values for yuv444_8bpc_BT709_Planar_YCbCr_LSB (full range) "
                       "(Y Cb Cr):\n\nsmpte-75\n  75% white          191   128   128\n"))
      << range.out;
  const RunResult raw =
      RunTool({"pattern", "levels", "--format", "8x8_raw_8bpc_Packed_PlainRaw_MSB", dir_ / "r"});
  EXPECT_EQ(raw.exitCode, 1);
  EXPECT_EQ(raw.err,
            "pxkt pattern: cannot draw levels as 8x8_raw_8bpc_Packed_PlainRaw_MSB: the drawn "
            "patterns are RGB or YCbCr frames\n");
  const RunResult list = RunTool({"pattern", "--list"});
  for (const char* name :
       {"ramps", "bars", "smpte-75", "smpte-100", "ebu-bars", "grey-steps", "ramp", "levels"}) {
    // A name counts only at the start of a line, or of the whole output, and with a space after
    // it. Without the space, "ramp" would be found in the line for "ramps".
    EXPECT_TRUE(Contains(list.out, std::string("\n") + name + " ") ||
                list.out.rfind(std::string(name) + " ", 0) == 0)
        << name;
  }
}

}  // namespace
}  // namespace pxkt_cli_test
