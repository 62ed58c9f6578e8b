// compare: positions, PSNR, mean differences and the diff picture, checked against values
// computed here from the two frames.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// Compares pairs of small frames with the built program and checks its report against values
// worked out here from the same bytes. The first test changes a few known samples and derives
// PSNR, mean differences and the diff picture from them; the others cover frames in different
// layouts and requests that are refused. The exit status carries the result: 0 for a match, 1 for
// a difference, 2 when no comparison could be made. The expected strings include the report's
// column spacing, so a change of layout there has to be made here as well.
constexpr uint32_t kWidth = 5;  // odd, so that BMP rows carry padding
constexpr uint32_t kHeight = 3;
constexpr uint32_t kPixels = kWidth * kHeight;

// Planar 4:4:4 8-bit samples: plane k (Y, Cb, Cr) holds kPixels bytes.
std::vector<uint8_t> Planes(uint32_t seed) {
  // Three planes of 15 samples, 45 bytes in all.
  std::vector<uint8_t> bytes(3 * kPixels);
  for (uint8_t& b : bytes) {
    // A linear congruential step: unsigned overflow wraps by definition, so a seed gives the same
    // frame on every platform.
    seed = seed * 1664525u + 1013904223u;
    // The top eight bits are used because the low bits of such a generator repeat after short
    // periods. The result lies in 16 to 215, which leaves room for the test's edits of +9 and -2
    // without wrapping around a byte.
    b = static_cast<uint8_t>(16 + (seed >> 24) % 200);
  }
  return bytes;
}

// The format must take exactly one double. Text beyond 31 characters would be cut by snprintf, far
// more than the numbers here need.
std::string Format(const char* format, double value) {
  char text[32];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

// The smaller value is subtracted from the larger, as a negative result would turn into a huge
// uint32_t.
uint32_t Difference(uint8_t a, uint8_t b) { return a > b ? a - b : b - a; }

// The rows of a 24-bit bottom-up BMP as top-down grey levels (the file's B, G and R agree).
std::vector<uint8_t> BmpGreys(const std::vector<uint8_t>& file, uint32_t width, uint32_t height) {
  std::vector<uint8_t> greys;
  const size_t row = (3 * width + 3) / 4 * 4;
  // The whole size must fit, padding included: 5x3 gives rows of 16 bytes and 54 + 48 = 102.
  // Anything else returns no greys and fails the caller's comparison.
  if (file.size() != 54 + row * height) return greys;
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = 54 + (height - 1 - y) * row + 3 * x;
      // A coloured pixel also gives an empty result, so a diff picture that is not grey cannot
      // pass.
      if (file[at] != file[at + 1] || file[at] != file[at + 2]) return {};
      greys.push_back(file[at]);
    }
  }
  return greys;
}

