/*
 * Checks PPM and BMP files byte by byte, against expected files built by hand and against the
 * netpbm tools where they are installed. Saves are compared with a header and samples laid out in
 * the test; PPM loads are fed good and malformed headers and must return the right code,
 * parameters and data. BMP appears on the saving side only. The netpbm tests close the loop in
 * both directions: the tools read files the library wrote, and the library reads files the tools
 * made.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "file_test_support.h"
#include "pxkt.h"

namespace pxkt_test {
namespace {

class PpmBmpTest : public FileTest {
 protected:
  // The name must already end in the format's extension, because the file is read back under
  // exactly this name. The save is checked with EXPECT, since gtest's ASSERT macros cannot be used
  // in a function that returns a value.
  std::vector<uint8_t> SaveAndRead(const PXKT_Image& image, uint32_t fileType,
                                   const std::string& name) {
    EXPECT_EQ(PXKT_SaveToFile(Path(name).c_str(), &image, fileType, 0), 0);
    return ReadBytes(Path(name));
  }
};

std::vector<uint8_t> Concat(const std::string& text, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> all(text.begin(), text.end());
  all.insert(all.end(), bytes.begin(), bytes.end());
  return all;
}

// Builds the 14-byte file header and the 40-byte info header that together put the pixels at
// offset 54. Fields not set here stay 0 and are expected to be 0 in the saved file too.
std::vector<uint8_t> BmpHeader(uint32_t fileSize, uint32_t width, uint32_t height) {
  std::vector<uint8_t> h(54, 0);
  // Stores the lowest byte first: a file size of 62 becomes 3E 00 00 00.
  const auto put32 = [&h](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) h[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  h[0] = 'B';
  h[1] = 'M';
  put32(2, fileSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, width);
  put32(22, height);
  // One plane and 24 bits per pixel. Both are 16-bit fields whose high byte stays 0, so setting
  // the low byte is enough.
  h[26] = 1;
  h[28] = 24;
  return h;
}

TEST_F(PpmBmpTest, BmpFilesHaveTheHeaderAndBottomUpPaddedRows) {
  struct Case {
    PXKT_ImageParameters params;
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> rows;
  };
  // Rows run from the bottom up, pixels are stored blue first, and each row is padded with zeros
  // to a multiple of 4 bytes. For the 1x2 frame 1 2 3 / 4 5 6 the lower row comes first as 6 5 4
  // 0, then 3 2 1 0. A width of 2 gives 6 bytes and 2 of padding; a width of 4 gives 12 and needs
  // none.
  const Case cases[] = {
      {RgbParams(2, 1, 8), {255, 0, 0, 0, 0, 255}, {0, 0, 255, 255, 0, 0, 0, 0}},
      {RgbParams(1, 1, 8), {1, 2, 3}, {3, 2, 1, 0}},
      {RgbParams(1, 2, 8), {1, 2, 3, 4, 5, 6}, {6, 5, 4, 0, 3, 2, 1, 0}},
      // Written directly whatever the alignment and packing say.
      {Params(4, 1, 8,
              Layout{ColorFormat::RGB, 0, Packing::DP2Lane, PixelOrder::RGB, Alignment::MSB}, 0),
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
       {3, 2, 1, 6, 5, 4, 9, 8, 7, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c.params));
    const Frame frame(c.params, c.pixels);
    const std::vector<uint8_t> file = SaveAndRead(frame.image, FileType::FileTypeBmp, "f.bmp");
    std::vector<uint8_t> expected =
        BmpHeader(static_cast<uint32_t>(54 + c.rows.size()), c.params.width, c.params.height);
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    EXPECT_EQ(file, expected);
  }
}

TEST_F(PpmBmpTest, ABmpFrameLargerThanItsBufferIsRefused) {
  // A 4x4 frame needs 4 * 4 * 3 = 48 bytes, so 47 is one short.
  Frame frame(RgbParams(4, 4, 8), Pattern(47));
  EXPECT_EQ(PXKT_SaveToFile(Path("f").c_str(), &frame.image, FileType::FileTypeBmp, 0), -7);
  EXPECT_TRUE(Entries().empty());
}

TEST_F(PpmBmpTest, OutputNamesGetTheirExtensionByEachFormatsRule) {
  // The last case saves into this directory; its name must not pass for the file's own extension.
  fs::create_directory(dir_ / "d.ppm");
  struct Case {
    uint32_t fileType;
    const char* path;
    const char* written;
  };
  // For BMP, a lower-case ".bmp" anywhere in the name is enough, so "x.bmp.old" stays as it is
  // while "a.Bmp" gets a second extension. For PPM the ending counts and its case does not, so
  // "a.Ppm" stays and "a.bmp" becomes "a.bmp.ppm".
  const Case cases[] = {
      {FileType::FileTypeBmp, "a.bmp", "a.bmp"},
      {FileType::FileTypeBmp, "a.Bmp", "a.Bmp.bmp"},
      {FileType::FileTypeBmp, "a", "a.bmp"},
      {FileType::FileTypeBmp, "x.bmp.old", "x.bmp.old"},
      {FileType::FileTypePpm, "a.ppm", "a.ppm"},
      {FileType::FileTypePpm, "a.Ppm", "a.Ppm"},
      {FileType::FileTypePpm, "a.bmp", "a.bmp.ppm"},
      {FileType::FileTypePpm, "a", "a.ppm"},
      {FileType::FileTypePpm, "d.ppm/f", "d.ppm/f.ppm"},
  };
  const Frame frame = PatternFrame(RgbParams(1, 1, 8));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_EQ(PXKT_SaveToFile(Path(c.path).c_str(), &frame.image, c.fileType, 0), 0);
    EXPECT_TRUE(fs::exists(Path(c.written)));
    fs::remove(Path(c.written));
  }
}

TEST_F(PpmBmpTest, PpmFilesCarryTheDepthAndMostSignificantByteFirst) {
  struct Case {
    PXKT_ImageParameters params;
    std::vector<uint8_t> pixels;
    std::string header;
    std::vector<uint8_t> samples;
  };
  // The maxval is 2^bits - 1, so 6 bits give 63 and 10 bits give 1023. Depths over 8 bits hold
  // each component in two bytes, low byte first in memory and high byte first in the file: FF 03
  // is written as 03 FF. Values are not masked to the depth, so 0x1234 goes out whole in a 10-bit
  // frame.
  const Case cases[] = {
      {RgbParams(2, 1, 8), {1, 2, 3, 4, 5, 6}, "P6\n2 1 255\n", {1, 2, 3, 4, 5, 6}},
      {RgbParams(1, 1, 6), {1, 2, 63}, "P6\n1 1 63\n", {1, 2, 63}},
      {RgbParams(1, 1, 10),
       {0xFF, 0x03, 0x34, 0x12, 0, 0},
       "P6\n1 1 1023\n",
       {0x03, 0xFF, 0x12, 0x34, 0, 0}},
      {RgbParams(1, 1, 12), {1, 2, 3, 4, 5, 6}, "P6\n1 1 4095\n", {2, 1, 4, 3, 6, 5}},
      {RgbParams(1, 1, 16), {1, 2, 3, 4, 5, 6}, "P6\n1 1 65535\n", {2, 1, 4, 3, 6, 5}},
      // Written directly whatever the packing and sampling say.
      {Params(1, 1, 8,
              Layout{ColorFormat::RGB, 0, Packing::Planar, PixelOrder::RGB, Alignment::LSB}, 0),
       {9, 8, 7},
       "P6\n1 1 255\n",
       {9, 8, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header);
    const Frame frame(c.params, c.pixels);
    EXPECT_EQ(SaveAndRead(frame.image, FileType::FileTypePpm, "f.ppm"),
              Concat(c.header, c.samples));
  }
  // At 1920 * 1080 * 6 bytes this frame is far larger than the ones above. The header and the
  // total length are compared, which would reveal a cut-off or padded write.
  const Frame large = PatternFrame(RgbParams(1920, 1080, 10));
  const std::vector<uint8_t> file = SaveAndRead(large.image, FileType::FileTypePpm, "l.ppm");
  const std::string header = "P6\n1920 1080 1023\n";
  ASSERT_EQ(file.size(), header.size() + large.bytes.size());
  EXPECT_EQ(std::string(file.begin(), file.begin() + header.size()), header);
}

TEST_F(PpmBmpTest, SavedPpmFramesLoadBackUnchanged) {
  const PXKT_ImageParameters formats[] = {RgbParams(7, 5, 8), RgbParams(3, 4, 10),
                                          RgbParams(5, 2, 12), RgbParams(2, 3, 16)};
  for (const PXKT_ImageParameters& params : formats) {
    SCOPED_TRACE(Describe(params));
    Frame frame = PatternFrame(params);
    if (params.bitsPerComponent > 8) {
      // Keep values in range so the round trip carries meaning beyond the bytes.
      for (size_t i = 1; i < frame.bytes.size(); i += 2) {
        // The odd bytes are the high halves of the samples. At 10 bits the mask is (1 << 2) - 1 =
        // 3, which caps samples at 1023; at 16 bits it is 0xFF and changes nothing.
        frame.bytes[i] &= static_cast<uint8_t>((1u << (params.bitsPerComponent - 8)) - 1);
      }
    }
    ASSERT_EQ(PXKT_SaveToFile(Path("r.ppm").c_str(), &frame.image, FileType::FileTypePpm, 0), 0);
    PXKT_Image loaded{};
    ASSERT_EQ(PXKT_LoadFromFile(Path("r.ppm").c_str(), &loaded), 0);
    EXPECT_EQ(Describe(loaded), Describe(params));
    EXPECT_EQ(Bytes(loaded), frame.bytes);
    PXKT_FreeImage(&loaded);
  }
}

// One PPM file and the outcome of loading it. A failure before the header is accepted leaves the
// caller's parameters alone; one in the samples leaves the file's parameters in place but no data.
struct PpmLoadCase {
  const char* what;
  std::string content;
  // Sizes are judged in two steps. A byte count that does not fit 32 bits fails as a bad header
  // with -1: 46341 * 46341 * 3 is about 6.4 billion. One that fits but reaches 2^31 gives -7:
  // 26755 * 26755 * 3 is 2147490075, just 6427 over. 20000 * 20000 * 3 passes both, so that load
  // gets as far as the samples and fails there with -1.
  int32_t code;
  bool replaced;  // parameters replaced (on success, or after an accepted header)
  uint32_t width, height;
  // The depth is the largest number of bits whose full range fits in the maxval: 1000 lies between
  // 511 and 1023 and gives 9, and 300 lies between 255 and 511 and gives 8. Samples take two bytes
  // once the depth is over 8.
  uint8_t bits;
  // The expected buffer, low byte first for two-byte samples, so 1000 (0x03E8) is E8 03. Text
  // samples are cut to their low bits: 300 is 0x12C and leaves 44, and -1 leaves 255. Empty for
  // failed loads.
  std::vector<uint8_t> data;
};

// Built from a range because a string made from a plain literal would end at the first zero byte.
std::string Binary(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(PpmBmpTest, PpmHeadersAndSamplesLoadOrFailAsTheyShould) {
  // A comment may even split a number: "2#x", a line break and "55" read as 255. Characters after
  // the digits are dropped, so "1x" is 1, but a token without digits fails. Each number needs
  // whitespace after it, so a file that ends right behind its last digit is rejected, in the
  // header as in text samples.
  const PpmLoadCase cases[] = {
      {"comment between width and height",
       "P6\n2\n# made here\n1\n255\n" + Binary({1, 2, 3, 4, 5, 6}),
       0,
       true,
       2,
       1,
       8,
       {1, 2, 3, 4, 5, 6}},
      {"comment inside a token", "P3 1 1 2#x\n55 10 20 30\n", 0, true, 1, 1, 8, {10, 20, 30}},
      {"16-bit samples",
       "P6 1 1 65535\n" + Binary({0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}),
       0,
       true,
       1,
       1,
       16,
       {0x34, 0x12, 0x78, 0x56, 0xBC, 0x9A}},
      {"maxval 1000 gives 9 bits in words",
       "P3\n1 1 1000\n1000 0 999\n",
       0,
       true,
       1,
       1,
       9,
       {0xE8, 0x03, 0, 0, 0xE7, 0x03}},
      {"maxval 300 gives 8 bits in bytes",
       "P6 1 1 300\n" + Binary({7, 8, 9}),
       0,
       true,
       1,
       1,
       8,
       {7, 8, 9}},
      {"text samples keep their low bits", "P3 1 1 255 300 -1 7\n", 0, true, 1, 1, 8, {44, 255, 7}},
      {"text samples across comments and lines",
       "P3\n2 1\n255\n1 2 # c\n3\r\n4\t5\f6\v",
       0,
       true,
       2,
       1,
       8,
       {1, 2, 3, 4, 5, 6}},
      {"trailing characters after the digits", "P3 1x 1 255q 9 8 7\n", 0, true, 1, 1, 8, {9, 8, 7}},
      {"last number not followed by whitespace", "P3 1 1 255 1 2 3", -1, true, 1, 1, 8, {}},
      {"unconvertible sample", "P3 1 1 255 1 x 3\n", -1, true, 1, 1, 8, {}},
      {"short binary samples", "P6 2 1 255\n" + Binary({1, 2, 3}), -1, true, 2, 1, 8, {}},
      {"large frame in a short file",
       "P6 20000 20000 255\n" + Binary({1, 2, 3}),
       -1,
       true,
       20000,
       20000,
       8,
       {}},
      {"large text frame in a short file",
       "P3 20000 20000 255\n1 2 3\n",
       -1,
       true,
       20000,
       20000,
       8,
       {}},
      {"frame of 2^31 bytes or more",
       "P6 30000 30000 255\n" + Binary({1, 2, 3}),
       -7,
       false,
       0,
       0,
       0,
       {}},
      {"text frame of 2^31 bytes or more", "P3 26755 26755 255\n1 2 3\n", -7, false, 0, 0, 0, {}},
      {"grey map", "P5 1 1 255\n" + Binary({1}), -1, false, 0, 0, 0, {}},
      {"magic with more characters", "P6x 1 1 255\n" + Binary({1, 2, 3}), -1, false, 0, 0, 0, {}},
      {"header cut off", "P6 1 1\n", -1, false, 0, 0, 0, {}},
      {"maxval runs into the end", "P6 1 1 255", -1, false, 0, 0, 0, {}},
      {"comment runs into the end", "P6 1 1 #", -1, false, 0, 0, 0, {}},
      {"maxval 0", "P6 1 1 0\n", -1, false, 0, 0, 0, {}},
      {"negative maxval", "P6 1 1 -1\n" + Binary({1, 2, 3}), -1, false, 0, 0, 0, {}},
      {"negative sizes", "P3 -1 -1 255 1 2 3\n", -1, false, 0, 0, 0, {}},
      {"area wrapping to 0", "P6 65536 65536 1\n", -1, false, 0, 0, 0, {}},
      {"sample count beyond 32 bits", "P6 46341 46341 255\n", -1, false, 0, 0, 0, {}},
      {"two-byte count beyond 32 bits", "P6 30000 30000 1023\n", -1, false, 0, 0, 0, {}},
      {"size beyond 32 bits signed", "P6 2147483648 1 255\n", -1, false, 0, 0, 0, {}},
      {"no digits", "P6 w 1 255\n", -1, false, 0, 0, 0, {}},
      {"empty file", "", -1, false, 0, 0, 0, {}},
  };
  for (const PpmLoadCase& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path("in.ppm"), c.content);
    PXKT_Image image{};
    // These odd values match none of the files, so an update to the parameters, or the lack of
    // one, shows in the comparison below.
    static_cast<PXKT_ImageParameters&>(image) = Params(77, 66, 5, Layout{9, 9, 9, 9, 9}, 9, 0);
    const PXKT_ImageParameters before = image;
    EXPECT_EQ(PXKT_LoadFromFile(Path("in.ppm").c_str(), &image), c.code);
    EXPECT_EQ(Describe(image),
              Describe(c.replaced ? RgbParams(c.width, c.height, c.bits) : before));
    EXPECT_EQ(Bytes(image), c.data);
    EXPECT_EQ(image.size, c.data.size());
    // This runs after failed loads too, when the image has no buffer to give back.
    PXKT_FreeImage(&image);
  }
}

TEST_F(PpmBmpTest, PpmNamesInAnyCaseGoToThePpmLoader) {
  // The final extension alone picks the loader: ".binc" in the middle is ignored, and so is the
  // 2x1 descriptor, since the size comes out as the header's 1x1.
  for (const char* name : {"a.PPM", "a.binc.ppm", "a[2x1_rgb_8bpc].Ppm"}) {
    SCOPED_TRACE(name);
    WriteBytes(Path(name), "P6 1 1 255\n" + Binary({1, 2, 3}));
    PXKT_Image* image = PXKT_LoadAndAllocateFromFile(Path(name).c_str());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(Describe(*image), Describe(RgbParams(1, 1, 8)));
    PXKT_ReleaseImage(image);
  }
  EXPECT_EQ(PXKT_LoadAndAllocateFromFile(Path("missing.ppm").c_str()), nullptr);
}

TEST_F(PpmBmpTest, ExtractImageParamsReadsPpmHeaders) {
  // The file stops after its header, so reading the parameters must not depend on any samples
  // being there. A bad header or a missing file yields the default parameters, with no error to
  // tell the two apart.
  WriteBytes(Path("good.PPM"), std::string("P6\n#c\n640 480 1023\n"));
  WriteBytes(Path("bad.ppm"), std::string("P5 640 480 255\n"));
  EXPECT_EQ(Describe(PXKT_ExtractImageParams(Path("good.PPM").c_str())),
            Describe(RgbParams(640, 480, 10)));
  EXPECT_EQ(Describe(PXKT_ExtractImageParams(Path("bad.ppm").c_str())), Describe(Defaults()));
  EXPECT_EQ(Describe(PXKT_ExtractImageParams(Path("missing.ppm").c_str())), Describe(Defaults()));
}

// The standard netpbm readers and writers, where installed.
class NetpbmTest : public PpmBmpTest {
 protected:
  void SetUp() override {
    PpmBmpTest::SetUp();
    for (const char* tool : {"pnmtoplainpnm", "bmptopnm", "pamgradient", "pamtopnm"}) {
      // GTEST_SKIP returns from SetUp at the first missing tool, and gtest then leaves out the
      // test body.
      if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed";
    }
  }

  PlainPpm Plain(const std::string& command) {
    // Starts as a failure, so a command that never ran cannot pass for a success. In a plain shell
    // pipeline the status is that of the last command, pnmtoplainpnm; a reader that fails shows up
    // there through its missing output.
    int status = -1;
    const std::string text = RunCommand(command + " 2>/dev/null | pnmtoplainpnm", &status);
    PlainPpm ppm;
    EXPECT_EQ(status, 0) << command;
    EXPECT_TRUE(ParsePlainPpm(text, ppm)) << command;
    return ppm;
  }
};

TEST_F(NetpbmTest, LibraryPpmAndBmpFilesReadBackWithTheSamePixels) {
  struct Case {
    PXKT_ImageParameters params;
    uint32_t fileType;
    const char* name;
    const char* reader;
  };
  // PPM files go to pnmtoplainpnm as they are, so "cat" is enough; BMP files need bmptopnm first.
  // Widths 5 and 2 give BMP rows of 15 and 6 bytes, so padding of 1 and 2 bytes is read back by an
  // independent reader.
  const Case cases[] = {
      {RgbParams(5, 3, 8), FileType::FileTypePpm, "a.ppm", "cat"},
      {RgbParams(4, 3, 16), FileType::FileTypePpm, "b.ppm", "cat"},
      {RgbParams(5, 3, 8), FileType::FileTypeBmp, "c.bmp", "bmptopnm"},
      {RgbParams(2, 2, 8), FileType::FileTypeBmp, "d.bmp", "bmptopnm"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Frame frame = PatternFrame(c.params);
    ASSERT_EQ(PXKT_SaveToFile(Path(c.name).c_str(), &frame.image, c.fileType, 0), 0);
    const PlainPpm ppm = Plain(std::string(c.reader) + " " + Quote(Path(c.name)));
    EXPECT_EQ(ppm.width, c.params.width);
    EXPECT_EQ(ppm.height, c.params.height);
    EXPECT_EQ(ppm.maxval, (1u << c.params.bitsPerComponent) - 1);
    EXPECT_EQ(ppm.samples, Samples(frame.image));
  }
}

TEST_F(NetpbmTest, ToolMadeFilesLoadWithTheToolsPixels) {
  struct Case {
    const char* maxval;
    uint8_t bits;
  };
  for (const Case& c : {Case{"255", 8}, Case{"65535", 16}, Case{"1023", 10}}) {
    SCOPED_TRACE(c.maxval);
    const std::string made = Path("made.pnm");
    int status = -1;
    RunCommand("pamgradient red green blue white 6 4 -maxval " + std::string(c.maxval) +
                   " | pamtopnm > " + Quote(made),
               &status);
    ASSERT_EQ(status, 0);
    // The tool's own reading of its file is the reference, so the loader is not measured against
    // this library's writer.
    const PlainPpm reference = Plain("cat " + Quote(made));

    // The binary file with comments put into its header, and the tool's own text form.
    std::vector<uint8_t> binary = ReadBytes(made);
    const std::string prefix = "P6\n6 4\n";
    // The splice below replaces exactly this prefix and keeps the maxval and samples behind it, so
    // it is correct only if the tool wrote its header in this form.
    ASSERT_EQ(std::string(binary.begin(), binary.begin() + prefix.size()), prefix);
    std::string commented = "P6\n# from a standard tool\n6 #width\n4\n";
    commented.append(binary.begin() + prefix.size(), binary.end());
    WriteBytes(Path("binary.ppm"), commented);
    RunCommand("pnmtoplainpnm " + Quote(made) + " > " + Quote(Path("text.ppm")), &status);
    ASSERT_EQ(status, 0);

    // Both forms hold the same picture, one as bytes and one as decimal text, and must load to
    // identical parameters and samples.
    for (const char* name : {"binary.ppm", "text.ppm"}) {
      SCOPED_TRACE(name);
      PXKT_Image image{};
      ASSERT_EQ(PXKT_LoadFromFile(Path(name).c_str(), &image), 0);
      EXPECT_EQ(Describe(image), Describe(RgbParams(6, 4, c.bits)));
      EXPECT_EQ(Samples(image), reference.samples);
      PXKT_FreeImage(&image);
    }
  }
}

}  // namespace
}  // namespace pxkt_test
