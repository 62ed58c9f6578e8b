// No black frames reported as success, the range a user can set and see, and outputs that
// are neither replaced silently nor lost without the system's reason.
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// Runs the built program on small frames in a scratch directory and checks its exit status, its
// two output streams and the bytes it leaves behind. Error messages are put together here from the
// scratch paths and compared in full, so a changed wording fails a test; the text below is the
// ending that four conversion errors share. Pictures are checked pixel by pixel through BmpPixel,
// raw frames against a conversion done in process. Inside a test the order of the runs counts,
// because later runs read or replace files that earlier ones wrote.
const char* const kFix =
    "has no colorimetry, and converting without one gives black pixels; give --colorimetry "
    "bt709 (or bt601, bt2020), or a BT709 token in the descriptor\n";

// The pixel at (x, y) of a bottom-up 24-bit BMP as R, G, B.
std::vector<uint8_t> BmpPixel(const std::vector<uint8_t>& file, uint32_t width, uint32_t height,
                              uint32_t x, uint32_t y) {
  // BMP rows are padded to a multiple of four bytes: width 2 gives 6 bytes of pixels in a row of
  // 8, while width 512 gives 1536 and needs no padding.
  const size_t row = (3 * width + 3) / 4 * 4;
  // The pixels start after the 14-byte file header and the 40-byte info header, and the last row
  // comes first. For (0, 0) of a 512x64 picture that is 54 + 63 * 1536 = 96822.
  const size_t at = 54 + (height - 1 - y) * row + 3 * x;
  // A short or empty file gives an empty vector, which fails the caller's comparison instead of
  // reading past the end.
  if (at + 3 > file.size()) return {};
  // The file stores B, G, R, so the bytes are taken in reverse.
  return {file[at + 2], file[at + 1], file[at]};
}

// Four conversions and one pattern must fail first, then the directory is checked for stray
// outputs, and only then does a conversion with a colorimetry succeed.
TEST_F(CliTest, ConversionsWithoutAColorimetryStopInsteadOfWritingBlack) {
  const std::string ppm = dir_ / "in.ppm";
  const std::vector<uint8_t> rgb = {200, 100, 50, 10, 20, 30, 0, 0, 0, 255, 255, 255};
  std::string header = "P6\n2 2\n255\n";
  std::vector<uint8_t> file(header.begin(), header.end());
  for (uint8_t b : rgb) file.push_back(b);
  WriteBytes(ppm, file);
  // Planar order makes this Y 80 90, Cb 100 110, Cr 120 130. The descriptor leaves out the
  // colorimetry on purpose, as that is what the last two cases need.
  const std::string capture =
      WriteFrame("cap", "2x1_yuv444_8bpc_Planar_YCbCr_LSB", {80, 90, 100, 110, 120, 130});
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  // The first two cases go from RGB to YCbCr, so the message blames the destination; the last two
  // start from YCbCr and blame the source. Each message ends in a space because kFix is appended
  // to it.
  const Case cases[] = {
      {{"convert", ppm, dir_ / "out", "--to", "yuv444_8bpc_Planar_YCbCr_LSB"},
       "pxkt convert: " + ppm + ": the destination yuv444_8bpc_Planar_YCbCr_LSB "},
      {{"convert", ppm, dir_ / "out", "--to", "yuv422_10bpc_Packed_QVARX_MSB"},
       "pxkt convert: " + ppm + ": the destination yuv422_10bpc_Packed_QVARX_MSB "},
      {{"convert", capture, dir_ / "out.bmp"},
       "pxkt convert: cannot save " + (dir_ / "out.bmp") +
           ": the source yuv444_8bpc_Planar_YCbCr_LSB "},
      {{"convert", capture, dir_ / "out", "--to", "rgb_8bpc_Packed_RGB_LSB"},
       "pxkt convert: " + capture + ": the source yuv444_8bpc_Planar_YCbCr_LSB "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const RunResult r = RunTool(c.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, c.message + kFix);
    EXPECT_EQ(r.out, "");
  }
  const RunResult pattern =
      RunTool({"pattern", "smpte-75", "--format", "8x8_yuv444_8bpc_Planar_YCbCr_LSB", dir_ / "p"});
  EXPECT_EQ(pattern.exitCode, 1);
  EXPECT_EQ(pattern.err,
            "pxkt pattern: cannot draw smpte-75 as yuv444_8bpc_Planar_YCbCr_LSB: the descriptor "
            "names no colorimetry; give --colorimetry bt709 (or bt601, bt2020), or a BT709 token "
            "in the descriptor\n");
  // Only the two inputs may be left, so none of the failed runs wrote a file. This has to come
  // before the successful conversion below, which adds one.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path().string())) {
    const std::string name = entry.path().filename().string();
    // WriteFrame puts the descriptor in brackets after the stem, hence the prefix test for the
    // capture.
    EXPECT_TRUE(name == "in.ppm" || name.rfind("cap[", 0) == 0) << name;
  }

  // With the colorimetry given, the frame is the library's conversion with it.
  const RunResult fixed = RunTool({"convert", ppm, dir_ / "out", "--to",
                                   "yuv444_8bpc_Planar_YCbCr_LSB", "--colorimetry", "BT709"});
  ASSERT_EQ(fixed.exitCode, 0) << fixed.err;
  // The same twelve bytes as in the PPM after its header, so the library and the program start
  // from equal pixels.
  Buffer source(Rgb8(2, 2), rgb);
  Buffer expected(Params(2, 2, 8, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
                         PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT709));
  ASSERT_EQ(PXKT_Convert(&source.image, &expected.image), 0);
  // The colorimetry from the option appears as a token in the output's name, although the --to
  // descriptor had none.
  EXPECT_EQ(ReadBytes(dir_ / "out[2x2_yuv444_8bpc_BT709_Planar_YCbCr_LSB].bin"), expected.bytes);
  // Equality alone would also hold if both sides were black, so the 2 * 2 * 3 = 12 reference bytes
  // must not all be zero.
  EXPECT_NE(expected.bytes, std::vector<uint8_t>(12, 0));
}