TEST_F(CliTest, CompareReportsPsnrPositionsAndADiffPictureOfPlanarFrames) {
  const std::vector<uint8_t> a = Planes(7);
  std::vector<uint8_t> b = a;
  // The edits touch four samples on three pixels, because pixel 6 changes in both Cb and Cr. That
  // separates the sample count from the pixel count in the report. Every plane gets at least one
  // edit, which keeps the PSNR division below away from zero.
  b[kPixels + 6] += 9;       // Cb of pixel 6 (line 1, column 1)
  b[2] -= 2;                 // Y of pixel 2
  b[2 * kPixels + 13] += 4;  // Cr of pixel 13
  b[2 * kPixels + 6] -= 1;   // Cr of pixel 6 as well
  const std::string descriptor = "5x3_yuv444_8bpc_BT709_Planar_YCbCr_LSB";
  const std::string fileA = WriteFrame("a", descriptor, a);
  const std::string fileB = WriteFrame("b", descriptor, b);

  const char* const names[] = {"Y", "Cb", "Cr"};
  // The diff picture has one grey per pixel, so the largest difference among its three components
  // is kept.
  std::vector<uint32_t> largestPerPixel(kPixels, 0);
  std::string psnr = "PSNR                ";
  std::string json = "\"psnr\": {";
  std::string mad = "mean abs difference ";
  for (uint32_t k = 0; k < 3; ++k) {
    double squares = 0, absolutes = 0;
    for (uint32_t s = 0; s < kPixels; ++s) {
      const uint32_t diff = Difference(a[k * kPixels + s], b[k * kPixels + s]);
      squares += double(diff) * diff;
      absolutes += diff;
      largestPerPixel[s] = std::max(largestPerPixel[s], diff);
    }
    // The mean square error is squares / 15 against a peak of 255. For Cb the only difference is
    // 9, so this is 10 * log10(65025 * 15 / 81), or 40.81 dB; its mean difference is 9 / 15 =
    // 0.6000.
    const std::string value = Format("%.2f", 10 * std::log10(255.0 * 255.0 * kPixels / squares));
    psnr += std::string(k ? ", " : "") + names[k] + " " + value + " dB";
    json += std::string(k ? ", " : "") + "\"" + names[k] + "\": " + value;
    mad += std::string(k ? ", " : "") + names[k] + " " + Format("%.4f", absolutes / kPixels);
  }
  const RunResult r = RunTool({"compare", fileA, fileB, "--diff", dir_ / "d.bmp"});
  EXPECT_EQ(r.exitCode, 1) << r.err;
  EXPECT_TRUE(Contains(r.out,
                       "samples over it     Cr 2, Y 1, Cb 1 (4 in all)\n"
                       "pixels over it      3\n"
                       "largest difference  9\nlargest at          line 1, column 1\n"))
      << r.out;
  // The first mismatch goes by position, not by size: pixel 2 differs by only 2 but comes before
  // pixel 6. All three components are printed, also the equal ones.
  const std::string first = "first mismatch      line 0, column 2: A Y " + std::to_string(a[2]) +
                            " Cb " + std::to_string(a[kPixels + 2]) + " Cr " +
                            std::to_string(a[2 * kPixels + 2]) + ", B Y " + std::to_string(b[2]) +
                            " Cb " + std::to_string(b[kPixels + 2]) + " Cr " +
                            std::to_string(b[2 * kPixels + 2]) + "\n";
  EXPECT_TRUE(Contains(r.out, first)) << r.out;
  EXPECT_TRUE(Contains(r.out, psnr + " (at 8 bits)\n" + mad + "\n")) << r.out;
  EXPECT_TRUE(Contains(r.out, "diff picture        " + (dir_ / "d.bmp") +
                                  " (white: a difference of 9)\nthe frames differ\n"))
      << r.out;

  std::vector<uint8_t> expected;
  for (uint32_t diff : largestPerPixel) {
    // Greys are scaled so that the largest difference, 9, becomes 255: 2 gives 56.7, rounded to
    // 57, and 4 gives 113.
    expected.push_back(diff == 0 ? 0 : static_cast<uint8_t>(std::lround(255.0 * diff / 9)));
  }
  EXPECT_EQ(BmpGreys(ReadBytes(dir_ / "d.bmp"), kWidth, kHeight), expected);
  // The PNG diff picture holds the same pixels as the BMP one checked above.
  const RunResult png = RunTool({"compare", fileA, fileB, "--diff", dir_ / "d.png"});
  EXPECT_EQ(png.exitCode, 1) << png.err;
  // The program reads both pictures back itself, so the test needs no PNG decoder of its own.
  const RunResult samePicture = RunTool({"compare", dir_ / "d.png", dir_ / "d.bmp"});
  EXPECT_EQ(samePicture.exitCode, 0) << samePicture.err << samePicture.out;

  // With a tolerance of 3 the differences 2 and 1 no longer count. What stays is 9 in Cb of pixel
  // 6 and 4 in Cr of pixel 13: two samples on two pixels.
  const RunResult j = RunTool({"compare", fileA, fileB, "--json", "--tolerance", "3"});
  EXPECT_EQ(j.exitCode, 1) << j.err;
  EXPECT_TRUE(Contains(j.out,
                       "\"samplesOver\": {\"Y\": 0, \"Cb\": 1, \"Cr\": 1}, "
                       "\"totalOver\": 2, \"pixelsOver\": 2,"))
      << j.out;
  // The first mismatch moves from pixel 2 to pixel 6, as the tolerance applies to it too.
  EXPECT_TRUE(Contains(j.out, "\"firstMismatch\": {\"line\": 1, \"column\": 1, \"a\": [")) << j.out;
  // The PSNR is the same as without a tolerance, which changes only what counts as a mismatch.
  EXPECT_TRUE(Contains(j.out, json + "}")) << j.out;
  EXPECT_TRUE(Contains(j.out, "\"diff\": null}")) << j.out;

  const RunResult same = RunTool({"compare", fileA, fileA, "--json", "--diff", dir_ / "s.bmp"});
  EXPECT_EQ(same.exitCode, 0) << same.err;
  EXPECT_TRUE(Contains(same.out, "\"match\": true")) << same.out;
  // Equal frames have no error, so the PSNR is infinite. JSON has no number for that, hence the
  // string.
  EXPECT_TRUE(Contains(same.out, "\"psnr\": {\"Y\": \"inf\", \"Cb\": \"inf\", \"Cr\": \"inf\"}"))
      << same.out;
  EXPECT_TRUE(Contains(same.out, "\"largestAt\": null,")) << same.out;
  // With a largest difference of 0 there is nothing to scale by; the picture must still be
  // written, all black.
  EXPECT_EQ(BmpGreys(ReadBytes(dir_ / "s.bmp"), kWidth, kHeight), std::vector<uint8_t>(kPixels, 0));
}

