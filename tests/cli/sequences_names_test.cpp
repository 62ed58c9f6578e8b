// Sequences of frames in one file, descriptors as people type them, plain names, standard
// output, refused extensions and broken PNG and y4m input: what needs no other program.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_fixture.h"

namespace pxkt_cli_test {
namespace {

std::vector<uint8_t> Slice(const std::vector<uint8_t>& bytes, size_t from, size_t size) {
  return std::vector<uint8_t>(bytes.begin() + from, bytes.begin() + from + size);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The value after "  descriptor  " in `pxkt info` output.
std::string DescriptorLine(const std::string& info) {
  const std::string key = "  descriptor  ";
  const size_t at = info.find(key);
  if (at == std::string::npos) return "";
  return info.substr(at + key.size(), info.find('\n', at) - at - key.size());
}

// 8x4 RGB 8-bit frames: 96 bytes each.
constexpr size_t kRgbFrame = 96;
const char* const kRgb = "8x4_rgb_8bpc_Packed_RGB_LSB";

TEST_F(CliTest, SequencesAreCountedSplitAndPicked) {
  const std::vector<uint8_t> bytes = Noise(3 * kRgbFrame, 1);
  const std::string seq = WriteFrame("seq", kRgb, bytes);

  const RunResult info = RunTool({"info", seq});
  EXPECT_EQ(info.exitCode, 0) << info.err;
  EXPECT_TRUE(Contains(info.out, "  frames      3 of 96 bytes\n")) << info.out;
  EXPECT_TRUE(Contains(info.out, "  checksums   of frame 0\n")) << info.out;

  // A whole sequence stays one raw file; a range of it too; one frame is one frame.
  const RunResult all = RunTool({"convert", seq, dir_ / "all.bin", "--plain-name"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_TRUE(Contains(all.out, "frames 0 to 2 -> " + (dir_ / "all.bin"))) << all.out;
  EXPECT_EQ(ReadBytes(dir_ / "all.bin"), bytes);
  ASSERT_EQ(RunTool({"convert", seq, dir_ / "tail.bin", "--plain-name", "--frames", "1:"}).exitCode,
            0);
  EXPECT_EQ(ReadBytes(dir_ / "tail.bin"), Slice(bytes, kRgbFrame, 2 * kRgbFrame));
  ASSERT_EQ(RunTool({"convert", seq, dir_ / "one.bin", "--plain-name", "--frame", "2"}).exitCode,
            0);
  EXPECT_EQ(ReadBytes(dir_ / "one.bin"), Slice(bytes, 2 * kRgbFrame, kRgbFrame));

  // Pictures are numbered, one a frame, each the frame it shows.
  const RunResult split = RunTool({"convert", seq, dir_ / "f.ppm", "--frames", ":2"});
  ASSERT_EQ(split.exitCode, 0) << split.err;
  EXPECT_TRUE(Contains(split.out, " -> " + (dir_ / "f-0000.ppm") + " to " + (dir_ / "f-0001.ppm")))
      << split.out;
  for (int i : {0, 1}) {
    const std::string picture = dir_ / ("f-000" + std::to_string(i) + ".ppm");
    ASSERT_EQ(RunTool({"convert", picture, dir_ / "p.bin", "--plain-name"}).exitCode, 0);
    EXPECT_EQ(ReadBytes(dir_ / "p.bin"), Slice(bytes, i * kRgbFrame, kRgbFrame)) << picture;
  }

  // info, pixel and compare pick frames the same way.
  const RunResult frames = RunTool({"info", seq, "--frames", "1:3"});
  ASSERT_EQ(frames.exitCode, 0) << frames.err;
  EXPECT_TRUE(Contains(frames.out, "  frame 1     CRC-32C 0x")) << frames.out;
  EXPECT_TRUE(Contains(frames.out, "  frame 2     CRC-32C 0x")) << frames.out;
  EXPECT_FALSE(Contains(frames.out, "  frame 0 ")) << frames.out;
  const std::string r = std::to_string(bytes[2 * kRgbFrame + 3]);
  const std::string g = std::to_string(bytes[2 * kRgbFrame + 4]);
  const std::string b = std::to_string(bytes[2 * kRgbFrame + 5]);
  EXPECT_EQ(RunTool({"pixel", seq, "0", "1", "--frame", "2"}).out,
            "R " + r + "  G " + g + "  B " + b + "\n");
  const RunResult pixels = RunTool({"pixel", seq, "0", "1", "--frames", "1:3"});
  ASSERT_EQ(Lines(pixels.out).size(), 2u) << pixels.out;
  EXPECT_EQ(Lines(pixels.out)[1], "frame 2: R " + r + "  G " + g + "  B " + b);

  // Frame 1 of a copy with frame 1 changed differs; frames 0 and 2 match.
  std::vector<uint8_t> changed = bytes;
  changed[kRgbFrame + 7] ^= 0x40;
  const std::string other = WriteFrame("other", kRgb, changed);
  const RunResult compare = RunTool({"compare", seq, other, "--frames", "0:3"});
  EXPECT_EQ(compare.exitCode, 1) << compare.err;
  EXPECT_TRUE(Contains(compare.out, "\n1 of 3 frames differs\n")) << compare.out;
  EXPECT_EQ(RunTool({"compare", seq, other, "--frame", "2"}).exitCode, 0);
  EXPECT_EQ(RunTool({"compare", seq, other, "--frame", "1"}).exitCode, 1);

  const struct {
    std::vector<std::string> args;
    int exitCode;
    std::string message;
  } refused[] = {
      {{"info", seq, "--frame", "3"}, 1, seq + ": the file holds 3 frames (0 to 2), not frame 3"},
      {{"convert", seq, dir_ / "x.bin", "--frames", "2:1"}, 2, "picks no frame"},
      {{"pixel", seq, "0", "0", "--frame", "1", "--frames", "0:1"}, 2, "do not go together"},
      {{"compare", seq, other, "--frames", "0:2", "--diff", dir_ / "d.bmp"},
       2,
       "--diff draws one picture"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.message);
    const RunResult result = RunTool(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_TRUE(Contains(result.err, c.message)) << result.err;
  }
}

TEST_F(CliTest, FilesThatAreNoWholeNumberOfFramesAreNamedAsSuch) {
  // Two frames and a half, and a part of one frame.
  const std::string cut = WriteFrame("cut", kRgb, Noise(2 * kRgbFrame + 40, 2));
  const std::string shortFile = WriteFrame("short", kRgb, Noise(50, 3));
  const RunResult info = RunTool({"info", cut});
  EXPECT_EQ(info.exitCode, 1);
  EXPECT_TRUE(Contains(info.out, "  frames      2 of 96 bytes, and 40 bytes more\n")) << info.out;
  EXPECT_TRUE(Contains(info.err,
                       "the size is not a whole number of frames (40 bytes after "
                       "frame 1)"))
      << info.err;
  const RunResult convertCut = RunTool({"convert", cut, dir_ / "x.bin"});
  EXPECT_EQ(convertCut.exitCode, 1);
  EXPECT_EQ(convertCut.err, "pxkt convert: " + cut +
                                ": 232 bytes are 2 frames of 96 bytes and 40 bytes more; the file "
                                "is cut or its descriptor is wrong\n");
  const RunResult convertShort = RunTool({"convert", shortFile, dir_ / "x.png"});
  EXPECT_EQ(convertShort.exitCode, 1);
  EXPECT_EQ(convertShort.err, "pxkt convert: " + shortFile + ": 50 bytes, but one " + kRgb +
                                  " frame needs 96; the file is cut or its descriptor is wrong\n");
}

TEST_F(CliTest, DescriptorsAreTakenAsPeopleTypeThem) {
  WriteBytes(dir_ / "plain.bin", Noise(64, 4));
  struct Case {
    const char* typed;
    const char* read;  // the descriptor info shows
  };
  const Case cases[] = {
      {"8x4_YUV422_8BPC_bt709_packed_cby0cry1_lsb", "8x4_yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB"},
      {"8x4_uyvy422_BT709", "8x4_yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB"},
      {"8x4_rgb_8bpc_packed_rgb_lsb", "8x4_rgb_8bpc_Packed_RGB_LSB"},
      {"8x4_Rgb_8bpc_packed_rgba_LSB", "8x4_rgb_8bpc_Packed_RGBA_LSB"},
      {"8x4_Y-ONLY_10bpc_packed_y-only_LSB", "8x4_y-only_10bpc_Packed_Y-Only_LSB"},
      {"8x4_UYVY422", "8x4_yuv422_8bpc_Packed_CbY0CrY1_LSB"},
      {"8x4_yuv420p", "8x4_yuv420_8bpc_Planar_YCbCr_LSB"},
      {"8x4_gray16le", "8x4_y-only_16bpc_Packed_Y-Only_LSB"},
      {"8x4_rgb_16bpc_Packed_QVATX_Hi_MSB", "8x4_rgb_16bpc_Packed_QVATXHi_MSB"},
      {"8x4_rgb_16bpc_Packed_qvatxlo_MSB", "8x4_rgb_16bpc_Packed_QVATXLo_MSB"},
      {"[8x4_rgba]", "8x4_rgb_8bpc_Packed_RGBA_LSB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const RunResult info = RunTool({"info", dir_ / "plain.bin", "--format", c.typed});
    EXPECT_EQ(DescriptorLine(info.out), c.read) << info.out << info.err;
  }
  // What info prints pastes back as it is.
  const RunResult back =
      RunTool({"info", dir_ / "plain.bin", "--format", "8x4_rgb_16bpc_Packed_QVATXHi_MSB"});
  EXPECT_EQ(DescriptorLine(back.out), "8x4_rgb_16bpc_Packed_QVATXHi_MSB") << back.err;
  // A written name with the blank of "QVATX Hi" is printed quoted, as one shell word.
  WriteBytes(dir_ / "rgb16.bin", Noise(8 * 4 * 6, 9));
  const RunResult hi =
      RunTool({"convert", dir_ / "rgb16.bin", dir_ / "hi", "--from", "8x4_rgb_16bpc_Packed_RGB_MSB",
               "--to", "QVATX_HI_rgb_16bpc_packed_msb"});
  ASSERT_EQ(hi.exitCode, 0) << hi.err;
  EXPECT_TRUE(Contains(hi.out, " -> '" + (dir_ / "hi[8x4_rgb_16bpc_Packed_QVATX Hi_MSB].bin") +
                                   "' (rgb_16bpc_Packed_RGB_MSB to rgb_16bpc_Packed_QVATXHi_MSB, "))
      << hi.out;
}

TEST_F(CliTest, EveryFormatListedPastesBack) {
  const RunResult all = RunTool({"formats"});
  ASSERT_EQ(all.exitCode, 0) << all.err;
  EXPECT_FALSE(Contains(all.out, "QVATX Hi")) << "a listed name holds a blank";
  std::set<std::string> sources;
  for (const std::string& line : Lines(all.out)) {
    const std::string ending = " to:";
    if (line.size() > ending.size() && line.compare(line.size() - 4, 4, ending) == 0 &&
        line[0] != '(' && !Contains(line, "(sampling")) {
      sources.insert(line.substr(0, line.size() - 4));
    }
  }
  ASSERT_GT(sources.size(), 100u);
  for (const std::string& source : sources) {
    const RunResult from = RunTool({"formats", "--from", source});
    EXPECT_EQ(from.exitCode, 0) << source << ": " << from.err;
  }
}

TEST_F(CliTest, PixFmtsAndTokensListWhatTheToolTakes) {
  WriteBytes(dir_ / "plain.bin", Noise(8 * 4 * 8, 5));
  const RunResult pixFmts = RunTool({"formats", "--pix-fmts"});
  ASSERT_EQ(pixFmts.exitCode, 0) << pixFmts.err;
  size_t mappings = 0;
  for (const std::string& line : Lines(pixFmts.out)) {
    std::istringstream words(line);
    std::string name, descriptor, rest;
    if (line.rfind("  ", 0) != 0 || !(words >> name >> descriptor) || (words >> rest)) continue;
    ++mappings;
    SCOPED_TRACE(name);
    const RunResult byName = RunTool({"info", dir_ / "plain.bin", "--format", "8x4_" + name});
    EXPECT_EQ(DescriptorLine(byName.out), "8x4_" + descriptor) << byName.err;
  }
  EXPECT_GE(mappings, 20u) << pixFmts.out;
  for (const char* name : {"yuv420p", "yuv422p10le", "uyvy422", "rgb24", "rgb48le", "gray",
                           "gray16le", "bgra", "yuv444p16le"}) {
    EXPECT_TRUE(Contains(pixFmts.out, std::string("  ") + name + " ")) << name;
  }

  // Every example of the token list is a descriptor the tool takes.
  const RunResult tokens = RunTool({"formats", "--tokens"});
  ASSERT_EQ(tokens.exitCode, 0) << tokens.err;
  size_t examples = 0;
  for (const std::string& line : Lines(tokens.out)) {
    const size_t at = line.find("e.g. ");
    if (at == std::string::npos) continue;
    ++examples;
    const std::string example = line.substr(at + 5);
    const RunResult parsed = RunTool({"formats", "--from", example});
    EXPECT_NE(parsed.exitCode, 2) << example << ": " << parsed.err;
  }
  EXPECT_GE(examples, 30u);
  for (const char* token : {"QVARX", "QVATXHi", "CbY0CrY1", "BT2020", "Planar", "MSB"}) {
    EXPECT_TRUE(Contains(tokens.out, std::string("  ") + token + " ")) << token;
  }
}

TEST_F(CliTest, PlainNamesAndStandardOutputCarryNoDescriptor) {
  const std::vector<uint8_t> bytes = Noise(kRgbFrame, 6);
  const std::string in = WriteFrame("in", kRgb, bytes);
  const RunResult plain =
      RunTool({"convert", in, dir_ / "out.yuv", "--plain-name", "--to", "bgr24"});
  ASSERT_EQ(plain.exitCode, 0) << plain.err;
  EXPECT_TRUE(Contains(plain.out, " -> " + (dir_ / "out.yuv") + " (")) << plain.out;
  EXPECT_TRUE(Contains(plain.out, "); read it back with --format 8x4_rgb_8bpc_Packed_BGR_LSB\n"))
      << plain.out;
  // The printed descriptor reads the file back to the same pixels.
  const RunResult back = RunTool({"convert", dir_ / "out.yuv", dir_ / "back.bin", "--plain-name",
                                  "--from", "8x4_rgb_8bpc_Packed_BGR_LSB", "--to", "rgb24"});
  ASSERT_EQ(back.exitCode, 0) << back.err;
  EXPECT_EQ(ReadBytes(dir_ / "back.bin"), bytes);

  // Standard output gets the bytes alone; the report goes to the error stream.
  const RunResult out = RunTool({"convert", in, "-"});
  ASSERT_EQ(out.exitCode, 0) << out.err;
  EXPECT_EQ(out.out, std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(Contains(out.err, " -> standard output (raw)")) << out.err;
  const RunResult pattern = RunTool({"pattern", "ramps", "--format", kRgb, "-"}, In(dir_.path()));
  ASSERT_EQ(pattern.exitCode, 0) << pattern.err;
  ASSERT_EQ(
      RunTool({"pattern", "ramps", "--format", kRgb, "ramps.bin", "--plain-name"}, In(dir_.path()))
          .exitCode,
      0);
  const std::vector<uint8_t> ramps = ReadBytes(dir_ / "ramps.bin");
  EXPECT_EQ(ramps.size(), kRgbFrame);
  EXPECT_EQ(pattern.out, std::string(ramps.begin(), ramps.end()));
  // Nothing was written under a name made from "-".
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  for (const std::string& name : names) EXPECT_NE(name.rfind("-", 0), 0u) << name;
}

TEST_F(CliTest, PatternsAndStreamsGoToPngAndY4mAndBack) {
  // A picture and a stream hold the frame itself: read back, they give its bytes again.
  const struct {
    const char* format;
    const char* picture;
  } cases[] = {
      {"8x4_rgb24", "p.png"},
      {"8x4_rgb48le", "p.png"},
      {"8x4_yuv420p_BT709", "p.y4m"},
      {"8x4_yuv444p10le_BT709", "p.y4m"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.format);
    ASSERT_EQ(RunTool({"pattern", "ramp", "--format", c.format, "raw.bin", "--plain-name"},
                      In(dir_.path()))
                  .exitCode,
              0);
    const RunResult made =
        RunTool({"pattern", "ramp", "--format", c.format, c.picture}, In(dir_.path()));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    EXPECT_TRUE(Contains(made.out, std::string(" -> ") + c.picture + "\n")) << made.out;
    ASSERT_EQ(RunTool({"convert", c.picture, "back.bin", "--plain-name"}, In(dir_.path())).exitCode,
              0);
    EXPECT_EQ(ReadBytes(dir_ / "back.bin"), ReadBytes(dir_ / "raw.bin"));
  }
  // A y4m stream on standard input carries its own format.
  const std::vector<uint8_t> stream = ReadBytes(dir_ / "p.y4m");
  RunOptions options = In(dir_.path());
  options.input = std::string(stream.begin(), stream.end());
  const RunResult piped = RunTool({"convert", "-", "-"}, options);
  ASSERT_EQ(piped.exitCode, 0) << piped.err;
  const std::vector<uint8_t> raw = ReadBytes(dir_ / "raw.bin");
  EXPECT_EQ(piped.out, std::string(raw.begin(), raw.end()));
  EXPECT_TRUE(Contains(piped.err, "standard input -> standard output (raw)")) << piped.err;

  // Luma frames are written as grey pictures, which read back as RGB with R = G = B.
  for (const char* grey : {"gray", "gray16le"}) {
    SCOPED_TRACE(grey);
    const std::string rgb = std::string(grey) == "gray" ? "8x4_rgb24" : "8x4_rgb48le";
    ASSERT_EQ(
        RunTool({"pattern", "ramp", "--format", rgb, "rgb.bin", "--plain-name"}, In(dir_.path()))
            .exitCode,
        0);
    for (const char* out : {"y.png", "y.bin"}) {
      const RunResult r = RunTool({"convert", "rgb.bin", out, "--from", rgb, "--to", grey,
                                   "--colorimetry", "bt709", "--plain-name"},
                                  In(dir_.path()));
      ASSERT_EQ(r.exitCode, 0) << r.err;
    }
    ASSERT_EQ(RunTool({"convert", "y.png", "back.bin", "--plain-name"}, In(dir_.path())).exitCode,
              0);
    const std::vector<uint8_t> luma = ReadBytes(dir_ / "y.bin");
    const std::vector<uint8_t> back = ReadBytes(dir_ / "back.bin");
    const size_t sample = std::string(grey) == "gray" ? 1 : 2;
    ASSERT_EQ(back.size(), 3 * luma.size());
    for (size_t i = 0; i < luma.size(); i += sample) {
      for (size_t c = 0; c < 3; ++c) {
        ASSERT_EQ(back[3 * i + c * sample], luma[i]) << i;
        if (sample == 2) {
          ASSERT_EQ(back[3 * i + c * sample + 1], luma[i + 1]) << i;
        }
      }
    }
  }
}

TEST_F(CliTest, PalettePicturesWithTransparencyReadAsTheColoursTheyShow) {
  // 2 x 1, palette (1, 2, 3) and (4, 5, 6), the first entry transparent through tRNS.
  const std::vector<uint8_t> png = {
      0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
      0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x03, 0x00, 0x00, 0x00, 0xc3,
      0xfc, 0x8f, 0xb8, 0x00, 0x00, 0x00, 0x06, 0x50, 0x4c, 0x54, 0x45, 0x01, 0x02, 0x03, 0x04,
      0x05, 0x06, 0x95, 0x53, 0x6f, 0x48, 0x00, 0x00, 0x00, 0x01, 0x74, 0x52, 0x4e, 0x53, 0x00,
      0x40, 0xe6, 0xd8, 0x66, 0x00, 0x00, 0x00, 0x0b, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63,
      0x60, 0x60, 0x04, 0x00, 0x00, 0x04, 0x00, 0x02, 0xbf, 0x7a, 0x3f, 0x4a, 0x00, 0x00, 0x00,
      0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
  WriteBytes(dir_ / "pal.png", png);
  const RunResult convert =
      RunTool({"convert", "pal.png", "rgb.bin", "--plain-name"}, In(dir_.path()));
  ASSERT_EQ(convert.exitCode, 0) << convert.err;
  EXPECT_EQ(ReadBytes(dir_ / "rgb.bin"), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CliTest, TheFfmpegLineIsPrintedForPlainRawFilesOnly) {
  const std::string in = WriteFrame("in", kRgb, Noise(kRgbFrame, 10));
  const RunResult raw = RunTool({"info", in});
  EXPECT_TRUE(
      Contains(raw.out, "  ffmpeg      ffmpeg -f rawvideo -pix_fmt rgb24 -s 8x4 -i '" + in + "'\n"))
      << raw.out;
  // Pictures and streams hold headers, which ffmpeg's rawvideo input would read as pixels.
  for (const char* name : {"p.bmp", "p.ppm", "p.png", "p.y4m"}) {
    SCOPED_TRACE(name);
    const RunResult made = RunTool(
        {"convert", in, name, "--colorimetry", "bt709", "--type", std::string(name).substr(2)},
        In(dir_.path()));
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const RunResult info = RunTool({"info", name}, In(dir_.path()));
    ASSERT_EQ(info.exitCode, 0) << info.err;
    EXPECT_FALSE(Contains(info.out, "ffmpeg")) << info.out;
  }
}

TEST_F(CliTest, UnknownOutputExtensionsAreRefused) {
  const std::string in = WriteFrame("in", kRgb, Noise(kRgbFrame, 7));
  for (const char* name : {"out.gif", "out.jpg", "out.mp4", "out.png.tmp"}) {
    SCOPED_TRACE(name);
    const RunResult r = RunTool({"convert", in, dir_ / name});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_TRUE(Contains(r.err, "unable to choose an output format for '" + (dir_ / name) + "'"))
        << r.err;
  }
  const RunResult pattern = RunTool({"pattern", "ramps", "--format", kRgb, dir_ / "p.tiff"});
  EXPECT_EQ(pattern.exitCode, 2);
  EXPECT_TRUE(Contains(pattern.err, "unable to choose an output format")) << pattern.err;
  // --type names the format whatever the extension; known extensions choose it themselves.
  const RunResult typed =
      RunTool({"convert", in, dir_ / "out.dat", "--type", "y4m", "--colorimetry", "bt709"});
  EXPECT_EQ(typed.exitCode, 0) << typed.err;
  EXPECT_TRUE(Contains(typed.out, " -> " + (dir_ / "out.dat") + " (")) << typed.out;
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names.size(), 2u);  // the input and out.dat
}

TEST_F(CliTest, BrokenPicturesAndStreamsGetOneLineReasons) {
  const std::string in = WriteFrame("in", kRgb, Noise(kRgbFrame, 8));
  ASSERT_EQ(RunTool({"convert", in, dir_ / "good.png"}).exitCode, 0);
  ASSERT_EQ(RunTool({"convert", in, dir_ / "good.y4m", "--colorimetry", "bt709"}).exitCode, 0);
  const std::vector<uint8_t> png = ReadBytes(dir_ / "good.png");
  const std::vector<uint8_t> y4m = ReadBytes(dir_ / "good.y4m");
  auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  };
  const Case cases[] = {
      {"cut.png", Slice(png, 0, png.size() - 20), "bad PNG file: "},
      {"head.png", Slice(png, 0, 12), "bad PNG file: "},
      {"cut.y4m", Slice(y4m, 0, y4m.size() - 10), "frame 0 is truncated: "},
      {"huge.y4m", text("YUV4MPEG2 W99999999999 H2 C444\nFRAME\n"),
       "header field W is out of range: 99999999999 (1 to 32768)"},
      {"word.y4m", text("YUV4MPEG2 Wten H2\nFRAME\n"), "header field W is not a number: 'ten'"},
      {"space.y4m", text("YUV4MPEG2 W4 H2 C411\nFRAME\n"), "colour space C411 is not supported"},
      {"odd.y4m", text("YUV4MPEG2 W3 H2 C420\nFRAME\n"),
       "subsampled chroma needs an even width and height, not 3x2"},
      {"empty.y4m", text("YUV4MPEG2 W4 H2 C444\n"), "the stream holds no frame"},
      {"noend.y4m", text("YUV4MPEG2 W4 H2 C444"), "the header line has no end"},
      {"tag.y4m", text("YUV4MPEG2 W2 H1 Cmono\nFRAMX\nab"), "frame 0 does not start with FRAME"},
      {"field.y4m", text("YUV4MPEG2 W2 H1 Cmono Q3\nFRAME\nab"), "unknown header field 'Q3'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes(dir_ / c.name, c.bytes);
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"info", dir_ / c.name},
          std::vector<std::string>{"convert", dir_ / c.name, dir_ / "x.bin"},
          std::vector<std::string>{"pixel", dir_ / c.name, "0", "0"}}) {
      const RunResult r = RunTool(args);
      EXPECT_EQ(r.exitCode, 1) << args[0];
      EXPECT_TRUE(Contains(r.err, (dir_ / c.name) + ": " + c.reason)) << args[0] << ": " << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
  }
}

}  // namespace
}  // namespace pxkt_cli_test