// The colour bars hold limited-range codes: previews map 235 to white and 16 to black, and a
// raw frame read back takes --range to be shown the same way.
TEST_F(CliTest, LimitedRangeFramesAreShownAndPreviewedAsLimited) {
  const std::string format = "512x64_yuv444_8bpc_BT709_Planar_YCbCr_LSB";
  const RunResult bmp = RunTool({"pattern", "bars", "--format", format, dir_ / "bars.bmp"});
  ASSERT_EQ(bmp.exitCode, 0) << bmp.err;
  EXPECT_EQ(bmp.out, "bars " + format + " (limited range) -> " + (dir_ / "bars.bmp") + "\n");
  const std::vector<uint8_t> preview = ReadBytes(dir_ / "bars.bmp");
  // Column 0 lies in the white bar and column 500 in the black one; codes 235 and 16 must arrive
  // as 255 and 0.
  EXPECT_EQ(BmpPixel(preview, 512, 64, 0, 0), (std::vector<uint8_t>{255, 255, 255}));
  EXPECT_EQ(BmpPixel(preview, 512, 64, 500, 0), (std::vector<uint8_t>{0, 0, 0}));

  ASSERT_EQ(RunTool({"pattern", "bars", "--format", format, dir_ / "bars"}).exitCode, 0);
  const std::string raw = dir_ / ("bars[" + format + "].bin");
  const RunResult full = RunTool({"convert", raw, dir_ / "full.bmp"});
  ASSERT_EQ(full.exitCode, 0) << full.err;
  // A raw file name says nothing about the range, so without --range the codes count as full range
  // and 235 stays a light grey.
  EXPECT_EQ(BmpPixel(ReadBytes(dir_ / "full.bmp"), 512, 64, 0, 0),
            (std::vector<uint8_t>{235, 235, 235}));
  const RunResult limited = RunTool({"convert", raw, dir_ / "tv.bmp", "--range", "tv"});
  ASSERT_EQ(limited.exitCode, 0) << limited.err;
  // Given the range, the picture from the raw frame must equal the pattern's own preview in every
  // byte, header included.
  EXPECT_EQ(ReadBytes(dir_ / "tv.bmp"), preview);

  const RunResult info = RunTool({"info", raw, "--range", "limited"});
  EXPECT_TRUE(Contains(info.out, "alignment LSB, limited range\n")) << info.out;
  const RunResult pixel = RunTool({"pixel", raw, "0", "0", "--range", "limited"});
  // The range adds a note but does not rescale: the stored code 235 is printed as it is.
  EXPECT_EQ(pixel.out, "Y 235  Cb 128  Cr 128  (limited range)\n");
  // Without --range the same codes are reported, but labelled as full range.
  const RunResult json = RunTool({"pixel", raw, "0", "0", "--json"});
  EXPECT_EQ(json.out,
            "{\"line\": 0, \"column\": 0, \"bitsPerComponent\": 8, \"range\": \"full\", "
            "\"components\": {\"Y\": 235, \"Cb\": 128, \"Cr\": 128}}\n");
  // The output is again a raw file, so the range would be lost without a hint; the message has to
  // tell the user which option restores it.
  const RunResult converted = RunTool({"convert", raw, dir_ / "again", "--range", "limited", "--to",
                                       "yuv422_8bpc_Planar_YCbCr_LSB"});
  EXPECT_TRUE(Contains(converted.out,
                       "; limited range, which a raw file name cannot carry: read "
                       "it with --range limited)\n"))
      << converted.out;
}

