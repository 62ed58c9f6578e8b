// info, convert, pattern, compare and pixel on frame files in a scratch directory.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// Works bit by bit on the reflected Castagnoli polynomial, starting from all ones and inverting at
// the end. It is computed here in the test, so the CRC-32C text expected from `info` does not
// depend on the library under test.
uint32_t Crc32c(const std::vector<uint8_t>& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t b : bytes) {
    crc ^= b;
    // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise, so the polynomial
    // is folded in without a branch. The bit has to be read from the value before the shift, as it
    // is here.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0x82F63B78u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Eight upper-case digits with leading zeros, because the result is matched as text against the
// report. The ten characters and the terminator fit in the 16-byte buffer.
std::string Hex32(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", value);
  return text;
}

// Asks the library for the name that belongs to a base path and a format. The tests open the
// tool's raw output under this name, so a wrong descriptor in a written name shows up as a file
// that does not hold the expected bytes.
std::string NameFor(const std::string& base, const PXKT_ImageParameters& params) {
  return PXKT_GenerateFileName(base.c_str(), &params);
}

// info

TEST_F(CliTest, InfoShowsParametersSizeAndBothChecksums) {
  const std::vector<uint8_t> bytes = {0x12, 0x34, 0x56};
  const std::string raw = WriteFrame("one", "1x1_rgb_8bpc_Packed_RGB_LSB", bytes);
  // A 10-bit PPM: the parameters come from its header, the samples are big-endian in the file.
  const std::string ppm = dir_ / "two.ppm";
  // The header reads P6, 2 1, 1023. The maximum of 1023 is what makes the frame 10 bits deep, and
  // the six samples 1023, 0, 1, 2, 3, 4 take two bytes each, 12 in all.
  WriteBytes(ppm, {'P',  '6',  '\n', '2', ' ', '1', '\n', '1', '0', '2', '3', '\n',
                   0x03, 0xFF, 0,    0,   0,   1,   0,    2,   0,   3,   0,   4});
  const std::string shortFrame =
      WriteFrame("short", "1920x1080_rgb_8bpc_Packed_RGB_LSB", std::vector<uint8_t>(1000, 7));

  // The missing file sits in the middle so that the run shows both things: the files after it are
  // still reported, and the exit status is 1 all the same.
  const RunResult r = RunTool({"info", raw, ppm, dir_ / "missing.bin", shortFrame});
  EXPECT_EQ(r.exitCode, 1);
  // The whole error text is compared, so the order of the messages has to follow the order of the
  // arguments. The short frame needs 1920 * 1080 * 3 = 6220800 bytes and has 1000.
  EXPECT_EQ(r.err, "pxkt info: cannot open " + (dir_ / "missing.bin") +
                       ": No such file or directory\npxkt info: " + shortFrame +
                       ": 1000 bytes, but the format needs 6220800; check the descriptor in its "
                       "name\n");
  // This text covers the first file completely and the second up to its size line. The blank line
  // between them belongs to the format of the report.
  const std::string expected =
      raw + "\n" +
      "  format      1 x 1, RGB 4:4:4, 8 bits, Packed, order \"RGB\", alignment LSB, full range\n"
      "  descriptor  1x1_rgb_8bpc_Packed_RGB_LSB\n"
      "  size        3 bytes, as required\n"
      "  CRC-16      CRC (RGB)  : 0x6C00, 0x3803, 0x7405\n"
      "  CRC-32C     " +
      Hex32(Crc32c(bytes)) + "\n" + "  ffmpeg      ffmpeg -f rawvideo -pix_fmt rgb24 -s 1x1 -i '" +
      raw + "'\n\n" + ppm + "\n" +
      "  format      2 x 1, RGB 4:4:4, 10 bits, Packed, order \"RGB\", alignment LSB, full range\n"
      "  descriptor  2x1_rgb_10bpc_Packed_RGB_LSB\n"
      "  size        12 bytes, as required\n";
  // Only the start of the output is compared exactly; what follows is searched for single lines
  // below.
  EXPECT_EQ(r.out.substr(0, expected.size()), expected);
  // The checksum is taken over the samples as loaded, low byte first: 0x03FF stands in the file as
  // 03 FF and is counted here as FF 03. A sum over the file's own byte order would not match.
  EXPECT_TRUE(
      Contains(r.out, "  CRC-32C     " + Hex32(Crc32c({0xFF, 0x03, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0}))))
      << r.out;
  EXPECT_TRUE(Contains(r.out, shortFrame + "\n  format      1920 x 1080")) << r.out;
  // A frame that is too short still gets its format and size lines, while the CRC-16 line gives
  // the library's error code in place of values.
  EXPECT_TRUE(Contains(r.out,
                       "  size        1000 bytes, but the format needs 6220800\n"
                       "  CRC-16      not computed: -7: the arguments do not fit"))
      << r.out;
}

TEST_F(CliTest, FilesTheLoaderRefusesGetTheCodeAndWhatToDo) {
  // `message` is a fragment that must occur in the error text; the command and file name in front
  // of it are checked separately for each case.
  struct Case {
    std::string name;
    std::vector<uint8_t> content;
    const char* message;
  };
  // Each case fails at a different point: a raw name without a descriptor, a valid descriptor on
  // an empty file, a P5 picture where P6 or P3 is read, and a file that has the BM mark but ends
  // after four bytes.
  const Case cases[] = {
      {"plain.bin",
       {1, 2, 3},
       "-7: the arguments do not fit each other; a raw frame's name "
       "needs a descriptor such as frame[1920x1080_rgb_8bpc_Packed_RGB_LSB]"},
      {"empty[1x1_rgb_8bpc_Packed_RGB_LSB].bin",
       {},
       "-2: a required buffer or name is missing, or the file is empty\n"},
      {"grey.ppm",
       {'P', '5', '\n', '1', ' ', '1', '\n', '2', '5', '5', '\n', 0},
       "-1: the frame already has a buffer, a pixel lies beyond the buffer, or a file cannot "
       "be created, written or read; it is not a P6 or P3 PPM file the library reads"},
      {"picture.bmp", {'B', 'M', 0, 0}, "not a BMP picture the tool reads (no BMP header)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / c.name, c.content);
    // Running inside the scratch directory lets the file be named without a path, so the message
    // can be expected to begin with the bare name.
    const RunResult r = RunTool({"info", c.name}, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    // `rfind` with position 0 can match only at the start, so this is a test for a prefix.
    EXPECT_EQ(r.err.rfind("pxkt info: " + c.name + ": ", 0), 0u) << r.err;
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    // The first line break must also be the last character, which limits the message to one line.
    // Empty text would pass here, since both sides become `npos`, but the prefix check above has
    // then already failed.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
  }
}

// convert

TEST_F(CliTest, ConvertToBmpWritesTheExactFileAStandardReaderOpens) {
  // One red and one blue pixel: swapped channels or swapped pixels would both change the bytes
  // expected below.
  const std::string in = WriteFrame("two", "2x1_rgb_8bpc_Packed_RGB_LSB", {255, 0, 0, 0, 0, 255});
  const RunResult r = RunTool({"convert", in, dir_ / "two.bmp"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, in + " -> " + (dir_ / "two.bmp") +
                       " (no --to: written as an RGB picture by the library)\n");
  const std::vector<uint8_t> bmp = ReadBytes(dir_ / "two.bmp");
  // 54 bytes of headers and one row. The row has 2 * 3 = 6 bytes of pixels and is padded to 8, as
  // BMP rows end on a multiple of four. The size is asserted first because the lines below index
  // into the vector.
  ASSERT_EQ(bmp.size(), 62u);
  EXPECT_EQ(bmp[0], 'B');
  // The header fields are little-endian and the values here are below 256, so the low byte is
  // enough: file size at 2, width at 18, height at 22 and bits per pixel at 28.
  EXPECT_EQ(bmp[2], 62);
  EXPECT_EQ(bmp[18], 2);
  EXPECT_EQ(bmp[22], 1);
  EXPECT_EQ(bmp[28], 24);
  // BMP stores blue first, so red 255, 0, 0 becomes 0, 0, 255 and blue becomes 255, 0, 0. The last
  // two zeros are the row padding.
  EXPECT_EQ(std::vector<uint8_t>(bmp.begin() + 54, bmp.end()),
            (std::vector<uint8_t>{0, 0, 255, 255, 0, 0, 0, 0}));

  // The outside reader comes last, so that the byte checks above have already run when the skip
  // ends the test on a machine without netpbm.
  const std::string reader = FindOnPath("bmptopnm");
  if (reader.empty()) GTEST_SKIP() << "bmptopnm (netpbm) is not installed";
  const RunResult pnm = RunProgram(reader, {dir_ / "two.bmp"});
  ASSERT_EQ(pnm.exitCode, 0) << pnm.err;
  // The length 17 is given explicitly because the pixels contain zero bytes, at which a plain C
  // string would end: 11 bytes of header and 6 of samples.
  EXPECT_EQ(pnm.out, std::string("P6\n2 1\n255\n\xFF\0\0\0\0\xFF", 17));
}

// The source format is given twice, as parameters for the library and as a descriptor for the file
// name. The two must describe the same format, or the tool and the reference conversion would read
// the same bytes differently.
struct Conversion {
  PXKT_ImageParameters from;
  const char* fromDescriptor;
  const char* to;  // as given to --to, without geometry
  PXKT_ImageParameters expected;
};

// Each pair's output must be the library's own conversion of the same bytes into the
// destination the descriptor names, with the geometry and the YCbCr colorimetry taken from
// the input where the descriptor leaves them out.
TEST_F(CliTest, ConvertToADescriptorGivesTheLibrarysConversion) {
  // These must agree with the 8x4 written in the descriptors below.
  const uint32_t w = 8, h = 4;
  // The second case passes a descriptor in brackets and with its geometry; the others leave the
  // geometry to the input. The last case names no colorimetry, and BT2020 is expected because the
  // source has it.
  const Conversion cases[] = {
      {Rgb8(w, h), "8x4_rgb_8bpc_Packed_RGB_LSB", "rgb_8bpc_Packed_BGR_LSB",
       Params(w, h, 8, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::BGR,
              Alignment::LSB)},
      {Rgb8(w, h), "8x4_rgb_8bpc_Packed_RGB_LSB", "[8x4_rgb_10bpc_Packed_RGB_LSB]",
       Params(w, h, 10, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB,
              Alignment::LSB)},
      {Rgb8(w, h), "8x4_rgb_8bpc_Packed_RGB_LSB", "yuv444_8bpc_BT601_Planar_YCbCr_LSB",
       Params(w, h, 8, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
              PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT601)},
      {Params(w, h, 8, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
              PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT709),
       "8x4_yuv444_8bpc_BT709_Planar_YCbCr_LSB", "rgb_8bpc_Packed_RGB_LSB", Rgb8(w, h)},
      {Params(w, h, 10, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
              PixelOrder::QVARX, Alignment::MSB, Colorimetry::BT709),
       "8x4_yuv422_10bpc_BT709_Packed_QVARX_MSB", "rgb_8bpc_Packed_RGB_LSB", Rgb8(w, h)},
      {Params(w, h, 10, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
              PixelOrder::QVARX, Alignment::MSB, Colorimetry::BT2020),
       "8x4_yuv422_10bpc_BT2020_Packed_QVARX_MSB", "yuv422_10bpc_Packed_CbY0CrY1_LSB",
       Params(w, h, 10, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
              PixelOrder::CbY0CrY1, Alignment::LSB, Colorimetry::BT2020)},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(std::string(c.fromDescriptor) + " to " + c.to);
    // The reference below is made with the same conversion, so a pair the library does not
    // register could not test the tool at all.
    ASSERT_TRUE(ConversionRegistered(c.from, c.expected));
    const size_t size = static_cast<size_t>(PXKT_GetRequiredBufferSize(&c.from));
    Buffer source(c.from, Noise(size, 7));
    Buffer reference(c.expected);
    // The reference is made in this process from the same bytes that are then written to the
    // tool's input file.
    ASSERT_EQ(PXKT_Convert(&source.image, &reference.image), 0);

    const std::string in = WriteFrame("in", c.fromDescriptor, source.bytes);
    const RunResult r = RunTool({"convert", in, dir_ / "out.bin", "--to", c.to});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The tool is given out.bin, but a raw frame is written under a name that carries its
    // descriptor, so the file is looked for under the library's name.
    const std::string written = NameFor(dir_ / "out", c.expected);
    EXPECT_TRUE(Contains(r.out, in + " -> " + written + " (")) << r.out;
    // The elapsed time differs from run to run, so only the text around it is checked.
    EXPECT_TRUE(Contains(r.out, " ms)\n")) << r.out;
    EXPECT_EQ(ReadBytes(written), reference.bytes);
    // Two of the cases produce the same 8x4 RGB format and hence the same file name. Without the
    // removal, the output of the earlier one could stand in for a file the later one failed to
    // write.
    std::filesystem::remove(written);
  }
}

TEST_F(CliTest, ConvertWith3TapUsesTheFilterAndRefusesOtherPairs) {
  const PXKT_ImageParameters full =
      Params(8, 8, 8, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar, PixelOrder::YCbCr,
             Alignment::LSB, Colorimetry::BT709);
  // Everything but the sampling is copied, the colorimetry included, which the --to descriptor
  // below leaves out.
  PXKT_ImageParameters half = full;
  half.sampling = Sampling::Sampling420;
  Buffer source(full, Noise(8 * 8 * 3, 3));
  // One destination for the filter and one for the plain conversion, so that the tool's output can
  // be told apart from both.
  Buffer filtered(half), decimated(half);
  ASSERT_EQ(PXKT_Convert_3Tap(&source.image, &filtered.image), 0);
  const std::string in = WriteFrame("full", "8x8_yuv444_8bpc_BT709_Planar_YCbCr_LSB", source.bytes);

  const RunResult r =
      RunTool({"convert", in, dir_ / "half", "--to", "yuv420_8bpc_Planar_YCbCr_LSB", "--3tap"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<uint8_t> out = ReadBytes(NameFor(dir_ / "half", half));
  EXPECT_EQ(out, filtered.bytes);
  // Equality with the filtered frame would mean little if the plain conversion gave the same
  // bytes. The comparison is made only where the library has a plain conversion for the pair.
  if (PXKT_Convert(&source.image, &decimated.image) == 0) {
    EXPECT_NE(out, decimated.bytes);
  }

  // An RGB pair has no 3-tap filter. The tool must refuse it and not fall back to the plain
  // conversion, which exists for RGB to BGR.
  const std::string rgb = WriteFrame("rgb", "8x8_rgb_8bpc_Packed_RGB_LSB", Noise(8 * 8 * 3, 4));
  const RunResult refused =
      RunTool({"convert", rgb, dir_ / "x", "--to", "rgb_8bpc_Packed_BGR_LSB", "--3tap"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_TRUE(Contains(refused.err,
                       "-4: nothing is registered for this format pair; --3tap "
                       "converts planar YCbCr 4:4:4 to planar YCbCr 4:2:2 or 4:2:0"))
      << refused.err;
}

TEST_F(CliTest, ConversionFailuresSayWhatToDoAndWriteNothing) {
  const std::string in = WriteFrame("in", "4x2_rgb_8bpc_Packed_RGB_LSB", Noise(24, 1));
  const PXKT_ImageParameters nonsense = Params(4, 2, 8, ColorFormat::RGB, Sampling::Sampling444,
                                               Packing::DP4Lane, PixelOrder::YCbCr, Alignment::MSB);
  // Guards the premise of the first case: should the library ever register this pair, the test
  // stops here and not with a puzzling message further down.
  ASSERT_FALSE(ConversionRegistered(Rgb8(4, 2), nonsense));
  struct Case {
    const char* to;
    const char* message;
  };
  // The first target has a readable descriptor but no conversion leads to it. The second could be
  // converted but for its geometry, 4x2 against 2x2.
  const std::vector<Case> cases = {
      {"rgb_8bpc_DP4Lane_YCbCr_MSB",
       "in[4x2_rgb_8bpc_Packed_RGB_LSB].bin: -4: nothing is registered for this format "
       "pair; `pxkt formats --from rgb_8bpc_Packed_RGB_LSB` lists what is\n"},
      {"2x2_rgb_8bpc_Packed_BGR_LSB",
       "the geometries differ (4x2 and 2x2): conversions do not scale\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    // The output is given as a bare name in the scratch directory, where the search below would
    // find it under whatever descriptor or extension was added.
    const RunResult r = RunTool({"convert", in, "out", "--to", c.to}, In(dir_.path()));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(Contains(r.err, c.message)) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  // The written name would carry a descriptor, so the whole directory is searched for names
  // beginning with "out" instead of testing one exact path.
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    EXPECT_NE(entry.path().filename().string().rfind("out", 0), 0u) << entry.path();
  }
}

TEST_F(CliTest, ARawOutputNameGetsTheFramesDescriptorInPlaceOfAnOldOne) {
  // Six bytes are exactly one 2x1 frame of 8-bit RGB. Without --to the format stays as it is and
  // the output must be a plain copy.
  const std::vector<uint8_t> bytes = Noise(6, 9);
  const std::string in = WriteFrame("in", "2x1_rgb_8bpc_Packed_RGB_LSB", bytes);
  // The old descriptor claims 9x9 raw data. Left in the name, it would make the copy read back in
  // the wrong format, so it has to be replaced and not merely followed by the new one.
  const RunResult r = RunTool({"convert", in, dir_ / "copy[9x9_raw_8bpc_PlainRaw_MSB].bin"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir_ / "copy[2x1_rgb_8bpc_Packed_RGB_LSB].bin"), bytes);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "copy[9x9_raw_8bpc_PlainRaw_MSB].bin"));
}

TEST_F(CliTest, ABatchConvertsEveryFileItCanIntoTheDirectory) {
  const std::string a = WriteFrame("a", "2x1_rgb_8bpc_Packed_RGB_LSB", Noise(6, 1));
  const std::string b = WriteFrame("b", "2x2_rgb_8bpc_Packed_RGB_LSB", Noise(12, 2));
  // This file has no descriptor in its name and cannot be loaded. It is passed between two good
  // ones, so the second good one shows that the batch goes on after a failure.
  WriteBytes(dir_ / "broken.bin", {1, 2, 3});
  // The test does not create this directory; the tool has to.
  const std::string out = dir_ / "pictures";

  const RunResult r = RunTool({"convert", a, dir_ / "broken.bin", b, out, "--type", "bmp"});
  EXPECT_EQ(r.exitCode, 1);
  // A row of two pixels takes 6 bytes padded to 8, so the one-row picture has 8 bytes after the 54
  // of headers and the two-row picture 16. The output names drop the descriptor of the inputs.
  EXPECT_EQ(ReadBytes(out + "/a.bmp").size(), 54u + 8u);
  EXPECT_EQ(ReadBytes(out + "/b.bmp").size(), 54u + 16u);
  EXPECT_FALSE(std::filesystem::exists(out + "/broken.bmp"));
  EXPECT_TRUE(Contains(r.out, a + " -> " + out + "/a.bmp")) << r.out;
  EXPECT_TRUE(Contains(r.out, "2 of 3 converted into " + out + "\n")) << r.out;
  EXPECT_TRUE(Contains(r.err, "pxkt convert: " + (dir_ / "broken.bin") + ": -7")) << r.err;
  // Escape sequences start with these two characters; they must stay out of output that is
  // captured to a file or pipe.
  EXPECT_FALSE(Contains(r.err, "\033[")) << "no progress bar off a terminal";

  // Both inputs reduce to the name "a" in the output directory. a.ppm is not created by this test,
  // so the clash has to be found from the names before the inputs are opened; it ends with status
  // 2, not the 1 of a failed conversion.
  const RunResult clash = RunTool({"convert", a, dir_ / "a.ppm", out});
  EXPECT_EQ(clash.exitCode, 2);
  EXPECT_TRUE(Contains(clash.err, "two inputs would both be written to " + out + "/a"))
      << clash.err;
}

TEST_F(CliTest, ABatchOnATerminalShowsAProgressBar) {
  const std::string a = WriteFrame("a", "2x1_rgb_8bpc_Packed_RGB_LSB", Noise(6, 1));
  const std::string b = WriteFrame("b", "2x1_rgb_8bpc_Packed_RGB_LSB", Noise(6, 2));
  RunOptions options;
  // Makes the tool believe it writes to a terminal, the condition for the bar that the batch test
  // above expects to be absent.
  options.terminal = true;
  const RunResult r = RunTool({"convert", a, b, dir_ / "out"}, options);
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // The bar is 30 characters wide, so one file of two fills 15 of them.
  EXPECT_TRUE(Contains(r.out, "[" + std::string(15, '#') + std::string(15, '-') + "] 1/2 "))
      << r.out;
  EXPECT_TRUE(Contains(r.out, "[" + std::string(30, '#') + "] 2/2")) << r.out;
  // Carriage return and erase-to-end-of-line: the bar is wiped before ordinary text is printed on
  // its line.
  EXPECT_TRUE(Contains(r.out, "\r\033[K")) << r.out;
  EXPECT_TRUE(Contains(r.out, "2 of 2 converted")) << r.out;
}

// pattern

TEST_F(CliTest, PatternsAreTheLibrarysPatternsInTheNamedFormat) {
  // `pattern` is the word given to the tool and `number` the same pattern for the library;
  // `format` and `params` likewise describe one format in two forms.
  struct Case {
    const char* pattern;
    uint32_t number;
    const char* format;
    bool threeTap;
    PXKT_ImageParameters params;
  };
  const Case cases[] = {
      {"ramps", Pattern::Ramps, "300x70_rgb_10bpc_Packed_RGB_LSB", false,
       Params(300, 70, 10, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
              PixelOrder::RGB, Alignment::LSB)},
      {"bars", Pattern::ColourBars, "130x66_yuv420_8bpc_BT601_Planar_YCbCr_LSB", true,
       Params(130, 66, 8, ColorFormat::YCbCr, Sampling::Sampling420, Packing::Planar,
              PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT601)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Buffer expected(c.params);
    // The reference comes from the same library function the option selects, so the second case
    // also shows that --3tap reaches the library.
    ASSERT_EQ(c.threeTap ? PXKT_GeneratePattern_3Tap(&expected.image, c.number)
                         : PXKT_GeneratePattern(&expected.image, c.number),
              0);
    std::vector<std::string> args = {"pattern", c.pattern, "--format", c.format, dir_ / "p"};
    if (c.threeTap) args.push_back("--3tap");
    const RunResult r = RunTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string written = NameFor(dir_ / "p", c.params);
    const bool ycbcr = c.params.colorFormat == ColorFormat::YCbCr;
    // The output is compared in full. A YCbCr pattern adds the range to the first line and a note,
    // because the descriptor in a raw file name has no place for the range; an RGB pattern must
    // print neither.
    EXPECT_EQ(r.out, std::string(c.pattern) + " " + c.format + (ycbcr ? " (limited range)" : "") +
                         " -> " + written + "\n" +
                         (ycbcr ? "note: limited range, which a raw file name cannot carry: read "
                                  "it with --range limited\n"
                                : ""));
    EXPECT_EQ(ReadBytes(written), expected.bytes);
  }
}

TEST_F(CliTest, PatternsDefaultTo1920x1080AndExplainWhatTheyDraw) {
  const RunResult r =
      RunTool({"pattern", "ramps", "--format", "rgb_8bpc_Packed_RGB_LSB", dir_ / "full"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // 1920 * 1080 * 3 bytes; the descriptor on the command line has no geometry, so the size comes
  // from the default.
  EXPECT_EQ(ReadBytes(dir_ / "full[1920x1080_rgb_8bpc_Packed_RGB_LSB].bin").size(), 6220800u);

  // YCbCr formats get the ramps through a conversion (chains_test); a depth they have no
  // ramp for is refused.
  const RunResult ramps =
      RunTool({"pattern", "ramps", "--format", "8x8_rgb_14bpc_Packed_RGB_LSB", "x"},
              In(dir_.path()));
  EXPECT_EQ(ramps.exitCode, 1);
  EXPECT_TRUE(Contains(ramps.err,
                       "-7: the arguments do not fit each other; ramps draw RGB "
                       "frames of 6, 8, 10, 12 or 16 bits"))
      << ramps.err;
  // The depth of 8 bits is one that bars support, so it is the BT2020 colorimetry that causes the
  // refusal.
  const RunResult bars =
      RunTool({"pattern", "bars", "--format", "8x8_yuv444_8bpc_BT2020_Planar_YCbCr_LSB", "x"},
              In(dir_.path()));
  EXPECT_EQ(bars.exitCode, 1);
  EXPECT_TRUE(Contains(bars.err,
                       "bars draw YCbCr frames of 8, 10, 12 or 16 bits with BT601 or "
                       "BT709"))
      << bars.err;
}

// compare

TEST_F(CliTest, CompareCountsWhatIsOverTheToleranceAndSetsTheExitStatus) {
  // Four pixels of three samples. Byte 4 is the second sample of pixel 1, which makes the change
  // below a difference of 3 in one G sample.
  const std::vector<uint8_t> reference = {10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
  std::vector<uint8_t> capture = reference;
  capture[4] += 3;  // the G sample of pixel 1
  const std::string a = WriteFrame("a", "2x2_rgb_8bpc_Packed_RGB_LSB", reference);
  const std::string b = WriteFrame("b", "2x2_rgb_8bpc_Packed_RGB_LSB", capture);
  struct Case {
    std::vector<std::string> tolerance;
    int exitCode;
    const char* counts;
  };
  // A sample counts when its difference is greater than the tolerance, not when it equals it: 3 is
  // over 0 and over 2, but not over 3. The cases also cover both ways of writing the option, as
  // two words and with an equals sign.
  const Case cases[] = {
      {{}, 1, "samples over it     R 0, G 1, B 0 (1 in all)\npixels over it      1\n"},
      {{"--tolerance", "2"}, 1, "R 0, G 1, B 0 (1 in all)"},
      {{"--tolerance=3"}, 0, "R 0, G 0, B 0 (0 in all)\npixels over it      0\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"compare", a, b};
    args.insert(args.end(), c.tolerance.begin(), c.tolerance.end());
    const RunResult r = RunTool(args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_TRUE(Contains(r.out, c.counts)) << r.out;
    // The largest difference is reported as measured, whatever the tolerance, even when the frames
    // match.
    EXPECT_TRUE(Contains(r.out, "largest difference  3\n")) << r.out;
  }
  const RunResult same = RunTool({"compare", a, a});
  EXPECT_EQ(same.exitCode, 0);
  EXPECT_TRUE(Contains(same.out, "the frames match within the tolerance")) << same.out;

  // YCbCr channels carry their own names.
  const std::vector<uint8_t> ycbcr = {16, 128, 128};
  // Only Y differs, 16 against 20. It is printed in the middle, where RGB frames have G, with Cr
  // in the place of R and Cb in that of B.
  const std::string y1 = WriteFrame("y1", "1x1_yuv444_8bpc_BT709_Packed_YCbCr_LSB", ycbcr);
  const std::string y2 = WriteFrame("y2", "1x1_yuv444_8bpc_BT709_Packed_YCbCr_LSB", {20, 128, 128});
  const RunResult named = RunTool({"compare", y1, y2});
  EXPECT_EQ(named.exitCode, 1);
  EXPECT_TRUE(Contains(named.out, "Cr 0, Y 1, Cb 0 (1 in all)")) << named.out;
}

TEST_F(CliTest, FramesThatCannotBeComparedAreTrouble) {
  const std::string a = WriteFrame("a", "2x2_rgb_8bpc_Packed_RGB_LSB", Noise(12, 1));
  const std::string b = WriteFrame("b", "2x1_rgb_8bpc_Packed_RGB_LSB", Noise(6, 1));
  const std::string c = WriteFrame("c", "2x2_rgb_8bpc_Packed_RGBA_LSB", Noise(16, 1));
  const RunResult geometry = RunTool({"compare", a, b});
  // Status 2 sets frames that cannot be compared apart from frames that differ, which give 1.
  EXPECT_EQ(geometry.exitCode, 2);
  EXPECT_EQ(geometry.err,
            "pxkt compare: cannot compare: -7: the arguments do not fit each "
            "other; the frames need the same geometry, sampling and packing\n");
  // The frame is compared with itself, so geometry and content agree and the layout is the one
  // thing left to refuse.
  const RunResult layout = RunTool({"compare", c, c});
  EXPECT_EQ(layout.exitCode, 2);
  EXPECT_TRUE(Contains(layout.err, "-4: nothing is registered")) << layout.err;
}

// pixel

TEST_F(CliTest, PixelNamesTheComponentsOfTheFramesColourFormat) {
  struct Case {
    const char* descriptor;
    std::vector<uint8_t> bytes;
    const char* column;
    const char* expected;
  };
  // In the 10-bit case the first three bytes hold the upper 8 bits of B, G and R, and 0x31 holds
  // the lower two of each: R is 0xFF * 4 + 3 = 1023, G is 0x80 * 4 = 512 and B is 1. In the 4:2:2
  // case column 1 takes its own Y, 0x20 = 32, and shares Cb and Cr with column 0.
  const Case cases[] = {
      {"2x1_rgb_8bpc_Packed_BGR_LSB", {1, 2, 3, 4, 5, 6}, "0", "R 3  G 2  B 1\n"},
      {"1x1_rgb_10bpc_Packed_QVARX_MSB", {0x00, 0x80, 0xFF, 0x31}, "0", "R 1023  G 512  B 1\n"},
      {"1x1_yuv444_8bpc_Packed_YCbCr_LSB",
       {0x10, 0x80, 0x90},
       "0",
       "Y 16  Cb 128  Cr 144  (full range)\n"},
      {"2x1_yuv422_8bpc_Packed_CbY0CrY1_LSB",
       {0x80, 0x10, 0x90, 0x20},
       "1",
       "Y 32  Cb 128  Cr 144  (full range)\n"},
      {"4x1_raw_8bpc_Packed_PlainRaw_MSB", {0, 0, 0, 0xA5}, "3", "sample 165\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    const std::string file = WriteFrame("p", c.descriptor, c.bytes);
    // The line comes before the column on the command line, and both count from 0.
    const RunResult r = RunTool({"pixel", file, "0", c.column});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, c.expected);
  }
}

TEST_F(CliTest, PixelOutsideTheFrameOrItsBufferIsRefused) {
  // A 2x1 frame needs 6 bytes. With 3 the first pixel is complete and the second is missing, so
  // one file serves both refusals: a line outside the geometry, and a pixel inside it that the
  // file does not reach.
  const std::string frame = WriteFrame("f", "2x1_rgb_8bpc_Packed_RGB_LSB", {1, 2, 3});
  const RunResult outside = RunTool({"pixel", frame, "1", "0"});
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_EQ(outside.err,
            "pxkt pixel: -7: the arguments do not fit each other; the frame "
            "has lines 0 to 0 and columns 0 to 1\n");
  const RunResult beyond = RunTool({"pixel", frame, "0", "1"});
  EXPECT_EQ(beyond.exitCode, 1);
  EXPECT_TRUE(Contains(beyond.err, "the file holds 3 bytes, too few for this pixel")) << beyond.err;
  // Four bytes are a complete RGBA pixel, so the refusal can come only from the format having no
  // reader.
  const std::string rgba = WriteFrame("g", "1x1_rgb_8bpc_Packed_RGBA_LSB", {1, 2, 3, 4});
  const RunResult unread = RunTool({"pixel", rgba, "0", "0"});
  EXPECT_EQ(unread.exitCode, 1);
  EXPECT_TRUE(Contains(unread.err,
                       "-4: nothing is registered for this format or format "
                       "pair; no pixel reader is registered for "
                       "rgb_8bpc_Packed_RGBA_LSB"))
      << unread.err;
}

}  // namespace
}  // namespace pxkt_cli_test