// The library reads the second frame with the first one's layout; frames in different layouts
// are repacked first, so the same pictures in planar and packed 4:2:2 match.
TEST_F(CliTest, CompareRepacksLayoutsWithoutAComparer) {
  const std::vector<uint8_t> y = {10, 20, 30, 40, 50, 60, 70, 80};
  const std::vector<uint8_t> cb = {100, 110, 120, 130}, cr = {200, 210, 220, 230};
  std::vector<uint8_t> planar = y;
  planar.insert(planar.end(), cb.begin(), cb.end());
  planar.insert(planar.end(), cr.begin(), cr.end());
  std::vector<uint8_t> packed;
  // Each group of four bytes carries two pixels that share their chroma: the first is 100, 10,
  // 200, 20.
  for (size_t pair = 0; pair < 4; ++pair) {
    packed.insert(packed.end(), {cb[pair], y[2 * pair], cr[pair], y[2 * pair + 1]});
  }
  const std::string p = WriteFrame("p", "4x2_yuv422_8bpc_BT709_Planar_YCbCr_LSB", planar);
  const std::string q = WriteFrame("q", "4x2_yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB", packed);
  const RunResult match = RunTool({"compare", p, q});
  EXPECT_EQ(match.exitCode, 0) << match.err << match.out;
  EXPECT_TRUE(Contains(match.out, "PSNR                Y inf, Cb inf, Cr inf (at 8 bits)"))
      << match.out;

  // The second group starts at byte 4 with its Cb, so byte 5 is the luma of pixel 2; it goes from
  // 30 to 25, the difference of 5 expected below.
  packed[5] = 25;  // Y of pixel 2 in the second pair
  const std::string q2 = WriteFrame("q2", "4x2_yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB", packed);
  const RunResult differ = RunTool({"compare", p, q2});
  EXPECT_EQ(differ.exitCode, 1) << differ.err;
  EXPECT_TRUE(Contains(differ.out, "Cr 0, Y 1, Cb 0 (1 in all)")) << differ.out;
  EXPECT_TRUE(Contains(differ.out, "largest difference  5\nlargest at          line 0, column 2"))
      << differ.out;
}