// A picture written by convert is read back by info, pixel and compare, then damaged in one place
// at a time to reach the reader's refusals.
TEST_F(CliTest, InfoReadsTheBmpPicturesTheToolWritesAndGivesJson) {
  const std::string frame = WriteFrame("f", "2x1_rgb_8bpc_Packed_RGB_LSB", {255, 0, 0, 0, 0, 255});
  ASSERT_EQ(RunTool({"convert", frame, dir_ / "f.bmp"}).exitCode, 0);
  const RunResult info = RunTool({"info", dir_ / "f.bmp", "--json"});
  ASSERT_EQ(info.exitCode, 0) << info.err;
  // The size is that of the pixels, 2 * 1 * 3 = 6 bytes, not of the BMP file with its header and
  // padding. The expected text stops at the checksum object, so its values are not pinned here.
  EXPECT_TRUE(
      Contains(info.out, "[\n {\"path\": \"" + (dir_ / "f.bmp") +
                             "\", \"width\": 2, \"height\": 1, \"bitsPerComponent\": 8, "
                             "\"colorFormat\": \"RGB\", \"sampling\": \"4:4:4\", \"colorimetry\": "
                             "null, \"packing\": \"Packed\", \"order\": \"RGB\", \"alignment\": "
                             "\"LSB\", \"range\": \"full\", \"descriptor\": "
                             "\"2x1_rgb_8bpc_Packed_RGB_LSB\", \"size\": 6, \"requiredSize\": 6, "
                             "\"sizeMatches\": true, \"crc16\": {"))
      << info.out;
  // The arguments are line, then column, so this is the second pixel, the blue one.
  EXPECT_EQ(RunTool({"pixel", dir_ / "f.bmp", "0", "1"}).out, "R 0  G 0  B 255\n");
  const RunResult same = RunTool({"compare", frame, dir_ / "f.bmp"});
  EXPECT_EQ(same.exitCode, 0) << same.err << same.out;

  // Pictures the reader does not take say why.
  std::vector<uint8_t> header = ReadBytes(dir_ / "f.bmp");
  // One change to a valid picture: the byte at offset at becomes value, and a length other than 0
  // then cuts the file.
  struct Bad {
    size_t at;
    uint8_t value;
    size_t length;
    const char* why;
  };
  // In the BMP header, offset 28 holds the bits per pixel, 30 the compression and 18 the low byte
  // of the width. The last entry leaves the 'B' as it was and only shortens the file from 54 + 8 =
  // 62 bytes to 60.
  const Bad bad[] = {
      {28, 8, 0, "only uncompressed 24- and 32-bit pictures are read"},
      {30, 1, 0, "only uncompressed 24- and 32-bit pictures are read"},
      {18, 0, 0, "width 0, height 1"},
      {0, 'B', 60, "the file ends before its last row"},
  };
  for (const Bad& b : bad) {
    std::vector<uint8_t> bytes = header;
    bytes[b.at] = b.value;
    if (b.length != 0) bytes.resize(b.length);
    WriteBytes(dir_ / "bad.bmp", bytes);
    const RunResult r = RunTool({"info", dir_ / "bad.bmp"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "pxkt info: " + (dir_ / "bad.bmp") + ": not a BMP picture the tool reads (" +
                         b.why + ")\n");
  }

  // Four RGB pixels need 12 bytes and the file has 3. The JSON is still printed with the mismatch
  // in it, while the error goes to the other stream.
  const std::string wrong = WriteFrame("w", "4x1_rgb_8bpc_Packed_RGB_LSB", {1, 2, 3});
  const RunResult size = RunTool({"info", wrong, "--json"});
  EXPECT_EQ(size.exitCode, 1);
  EXPECT_TRUE(Contains(size.out, "\"size\": 3, \"requiredSize\": 12, \"sizeMatches\": false"))
      << size.out;
  EXPECT_EQ(size.err, "pxkt info: " + wrong +
                          ": 3 bytes, but the format needs 12; check the descriptor in its name\n");
  // A file that cannot be opened still gets an entry in the array, so the JSON stays well formed
  // for a script that reads it.
  const RunResult missing = RunTool({"info", dir_ / "none.bin", "--json"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_EQ(missing.out, "[\n {\"path\": \"" + (dir_ / "none.bin") +
                             "\", \"error\": \"cannot open " + (dir_ / "none.bin") +
                             ": No such file or directory\"}]\n");
}

// One output path is created, replaced and then kept, each step relying on the file the step
// before it left.
TEST_F(CliTest, OutputsAreKeptWithNoClobberNotedWhenReplacedAndFailuresGiveTheReason) {
  const std::string frame = WriteFrame("f", "1x1_rgb_8bpc_Packed_RGB_LSB", {1, 2, 3});
  const std::string out = dir_ / "o.ppm";
  ASSERT_EQ(RunTool({"convert", frame, out}).err, "");
  const std::vector<uint8_t> first = ReadBytes(out);

  const RunResult replaced = RunTool({"convert", frame, out});
  EXPECT_EQ(replaced.exitCode, 0);
  EXPECT_EQ(replaced.err, "pxkt: note: replacing the existing file " + out + "\n");
  // A single byte that no conversion to PPM would produce, so a kept file can be told from a
  // rewritten one.
  WriteBytes(out, {'k'});
  const RunResult kept = RunTool({"convert", frame, out, "--no-clobber"});
  EXPECT_EQ(kept.exitCode, 1);
  EXPECT_EQ(kept.err,
            "pxkt convert: " + out + " exists; --no-clobber keeps it, so nothing was written\n");
  EXPECT_EQ(ReadBytes(out), std::vector<uint8_t>{'k'});
  const RunResult pattern = RunTool(
      {"pattern", "levels", "--format", "4x4_rgb_8bpc_Packed_RGB_LSB", out, "--no-clobber"});
  EXPECT_EQ(pattern.exitCode, 1);
  EXPECT_EQ(ReadBytes(out), std::vector<uint8_t>{'k'});

  // On POSIX systems opening a directory for reading may succeed and only the read fail; the
  // message must name that reason too.
  const RunResult keyDir = RunTool({"info", frame, "--key-file", dir_.path().string()});
  EXPECT_EQ(keyDir.exitCode, 1);
  EXPECT_EQ(keyDir.err, "pxkt info: cannot open key file " + dir_.path().string() + ": Is a directory\n");

  // Missing parent directories are not created for the user; the save fails with the system's
  // reason.
  const std::string nowhere = dir_ / "no/such/dir/o.bmp";
  const RunResult lost = RunTool({"convert", frame, nowhere});
  EXPECT_EQ(lost.exitCode, 1);
  EXPECT_EQ(lost.err, "pxkt convert: cannot save " + nowhere + ": No such file or directory\n");
  // The name carries a valid descriptor, so the run gets past parsing it and fails on the
  // directory itself.
  const std::string folder = dir_ / "d[1x1_rgb_8bpc_Packed_RGB_LSB].bin";
  std::filesystem::create_directory(folder);
  const RunResult directory = RunTool({"info", folder});
  EXPECT_EQ(directory.exitCode, 1);
  EXPECT_EQ(directory.err, "pxkt info: cannot open " + folder + ": Is a directory\n");
  const RunResult stream = RunTool({"extract-payload", frame, dir_ / "no/such/dir/p"});
  EXPECT_EQ(stream.exitCode, 1);
  EXPECT_EQ(stream.err, "pxkt extract-payload: cannot create " + (dir_ / "no/such/dir/p") +
                            ": No such file or directory\n");
}

}  // namespace
}  // namespace pxkt_cli_test
