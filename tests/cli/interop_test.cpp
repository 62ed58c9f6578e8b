// PNG pictures and y4m streams checked against ffmpeg in both directions, ffmpeg pixel-format
// names, and frames through pipes. They are skipped, saying why, on a machine without ffmpeg.
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

// The checksum that ffmpeg's framecrc muxer prints for each frame.
uint32_t Adler32(const uint8_t* data, size_t size) {
  uint32_t a = 0, b = 0;  // ffmpeg starts the sum at 0, not at 1
  for (size_t i = 0; i < size; ++i) {
    // Both sums are reduced at every step, so they stay below 65521 and the additions cannot
    // overflow 32 bits. For the bytes 1 and 2, `a` goes 1, 3 and `b` goes 1, 4, which gives
    // 0x00040003.
    a = (a + data[i]) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

// Lower case and eight digits, the way framecrc prints a checksum, because the two are compared as
// strings.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

// Noise with each 16-bit sample cut to `bits`, so that every sample is valid at its depth.
std::vector<uint8_t> Samples(size_t size, uint32_t bits, uint32_t seed) {
  std::vector<uint8_t> bytes = Noise(size, seed);
  // At 8 bits a sample is one byte and at 16 every bit is in use, so only the depths between need
  // cutting.
  if (bits > 8 && bits < 16) {
    // Samples are little-endian, so the odd bytes are the upper halves. At 10 bits the mask is 3
    // and keeps values up to 1023; at 12 bits it is 15.
    for (size_t i = 1; i < bytes.size(); i += 2)
      bytes[i] &= static_cast<uint8_t>((1u << (bits - 8)) - 1);
  }
  return bytes;
}

// The checksums of the frame lines of framecrc output, in order.
std::vector<std::string> FrameCrcs(const std::string& output) {
  std::vector<std::string> crcs;
  for (size_t begin = 0; begin < output.size();) {
    size_t end = output.find('\n', begin);
    // Text that does not end in a line break still yields its last line; `begin` then moves past
    // the end and the loop stops.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(begin, end - begin);
    begin = end + 1;
    const size_t comma = line.find_last_of(',');
    // Lines that start with # are the header of framecrc output and carry no frame.
    if (!line.empty() && line[0] != '#' && comma != std::string::npos) {
      // The checksum is the last field, and the 2 skips the comma and the space before it.
      crcs.push_back(line.substr(comma + 2));
    }
  }
  return crcs;
}

// Splits the buffer into equal frames, so `frames` must not be zero and must divide the size: 144
// bytes in 3 frames give 48 each. A remainder would be left out of the checksums.
std::vector<std::string> OurCrcs(const std::vector<uint8_t>& bytes, size_t frames) {
  std::vector<std::string> crcs;
  const size_t each = bytes.size() / frames;
  for (size_t i = 0; i < frames; ++i) crcs.push_back(Hex(Adler32(bytes.data() + i * each, each)));
  return crcs;
}

// Skips its tests when ffmpeg or ffprobe is absent. The helpers run both programs inside the
// scratch directory, so the tests can use bare file names and the output of one program becomes
// the input of the other.
class InteropTest : public CliTest {
 protected:
  void SetUp() override {
    CliTest::SetUp();
    // A skip inside the base SetUp returns from that function alone, so it has to be looked for
    // here before going on.
    if (IsSkipped()) return;
    // ffmpeg is in the test group of scripts/install-deps, so CI always runs these.
    if (FindOnPath("ffmpeg").empty() || FindOnPath("ffprobe").empty()) {
      GTEST_SKIP() << "ffmpeg is not installed, so the interoperability checks against it do "
                      "not run (scripts/install-deps test installs it)";
    }
  }

  // With -v error the program prints nothing but errors, which keeps `err` useful as a failure
  // message. -nostdin stops ffmpeg from taking commands from the standard input it inherits.
  RunResult Ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-v", "error", "-nostdin"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(FindOnPath("ffmpeg"), all, In(dir_.path()));
  }

  // ffmpeg reading `bytes` on its standard input, as at the end of a shell pipe.
  RunResult FfmpegFed(const std::string& bytes, const std::vector<std::string>& args) {
    std::vector<std::string> all = {"-v", "error"};
    all.insert(all.end(), args.begin(), args.end());
    RunOptions options = In(dir_.path());
    options.input = bytes;
    return RunProgram(FindOnPath("ffmpeg"), all, options);
  }

  // The tool's counterpart to FfmpegFed: `bytes` may hold zeros, as it is a counted string and not
  // a C string.
  RunResult ToolFed(const std::string& bytes, const std::vector<std::string>& args) {
    RunOptions options = In(dir_.path());
    options.input = bytes;
    return RunTool(args, options);
  }
};

// The words of a command line as a POSIX shell splits it, for lines that quote with '...'.
std::vector<std::string> ShellWords(const std::string& line) {
  // Characters collect in `word` until an unquoted space ends it. Quotes switch the mode without
  // ending the word, so a'b c'd is the single word "ab cd".
  std::vector<std::string> words;
  std::string word;
  // `inWord` is kept apart from the text because a pair of quotes with nothing between them is
  // still a word, an empty one.
  bool inWord = false, quoted = false;
  for (char c : line) {
    if (quoted) {
      if (c == '\'') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == '\'') {
      quoted = inWord = true;
    } else if (c == '\\') {
      // Escapes are not handled, so a backslash outside quotes fails the test instead of being
      // split wrongly without notice.
      ADD_FAILURE() << "unexpected backslash in " << line;
    } else if (c == ' ') {
      // Several spaces in a row end one word and add no empty ones.
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  EXPECT_FALSE(quoted) << line;
  // The last word has no space after it to end it.
  if (inWord) words.push_back(word);
  return words;
}

// One format under ffmpeg's name and under the library's descriptor; the descriptor lacks the
// geometry, which the tests put in front as 8x4.
struct Layout {
  const char* pixFmt;
  const char* descriptor;
  uint32_t bits;
  size_t bytes;  // of one 8 x 4 frame
};

// A frame has 32 pixels. 4:2:0 needs 1.5 samples per pixel, 48 in all, 4:2:2 needs 64 and 4:4:4
// needs 96; depths above 8 bits double the bytes, so yuv444p12le takes 192.
const Layout kY4mLayouts[] = {
    {"yuv420p", "yuv420_8bpc_Planar_YCbCr_LSB", 8, 48},
    {"yuv422p", "yuv422_8bpc_Planar_YCbCr_LSB", 8, 64},
    {"yuv444p", "yuv444_8bpc_Planar_YCbCr_LSB", 8, 96},
    {"yuv420p10le", "yuv420_10bpc_Planar_YCbCr_LSB", 10, 96},
    {"yuv422p10le", "yuv422_10bpc_Planar_YCbCr_LSB", 10, 128},
    {"yuv444p12le", "yuv444_12bpc_Planar_YCbCr_LSB", 12, 192},
    {"yuv420p16le", "yuv420_16bpc_Planar_YCbCr_LSB", 16, 96},
    {"gray", "y-only_8bpc_Packed_Y-Only_LSB", 8, 32},
    {"gray10le", "y-only_10bpc_Packed_Y-Only_LSB", 10, 64},
    {"gray16le", "y-only_16bpc_Packed_Y-Only_LSB", 16, 64},
};

TEST_F(InteropTest, FfmpegReadsTheY4mWeWriteWithTheSamePixels) {
  for (const Layout& l : kY4mLayouts) {
    SCOPED_TRACE(l.pixFmt);
    // Three frames in one file. Its name gives the size of a single frame, and the tool has to
    // work out the number of frames from the length.
    const std::vector<uint8_t> bytes = Samples(3 * l.bytes, l.bits, l.bits * 7 + l.bytes);
    const std::string in = WriteFrame("seq", std::string("8x4_") + l.descriptor, bytes);
    const RunResult convert = RunTool({"convert", in, dir_ / "out.y4m", "--range", "limited"});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_TRUE(Contains(convert.out, "frames 0 to 2 -> " + (dir_ / "out.y4m"))) << convert.out;
    const RunResult probe = Ffmpeg({"-i", "out.y4m", "-f", "framecrc", "-"});
    ASSERT_EQ(probe.exitCode, 0) << probe.err;
    // Equal checksums in equal order show that ffmpeg decoded each frame to the bytes that were
    // written, with none lost or swapped.
    EXPECT_EQ(FrameCrcs(probe.out), OurCrcs(bytes, 3)) << probe.out;
    const RunResult format = RunProgram(
        FindOnPath("ffprobe"),
        {"-v", "error", "-show_entries", "stream=pix_fmt,color_range", "-of", "csv=p=0", "out.y4m"},
        In(dir_.path()));
    // --range sets the quantisation of YCbCr frames; grey frames keep the full range.
    const bool ycbcr = std::string(l.descriptor).rfind("yuv", 0) == 0;
    // ffprobe calls limited range "tv" and full range "pc".
    EXPECT_EQ(format.out, std::string(l.pixFmt) + (ycbcr ? ",tv\n" : ",pc\n"));
  }
}

TEST_F(InteropTest, WeReadTheY4mFfmpegWritesAsItsRawFrames) {
  // -strict -1 is what makes ffmpeg write pixel formats outside the official y4m set, such as
  // those deeper than 8 bits. ffmpeg applies output options to the next file named, so the format
  // is given once for the stream and again for the raw file.
  for (const Layout& l : kY4mLayouts) {
    SCOPED_TRACE(l.pixFmt);
    // One run writes both, so that the stream and the raw frames hold the same pictures.
    ASSERT_EQ(Ffmpeg({"-f",           "lavfi",  "-i",        "testsrc=size=8x4:rate=25",
                      "-frames:v",    "2",      "-pix_fmt",  l.pixFmt,
                      "-color_range", "pc",     "-strict",   "-1",
                      "-y",           "ff.y4m", "-frames:v", "2",
                      "-pix_fmt",     l.pixFmt, "-f",        "rawvideo",
                      "-y",           "ff.raw"})
                  .exitCode,
              0);
    const RunResult info = RunTool({"info", "ff.y4m"}, In(dir_.path()));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_TRUE(Contains(info.out, "  frames      2 of " + std::to_string(l.bytes) + " bytes\n"))
        << info.out;
    EXPECT_TRUE(Contains(info.out, "full range")) << info.out;
    // --plain-name keeps back.yuv free of a descriptor, and so the tool has to say which --format
    // reads the file back.
    const RunResult convert =
        RunTool({"convert", "ff.y4m", "back.yuv", "--plain-name"}, In(dir_.path()));
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_TRUE(Contains(convert.out, "; read it back with --format 8x4_")) << convert.out;
    EXPECT_EQ(ReadBytes(dir_ / "back.yuv"), ReadBytes(dir_ / "ff.raw"));
    // Written again by us, the stream is ffmpeg's to the byte, header tags and all.
    const RunResult again = RunTool({"convert", "ff.y4m", "again.y4m"}, In(dir_.path()));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(ReadBytes(dir_ / "again.y4m"), ReadBytes(dir_ / "ff.y4m"));
  }
}

TEST_F(InteropTest, TheFfmpegLineInfoPrintsReadsTheRawFrameAsWeDo) {
  // These layouts include packed ones, with 32 pixels per frame again: uyvy422 takes 2 bytes per
  // pixel, bgra 4 and rgb48le 6.
  const Layout kRaw[] = {
      {"uyvy422", "yuv422_8bpc_Packed_CbY0CrY1_LSB", 8, 64},
      {"rgb24", "rgb_8bpc_Packed_RGB_LSB", 8, 96},
      {"bgra", "rgb_8bpc_Packed_BGRA_LSB", 8, 128},
      {"rgb48le", "rgb_16bpc_Packed_RGB_LSB", 16, 192},
      {"yuv422p10le", "yuv422_10bpc_BT709_Planar_YCbCr_LSB", 10, 128},
      {"gray16le", "y-only_16bpc_Packed_Y-Only_LSB", 16, 64},
  };
  for (const Layout& l : kRaw) {
    SCOPED_TRACE(l.pixFmt);
    const std::vector<uint8_t> bytes = Samples(2 * l.bytes, l.bits, 99 + l.bytes);
    const std::string in = WriteFrame("cap", std::string("8x4_") + l.descriptor, bytes);
    const RunResult info = RunTool({"info", in, "--range", "limited"});
    ASSERT_EQ(info.exitCode, 0) << info.err;
    const size_t at = info.out.find("  ffmpeg      ffmpeg ");
    // The position is used in arithmetic on the next line, so the test must stop if the label was
    // not found.
    ASSERT_NE(at, std::string::npos) << info.out;
    // The label column is 14 characters wide, so the command starts there and runs to the end of
    // the line.
    const std::string line = info.out.substr(at + 14, info.out.find('\n', at) - at - 14);
    EXPECT_TRUE(Contains(line, std::string("-pix_fmt ") + l.pixFmt + " -s 8x4")) << line;
    if (std::string(l.descriptor).rfind("yuv", 0) == 0) {
      EXPECT_TRUE(Contains(line, "-color_range tv")) << line;
    }
    // Run as a shell would run the pasted line, but without one.
    std::vector<std::string> words = ShellWords(line);
    ASSERT_GE(words.size(), 2u);
    ASSERT_EQ(words[0], "ffmpeg");
    // The program is started by its full path and receives only the arguments, so the leading word
    // is dropped.
    words.erase(words.begin());
    // Added at the end, these become the output side of the printed line, which stops after its
    // input.
    for (const char* extra : {"-v", "error", "-f", "framecrc", "-"}) words.push_back(extra);
    const RunResult run = RunProgram(FindOnPath("ffmpeg"), words, In(dir_.path()));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(FrameCrcs(run.out), OurCrcs(bytes, 2));
  }
  // Uses the file left by the yuv422p10le case above. Without --range the frame counts as full
  // range, and the options must come before -i because they describe the input.
  const RunResult bt709 =
      RunTool({"info", dir_ / "cap[8x4_yuv422_10bpc_BT709_Planar_YCbCr_LSB].bin"});
  EXPECT_TRUE(Contains(bt709.out, "-color_range pc -colorspace bt709 -i ")) << bt709.out;
}

// What the library's own conversion makes of a frame, for the picture written from it.
std::vector<uint8_t> LibraryRgb(const PXKT_ImageParameters& from, const std::vector<uint8_t>& bytes,
                                uint32_t bits) {
  Buffer source(from, bytes);
  PXKT_ImageParameters to = Rgb8(from.width, from.height);
  // Rgb8 sets 8 bits; only the depth changes for the deeper pictures, so the order stays packed
  // RGB.
  to.bitsPerComponent = static_cast<uint8_t>(bits);
  Buffer rgb(to);
  // A fatal assertion needs a function that returns nothing, so a failed conversion is recorded
  // here and the caller goes on to compare.
  EXPECT_EQ(PXKT_Convert(&source.image, &rgb.image), 0);
  return rgb.bytes;
}

TEST_F(InteropTest, PngPicturesHoldTheLibrarysRgbAndReadBack) {
  struct Case {
    const char* descriptor;
    uint32_t bits;
    size_t bytes;
    const char* ffmpegFormat;  // how ffmpeg decodes the picture for comparison
  };
  // PNG stores RGB in 8 or 16 bits, so the 10-bit frames become 16-bit pictures and are decoded as
  // rgb48le.
  const Case cases[] = {
      {"rgb_8bpc_Packed_RGB_LSB", 8, 96, "rgb24"},
      {"rgb_8bpc_Packed_BGR_LSB", 8, 96, "rgb24"},
      {"rgb_10bpc_Packed_RGB_LSB", 10, 192, "rgb48le"},
      {"yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB", 10, 128, "rgb48le"},
      {"yuv420_8bpc_BT601_Planar_YCbCr_LSB", 8, 48, "rgb24"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.descriptor);
    const std::vector<uint8_t> bytes = Samples(c.bytes, c.bits, 5 + c.bytes);
    const std::string in = WriteFrame("pic", std::string("8x4_") + c.descriptor, bytes);
    const RunResult convert = RunTool({"convert", in, dir_ / "out.png"});
    ASSERT_EQ(convert.exitCode, 0) << convert.err;
    EXPECT_TRUE(Contains(convert.out, " -> " + (dir_ / "out.png") + " (")) << convert.out;
    // The parameters come from a made-up name around the same descriptor; no file called x is
    // opened.
    const PXKT_ImageParameters from =
        PXKT_ExtractImageParams((std::string("x[8x4_") + c.descriptor + "].bin").c_str());
    // The same depth is chosen as for the picture, 8 bits up to a depth of 8 and 16 above it, so
    // that the bytes can be compared directly.
    const std::vector<uint8_t> expected = LibraryRgb(from, bytes, c.bits <= 8 ? 8 : 16);
    ASSERT_EQ(
        Ffmpeg({"-i", "out.png", "-f", "rawvideo", "-pix_fmt", c.ffmpegFormat, "-y", "decoded.raw"})
            .exitCode,
        0);
    EXPECT_EQ(ReadBytes(dir_ / "decoded.raw"), expected);
    // Read back by the tool itself: the PNG loads as the same packed RGB frame.
    ASSERT_EQ(RunTool({"convert", "out.png", "back.bin", "--plain-name"}, In(dir_.path())).exitCode,
              0);
    EXPECT_EQ(ReadBytes(dir_ / "back.bin"), expected);
  }
}

TEST_F(InteropTest, PngPicturesFfmpegWritesReadAsRgb) {
  const std::vector<uint8_t> grey = Noise(32, 3);
  WriteBytes(dir_ / "grey.raw", grey);
  ASSERT_EQ(Ffmpeg({"-f", "rawvideo", "-pix_fmt", "gray", "-s", "8x4", "-i", "grey.raw", "-y",
                    "grey.png"})
                .exitCode,
            0);
  const RunResult info = RunTool({"info", "grey.png"}, In(dir_.path()));
  EXPECT_TRUE(Contains(info.out, "8 x 4, RGB 4:4:4, 8 bits, Packed")) << info.out;
  const RunResult pixel = RunTool({"pixel", "grey.png", "1", "2"}, In(dir_.path()));
  const std::string v = std::to_string(grey[10]);
  EXPECT_EQ(pixel.out, "R " + v + "  G " + v + "  B " + v + "\n");

  // Six bytes per pixel, three samples of 16 bits. All values are valid at that depth, so the
  // noise is used uncut. PNG keeps samples high byte first, so the equality below also shows that
  // they come back low byte first.
  const std::vector<uint8_t> deep = Noise(8 * 4 * 6, 11);
  WriteBytes(dir_ / "deep.raw", deep);
  ASSERT_EQ(Ffmpeg({"-f", "rawvideo", "-pix_fmt", "rgb48le", "-s", "8x4", "-i", "deep.raw", "-y",
                    "deep.png"})
                .exitCode,
            0);
  ASSERT_EQ(RunTool({"convert", "deep.png", "deep.bin", "--plain-name"}, In(dir_.path())).exitCode,
            0);
  EXPECT_EQ(ReadBytes(dir_ / "deep.bin"), deep);
}

TEST_F(InteropTest, FramesGoThroughPipesBothWays) {
  // Two frames of 8 * 4 * 2 samples at two bytes each, 128 bytes per frame.
  const std::vector<uint8_t> bytes = Samples(2 * 128, 10, 77);
  WriteFrame("cap", "8x4_yuv422_10bpc_BT709_Planar_YCbCr_LSB", bytes);
  const std::string name = "cap[8x4_yuv422_10bpc_BT709_Planar_YCbCr_LSB].bin";
  // pxkt convert NAME - --to y4m | ffmpeg -i - -f framecrc -
  const RunResult y4m = RunTool({"convert", name, "-", "--to", "y4m"}, In(dir_.path()));
  ASSERT_EQ(y4m.exitCode, 0) << y4m.err;
  // Standard output carries the stream, so the report has to go to standard error; mixed in, it
  // would corrupt what ffmpeg reads.
  EXPECT_TRUE(Contains(y4m.err, "frames 0 to 1 -> standard output (y4m)")) << y4m.err;
  const RunResult decoded = FfmpegFed(y4m.out, {"-i", "-", "-f", "framecrc", "-"});
  ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
  EXPECT_EQ(FrameCrcs(decoded.out), OurCrcs(bytes, 2));

  // Raw bytes in on standard input, with the format beside them; raw bytes out.
  const std::string file(bytes.begin(), bytes.end());
  // --from takes an ffmpeg format name, here in capitals, with the geometry before it and the
  // colorimetry after it. Frames count from 0, so --frame 1 is the second and the output must be
  // the bytes from 128 on.
  const RunResult raw = ToolFed(file, {"convert", "-", "-", "--from", "8x4_YUV422P10LE_bt709",
                                       "--frame", "1", "--to", "yuv422p10le"});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  EXPECT_EQ(raw.out, file.substr(128));
  // The same bytes without a format: standard input has no file name from which a descriptor could
  // be read.
  const RunResult missing = ToolFed(file, {"info", "-"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_TRUE(Contains(missing.err,
                       "standard input: a raw frame here needs its format: give "
                       "--format DESCRIPTOR"))
      << missing.err;
}

}  // namespace
}  // namespace pxkt_cli_test