TEST_F(CliTest, CompareRefusesWhatItCannotCompareWithExitStatusTwo) {
  // Both files hold the same three bytes, so only the descriptors can cause the refusal.
  const std::string rgb = WriteFrame("rgb", "1x1_rgb_8bpc_Packed_RGB_LSB", {1, 2, 3});
  const std::string yuv = WriteFrame("yuv", "1x1_yuv444_8bpc_BT709_Packed_YCbCr_LSB", {1, 2, 3});
  const RunResult formats = RunTool({"compare", rgb, yuv});
  EXPECT_EQ(formats.exitCode, 2);
  EXPECT_EQ(formats.err,
            "pxkt compare: cannot compare: -7: the arguments do not fit each other; both frames "
            "must be RGB, both YCbCr, or both raw or Y-only samples; convert one first with "
            "`pxkt convert`\n");

  // The frames are equal, yet the unsupported extension must give 2 and not the 0 of a match.
  const RunResult picture = RunTool({"compare", rgb, rgb, "--diff", dir_ / "d.gif"});
  EXPECT_EQ(picture.exitCode, 2);
  EXPECT_TRUE(Contains(picture.err, "--diff writes a .png, .bmp or .ppm picture, not ")) << picture.err;

  // 4:2:2 pairs need an even pixel count, in the repack and in the comparer.
  const std::string planar =
      WriteFrame("o", "3x1_yuv422_8bpc_BT709_Planar_YCbCr_LSB", {0, 0, 0, 0, 0, 0});
  // Planar frames have to be repacked before they are compared, so here the repack fails and the
  // message names the file and the layout it was meant for.
  const RunResult repack = RunTool({"compare", planar, planar});
  EXPECT_EQ(repack.exitCode, 2);
  EXPECT_EQ(repack.err, "pxkt compare: cannot compare: " + planar +
                            ": -7: the arguments do not fit each other; it cannot be repacked as "
                            "yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB for the comparison\n");
  // This layout goes to the comparer directly, which gives the other message. Three pixels take
  // two groups of four bytes, hence the 8; the stem can be reused as the descriptor makes the file
  // name different.
  const std::string pairs =
      WriteFrame("o", "3x1_yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB", std::vector<uint8_t>(8, 0));
  const RunResult odd = RunTool({"compare", pairs, pairs});
  EXPECT_EQ(odd.exitCode, 2);
  EXPECT_EQ(odd.err,
            "pxkt compare: cannot compare: -7: the arguments do not fit each other; 4:2:2 frames "
            "need an even pixel count and 4:2:0 frames an even width and height\n");

  WriteBytes(dir_ / "kept.bmp", {'x'});
  const RunResult kept =
      RunTool({"compare", rgb, rgb, "--diff", dir_ / "kept.bmp", "--no-clobber"});
  // Matching frames do not hide the diff picture that was not written: the status is 2, not 0.
  EXPECT_EQ(kept.exitCode, 2);
  EXPECT_EQ(kept.err, "pxkt compare: " + (dir_ / "kept.bmp") +
                          " exists; --no-clobber keeps it, so nothing was written\n");
  EXPECT_EQ(ReadBytes(dir_ / "kept.bmp"), std::vector<uint8_t>{'x'});
  const RunResult replaced = RunTool({"compare", rgb, rgb, "--diff", dir_ / "kept.bmp"});
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(replaced.err, "pxkt: note: replacing the existing file " + (dir_ / "kept.bmp") + "\n");
  // A 1x1 picture is 54 header bytes plus one row of 3 bytes padded to 4.
  EXPECT_EQ(ReadBytes(dir_ / "kept.bmp").size(), 58u);
}

}  // namespace
}  // namespace pxkt_cli_test
