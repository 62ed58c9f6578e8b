// Chains of registered conversions: the routes convert and pattern take where no registered
// pair joins two formats, what they print and refuse, and what the finder promises for every
// pair of formats the registry knows.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "api/process_registries.h"
#include "cli/cli_fixture.h"
#include "conversion_chains.h"

namespace pxkt_cli_test {
namespace {

using pxkt::FormatKey;
using pxkt_cli::ConversionGraph;
using pxkt_cli::Route;
using pxkt_cli::StepKind;

std::vector<uint8_t> Noise(size_t n, uint32_t seed) {
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) {
    seed = seed * 1103515245u + 12345u;
    b = static_cast<uint8_t>(seed >> 16);
  }
  return bytes;
}

FormatKey Key(uint32_t bits, uint32_t colorFormat, uint32_t sampling, uint32_t packing,
              uint32_t order, uint32_t alignment) {
  return FormatKey::Of(Params(0, 0, bits, colorFormat, sampling, packing, order, alignment));
}

PXKT_ImageParameters WithKey(PXKT_ImageParameters p, const FormatKey& k) {
  p.bitsPerComponent = k.bitsPerComponent;
  p.colorFormat = k.colorFormat;
  p.sampling = k.sampling;
  p.packing = k.packing;
  p.order = k.order;
  p.alignment = k.alignment;
  return p;
}

std::string Descriptor(const PXKT_ImageParameters& p) {
  const std::string name = PXKT_GenerateFileName("", &p);
  return name.size() > 6 ? name.substr(1, name.size() - 6) : "";
}

// One step done by hand: a registered conversion into `to`, the alignment change, or the
// 3-tap subsampler.
struct HandStep {
  PXKT_ImageParameters to;
  bool alignment;
  bool threeTap = false;
};

// Runs the steps with the library's own entry points and returns the last frame's bytes.
std::vector<uint8_t> ByHand(const PXKT_ImageParameters& source, const std::vector<uint8_t>& bytes,
                            const std::vector<HandStep>& steps) {
  std::vector<uint8_t> current = bytes;
  PXKT_ImageParameters params = source;
  for (const HandStep& step : steps) {
    Buffer from(params, current);
    if (step.alignment) {
      uint8_t* shifted = PXKT_ChangeAlign(&from.image);
      EXPECT_NE(shifted, nullptr);
      if (shifted == nullptr) return {};
      current.assign(shifted, shifted + from.image.size);
      PXKT_ReleaseBuffer(shifted);
    } else {
      Buffer to(step.to);
      EXPECT_EQ(step.threeTap ? PXKT_Convert_3Tap(&from.image, &to.image)
                              : PXKT_Convert(&from.image, &to.image),
                0)
          << Descriptor(step.to);
      current = to.bytes;
    }
    params = step.to;
  }
  return current;
}

// A chain's frame equals the library's steps run by hand, and the route is printed on one line.
TEST_F(CliTest, ChainsRunTheStepsTheLibraryRunsByHand) {
  const PXKT_ImageParameters rgb8 = Rgb8(16, 8);
  const PXKT_ImageParameters rgb8Msb = WithKey(rgb8, Key(8, ColorFormat::RGB, Sampling::Sampling444,
                                                         Packing::Packed, PixelOrder::RGB,
                                                         Alignment::MSB));
  // RGBA sorts before RGB among the equally short routes.
  const PXKT_ImageParameters rgba10 = WithKey(rgb8, Key(10, ColorFormat::RGB, Sampling::Sampling444,
                                                        Packing::Packed, PixelOrder::RGBA,
                                                        Alignment::LSB));
  const PXKT_ImageParameters qvatx = WithKey(
      rgb8, Key(16, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::QVATXHi,
                Alignment::MSB));
  PXKT_ImageParameters yuv444 =
      Params(16, 8, 8, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
             PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT709);
  const PXKT_ImageParameters cby8 =
      WithKey(yuv444, Key(8, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                          PixelOrder::CbY0CrY1, Alignment::LSB));
  const PXKT_ImageParameters qvarx8 =
      WithKey(yuv444, Key(8, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed,
                          PixelOrder::QVARX, Alignment::MSB));
  // Limited range and BT.601 must reach the one step that changes the colour model.
  PXKT_ImageParameters limited601 = WithKey(
      rgb8, Key(10, ColorFormat::YCbCr, Sampling::Sampling422, Packing::Packed, PixelOrder::QVARX,
                Alignment::LSB));
  limited601.colorimetry = Colorimetry::BT601;
  limited601.fullRange = 0;
  PXKT_ImageParameters qvarx10 = limited601;
  qvarx10.alignment = Alignment::MSB;

  struct Case {
    PXKT_ImageParameters source;
    std::string to;
    std::vector<std::string> options;
    std::vector<HandStep> steps;
    std::string route;
  };
  const Case cases[] = {
      {rgb8,
       "rgb_16bpc_Packed_QVATX Hi_MSB",
       {},
       {{rgb8Msb, true}, {qvatx, false}},
       "rgb_8bpc_Packed_RGB_LSB -> rgb_8bpc_Packed_RGB_MSB -> rgb_16bpc_Packed_QVATXHi_MSB"},
      {yuv444,
       "yuv422_8bpc_Packed_QVARX_MSB",
       {},
       {{cby8, false}, {qvarx8, false}},
       "yuv444_8bpc_BT709_Planar_YCbCr_LSB -> yuv422_8bpc_BT709_Packed_CbY0CrY1_LSB -> "
       "yuv422_8bpc_BT709_Packed_QVARX_MSB"},
      {rgb8,
       "yuv422_10bpc_BT601_Packed_QVARX_MSB",
       {"--range", "limited"},
       {{rgba10, false}, {limited601, false}, {qvarx10, true}},
       "rgb_8bpc_Packed_RGB_LSB -> rgb_10bpc_Packed_RGBA_LSB -> "
       "yuv422_10bpc_BT601_Packed_QVARX_LSB -> yuv422_10bpc_BT601_Packed_QVARX_MSB"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    const std::vector<uint8_t> bytes =
        Noise(static_cast<size_t>(PXKT_GetRequiredBufferSize(&c.source)), 7);
    const std::string in = WriteFrame("in", Descriptor(c.source), bytes);
    std::vector<std::string> args = {"convert", in, dir_ / "out", "--to", c.to};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const RunResult r = RunTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "pxkt: route: " + c.route + "\n");
    const PXKT_ImageParameters& last = c.steps.back().to;
    EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "out").c_str(), &last)),
              ByHand(c.source, bytes, c.steps));
  }
}

// A registered pair is used as it is; --direct refuses a chain and says which one it would be;
// no route at all is a clear failure. Nothing is written when the conversion is refused.
TEST_F(CliTest, ChainsOnlyWhereNoPairIsRegisteredAndNeverUnderDirect) {
  const std::vector<uint8_t> bytes = Noise(16 * 8 * 3, 3);
  const std::string in = WriteFrame("in", "16x8_rgb_8bpc_Packed_RGB_LSB", bytes);
  const std::string yuv = WriteFrame("in", "16x8_yuv444_8bpc_BT709_Planar_YCbCr_LSB", bytes);

  const RunResult direct = RunTool({"convert", in, dir_ / "bgr", "--to", "rgb_8bpc_Packed_BGR_LSB"});
  ASSERT_EQ(direct.exitCode, 0) << direct.err;
  EXPECT_EQ(direct.err, "");
  PXKT_ImageParameters bgr = Rgb8(16, 8);
  bgr.order = PixelOrder::BGR;
  Buffer source(Rgb8(16, 8), bytes), expected(bgr);
  ASSERT_EQ(PXKT_Convert(&source.image, &expected.image), 0);
  EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "bgr").c_str(), &bgr)), expected.bytes);

  struct Refusal {
    std::vector<std::string> args;
    std::string message;
  };
  const Refusal refusals[] = {
      {{"convert", in, dir_ / "q", "--to", "rgb_16bpc_Packed_QVATX Hi_MSB", "--direct"},
       "pxkt convert: cannot convert rgb_8bpc_Packed_RGB_LSB to rgb_16bpc_Packed_QVATXHi_MSB "
       "directly: no registered conversion joins them (--direct); without --direct the tool "
       "converts through rgb_8bpc_Packed_RGB_LSB -> rgb_8bpc_Packed_RGB_MSB -> "
       "rgb_16bpc_Packed_QVATXHi_MSB\n"},
      {{"pattern", "smpte-75", "--format", "16x8_yuv422_10bpc_BT709_Packed_QVARX_MSB", dir_ / "p",
        "--direct"},
       "pxkt pattern: cannot draw smpte-75 as yuv422_10bpc_BT709_Packed_QVARX_MSB directly: the "
       "pattern is drawn as rgb_10bpc_Packed_RGB_LSB and no registered conversion "
       "joins that to it (--direct); without --direct the tool converts through "
       "rgb_10bpc_Packed_RGB_LSB -> yuv422_10bpc_BT709_Packed_QVARX_LSB -> "
       "yuv422_10bpc_BT709_Packed_QVARX_MSB\n"},
      // Raw frames come only from the raw capture layout.
      {{"convert", in, dir_ / "r", "--to", "raw_8bpc_Packed_PlainRaw_MSB"},
       "pxkt convert: cannot convert rgb_8bpc_Packed_RGB_LSB to raw_8bpc_Packed_PlainRaw_MSB: no "
       "registered conversion joins them, and no chain of registered conversions keeps "
       "everything the destination holds (no step below 8 bits, no chroma subsampled beyond "
       "4:4:4, no colour model but those of the two ends); it is made only from "
       "raw_8bpc_Packed_PlainRaw_LSB, raw_6bpc_Packed_QVARX_MSB, raw_8bpc_Packed_QVARX_MSB\n"},
      // Luma comes from RGB only, and a detour through RGB would change the luma.
      {{"convert", yuv, dir_ / "l", "--to", "y-only_8bpc_Planar_Y-Only_LSB"},
       "pxkt convert: cannot convert yuv444_8bpc_BT709_Planar_YCbCr_LSB to "
       "y-only_8bpc_Planar_Y-Only_LSB: no registered conversion joins them, and no chain "
       "of registered conversions keeps everything the destination holds (no step below 8 "
       "bits, no chroma subsampled beyond 4:4:4, no colour model but those of the two ends); "
       "`pxkt formats --to y-only_8bpc_Planar_Y-Only_LSB` lists what converts to it\n"},
      // The receive layout in MSB comes only from its LSB form, and that only from RGB.
      {{"convert", yuv, dir_ / "m", "--to", "yuv422_10bpc_Packed_QVARX_MSB"},
       "pxkt convert: cannot convert yuv444_8bpc_BT709_Planar_YCbCr_LSB to "
       "yuv422_10bpc_BT709_Packed_QVARX_MSB: no registered conversion joins them, and no chain "
       "of registered conversions keeps everything the destination holds (no step below 8 "
       "bits, no chroma subsampled beyond 4:2:2, no colour model but those of the two ends); "
       "it is made only by realigning yuv422_10bpc_Packed_QVARX_LSB, and `pxkt formats --to "
       "yuv422_10bpc_Packed_QVARX_LSB` lists what converts to that\n"},
      // The bars are YCbCr; the receive layout is reached from RGB only.
      {{"pattern", "bars", "--format", "16x8_yuv422_10bpc_BT709_Packed_QVARX_MSB", dir_ / "b"},
       "pxkt pattern: cannot draw bars as yuv422_10bpc_BT709_Packed_QVARX_MSB: no chain of "
       "registered conversions leads there from a format the pattern is drawn in (10-bit planar "
       "YCbCr) while keeping everything the format holds\n"},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.message);
    const RunResult r = RunTool(refusal.args);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, refusal.message);
    EXPECT_EQ(r.out, "");
  }
  size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) {
    files += entry.path().filename().string().rfind("in[", 0) == 0 ? 0 : 1;
  }
  EXPECT_EQ(files, 1u) << "only the BGR frame is written";
}

// Raw captures reach the repackers, registered under a sampling no descriptor names, without
// a printed chain and under --direct; the PlainRaw LSB form, whose 16-bit samples are stored
// most significant byte first, is not reached by shifting little-endian words.
TEST_F(CliTest, RawFramesReachTheRepackersWhateverTheirSampling) {
  const PXKT_ImageParameters capture = Params(7, 2, 10, ColorFormat::Raw, Sampling::Unspecified,
                                              Packing::Packed, PixelOrder::QVARX, Alignment::MSB);
  const std::vector<uint8_t> bytes =
      Noise(static_cast<size_t>(PXKT_GetRequiredBufferSize(&capture)), 11);
  ASSERT_EQ(bytes.size(), 4u * 3 * 2);
  const std::string in = WriteFrame("raw", Descriptor(capture), bytes);
  PXKT_ImageParameters registered = capture;
  registered.sampling = Sampling::Sampling444;
  PXKT_ImageParameters plain = Params(7, 2, 16, ColorFormat::Raw, Sampling::Sampling444,
                                      Packing::Packed, PixelOrder::PlainRaw, Alignment::MSB);
  const std::vector<uint8_t> expected = ByHand(registered, bytes, {{plain, false}});
  ASSERT_EQ(expected.size(), 7u * 2 * 2);
  plain.sampling = Sampling::Unspecified;
  for (const char* option : {"--to", "--direct"}) {
    std::vector<std::string> args = {"convert", in, dir_ / "plain", "--to",
                                     "raw_16bpc_Packed_PlainRaw_MSB"};
    if (std::string(option) == "--direct") args.push_back(option);
    const RunResult r = RunTool(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_FALSE(Contains(r.err, "route")) << r.err;
    EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "plain").c_str(), &plain)), expected);
  }
  const RunResult lsb = RunTool({"convert", in, dir_ / "lsb", "--to", "raw_16bpc_Packed_PlainRaw_LSB"});
  EXPECT_EQ(lsb.exitCode, 1);
  EXPECT_TRUE(Contains(lsb.err, "no chain of registered conversions")) << lsb.err;
}

// A raw frame holds the pattern's luma: the Y plane of the full-range drawing, packed by the
// tool into the capture layout (read back by the library's own unpacker) and repacked from
// there by the registered conversions.
TEST_F(CliTest, RawFramesTakeThePatternsLuma) {
  struct Case {
    uint32_t bits;
    uint32_t order;
    uint32_t alignment;
    std::string route;  // "" when none is printed
  };
  const Case cases[] = {
      {10, PixelOrder::QVARX, Alignment::MSB, ""},
      {16, PixelOrder::PlainRaw, Alignment::MSB, ""},
      {8, PixelOrder::PlainRaw, Alignment::LSB,
       "pxkt: route: raw_8bpc_Packed_QVARX_MSB -> raw_8bpc_Packed_PlainRaw_MSB -> "
       "raw_8bpc_Packed_PlainRaw_LSB\n"},
  };
  for (const Case& c : cases) {
    const PXKT_ImageParameters luma =
        Params(7, 3, c.bits, ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar,
               PixelOrder::YCbCr, Alignment::LSB, Colorimetry::BT709);
    const PXKT_ImageParameters raw = Params(7, 3, c.bits, ColorFormat::Raw, Sampling::Unspecified,
                                            Packing::Packed, c.order, c.alignment);
    SCOPED_TRACE(Descriptor(raw));
    ASSERT_EQ(RunTool({"pattern", "smpte-75", "--format", Descriptor(luma), dir_ / "y", "--range",
                       "full"})
                  .exitCode,
              0);
    std::vector<uint8_t> plane = ReadBytes(PXKT_GenerateFileName((dir_ / "y").c_str(), &luma));
    const size_t unit = c.bits > 8 ? 2 : 1;
    ASSERT_EQ(plane.size(), 3u * 7 * 3 * unit);
    plane.resize(7 * 3 * unit);

    const RunResult r = RunTool({"pattern", "smpte-75", "--format", Descriptor(raw), dir_ / "r"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, c.route + "pxkt: note: raw samples are the pattern's luma (BT.709, full "
                               "range)\n");
    const std::vector<uint8_t> bytes =
        ReadBytes(PXKT_GenerateFileName((dir_ / "r").c_str(), &raw));
    if (c.order == PixelOrder::PlainRaw) {
      EXPECT_EQ(bytes, plane);
      continue;
    }
    // Grey RGB at the capture's depth: every component is the sample.
    ASSERT_EQ(bytes.size(), 4u * 3 * 3);
    PXKT_ImageParameters grey = Params(7, 3, c.bits, ColorFormat::RGB, Sampling::Sampling444,
                                       Packing::Packed, PixelOrder::RGB, Alignment::LSB);
    std::vector<uint8_t> expected;
    for (size_t i = 0; i < plane.size(); i += unit) {
      for (int k = 0; k < 3; ++k) expected.insert(expected.end(), &plane[i], &plane[i] + unit);
    }
    EXPECT_EQ(ByHand(raw, bytes, {{grey, false}}), expected);
    EXPECT_NE(std::set<uint8_t>(bytes.begin(), bytes.end()).size(), 1u);
  }
}

// What a pattern drawn through a chain holds: the pattern drawn in the first format of the
// route, converted step by step.
TEST_F(CliTest, PatternsReachDeviceLayoutsThroughAPrintedChain) {
  const RunResult drawn =
      RunTool({"pattern", "ramps", "--format", "16x8_rgb_16bpc_Packed_RGB_LSB", dir_ / "a"});
  ASSERT_EQ(drawn.exitCode, 0) << drawn.err;
  const PXKT_ImageParameters rgb16 = Params(16, 8, 16, ColorFormat::RGB, Sampling::Sampling444,
                                            Packing::Packed, PixelOrder::RGB, Alignment::LSB);
  const std::vector<uint8_t> ramps = ReadBytes(PXKT_GenerateFileName((dir_ / "a").c_str(), &rgb16));
  PXKT_ImageParameters qvatx = rgb16;
  qvatx.order = PixelOrder::QVATXHi;
  qvatx.alignment = Alignment::MSB;
  PXKT_ImageParameters msb = rgb16;
  msb.alignment = Alignment::MSB;

  const RunResult r = RunTool(
      {"pattern", "ramps", "--format", "16x8_rgb_16bpc_Packed_QVATX Hi_MSB", dir_ / "q"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err,
            "pxkt: route: rgb_16bpc_Packed_RGB_LSB -> rgb_16bpc_Packed_RGB_MSB -> "
            "rgb_16bpc_Packed_QVATXHi_MSB\n");
  EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "q").c_str(), &qvatx)),
            ByHand(rgb16, ramps, {{msb, true}, {qvatx, false}}));

  // The receive layout comes only from RGB: the tool's bars drawn in RGB, converted into
  // limited-range BT.709, realigned; the note says what RGB clips.
  const PXKT_ImageParameters rgb10 = Params(16, 8, 10, ColorFormat::RGB, Sampling::Sampling444,
                                            Packing::Packed, PixelOrder::RGB, Alignment::LSB);
  ASSERT_EQ(RunTool({"pattern", "smpte-75", "--format", Descriptor(rgb10), dir_ / "r"}).exitCode,
            0);
  PXKT_ImageParameters receive = Params(16, 8, 10, ColorFormat::YCbCr, Sampling::Sampling422,
                                        Packing::Packed, PixelOrder::QVARX, Alignment::LSB,
                                        Colorimetry::BT709);
  receive.fullRange = 0;
  PXKT_ImageParameters receiveMsb = receive;
  receiveMsb.alignment = Alignment::MSB;
  const RunResult device =
      RunTool({"pattern", "smpte-75", "--format", Descriptor(receiveMsb), dir_ / "d"});
  ASSERT_EQ(device.exitCode, 0) << device.err;
  EXPECT_EQ(device.err,
            "pxkt: route: rgb_10bpc_Packed_RGB_LSB -> yuv422_10bpc_BT709_Packed_QVARX_LSB -> "
            "yuv422_10bpc_BT709_Packed_QVARX_MSB\n"
            "pxkt: note: no route from the YCbCr drawing leads there, so the pattern is drawn in "
            "RGB: codes below black and above white are clipped on the way\n");
  EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "d").c_str(), &receiveMsb)),
            ByHand(rgb10, ReadBytes(PXKT_GenerateFileName((dir_ / "r").c_str(), &rgb10)),
                   {{receive, false}, {receiveMsb, true}}));

  // With --3tap the chroma is subsampled by the filter on the way to a packed layout.
  PXKT_ImageParameters yuv444 = Params(16, 8, 10, ColorFormat::YCbCr, Sampling::Sampling444,
                                       Packing::Planar, PixelOrder::YCbCr, Alignment::LSB,
                                       Colorimetry::BT709);
  yuv444.fullRange = 0;
  ASSERT_EQ(RunTool({"pattern", "smpte-75", "--format", Descriptor(yuv444), dir_ / "s"}).exitCode,
            0);
  const std::vector<uint8_t> bars = ReadBytes(PXKT_GenerateFileName((dir_ / "s").c_str(), &yuv444));
  PXKT_ImageParameters planar422 = yuv444;
  planar422.sampling = Sampling::Sampling422;
  PXKT_ImageParameters packed422 = planar422;
  packed422.packing = Packing::Packed;
  packed422.order = PixelOrder::CbY0CrY1;
  const RunResult filtered =
      RunTool({"pattern", "smpte-75", "--format", Descriptor(packed422), dir_ / "f", "--3tap"});
  ASSERT_EQ(filtered.exitCode, 0) << filtered.err;
  EXPECT_EQ(filtered.err,
            "pxkt: route: yuv444_10bpc_BT709_Planar_YCbCr_LSB -> "
            "yuv422_10bpc_BT709_Planar_YCbCr_LSB -> yuv422_10bpc_BT709_Packed_CbY0CrY1_LSB\n");
  const std::vector<uint8_t> expected =
      ByHand(yuv444, bars, {{planar422, false, true}, {packed422, false}});
  EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "f").c_str(), &packed422)), expected);
  EXPECT_NE(expected, ByHand(yuv444, bars, {{packed422, false}})) << "the filter made no change";

  // Ramps into YCbCr: the RGB ramps through the one registered conversion, so no route.
  const RunResult ycbcr = RunTool(
      {"pattern", "ramps", "--format", "16x8_yuv444_16bpc_BT709_Planar_YCbCr_LSB", dir_ / "y"});
  ASSERT_EQ(ycbcr.exitCode, 0) << ycbcr.err;
  EXPECT_EQ(ycbcr.err, "");
  PXKT_ImageParameters yuv = Params(16, 8, 16, ColorFormat::YCbCr, Sampling::Sampling444,
                                    Packing::Planar, PixelOrder::YCbCr, Alignment::LSB,
                                    Colorimetry::BT709);
  yuv.fullRange = 0;
  EXPECT_EQ(ReadBytes(PXKT_GenerateFileName((dir_ / "y").c_str(), &yuv)),
            ByHand(rgb16, ramps, {{yuv, false}}));
}

// Every format some registered pair or alignment change produces can be drawn into: raw ones
// from the pattern's luma in the raw capture layout; where only subsampled chroma leads to a
// layout, the tool says so.
TEST_F(CliTest, EveryProducedLayoutTakesAPattern) {
  const ConversionGraph& graph = ConversionGraph::Registered();
  size_t drawn = 0;
  for (size_t i = 0; i < graph.FormatCount(); ++i) {
    // What a registered pair produces, and what an alignment change makes of that.
    const FormatKey& key = graph.FormatAt(i);
    const std::vector<FormatKey> makers = graph.MadeFrom(key);
    if (!graph.Produced(key) &&
        std::none_of(makers.begin(), makers.end(),
                     [&](const FormatKey& m) { return graph.Produced(m); })) {
      continue;
    }
    PXKT_ImageParameters p = Params(16, 8, key.bitsPerComponent, key.colorFormat, key.sampling,
                                    key.packing, key.order, key.alignment, Colorimetry::BT709);
    const std::string descriptor = Descriptor(p);
    SCOPED_TRACE(descriptor);
    // The pattern's own formats at the target's depth, as pattern draws them.
    const std::vector<FormatKey> natives =
        key.colorFormat == ColorFormat::Raw
            ? std::vector<FormatKey>{Key(key.bitsPerComponent, ColorFormat::Raw,
                                         Sampling::Unspecified, Packing::Packed, PixelOrder::QVARX,
                                         Alignment::MSB)}
            : std::vector<FormatKey>{
                  Key(key.bitsPerComponent, ColorFormat::RGB, Sampling::Sampling444,
                      Packing::Packed, PixelOrder::RGB, Alignment::LSB),
                  Key(key.bitsPerComponent, ColorFormat::YCbCr, Sampling::Sampling444,
                      Packing::Planar, PixelOrder::YCbCr, Alignment::LSB)};
    Route route;
    const bool native = std::find(natives.begin(), natives.end(), key) != natives.end();
    // A few layouts come only from subsampled ones (4:4:4 "CbYCr" from the receive layouts).
    const bool fullChroma = native || graph.FindRoute(natives, key, false, route);
    EXPECT_TRUE(fullChroma || graph.FindRoute(natives, key, false, route, false));
    // Through the tool where the descriptor names the format, or the same layout with the
    // sampling that raw and Y-only frames ignore.
    FormatKey named = key;
    if (pxkt_cli::SamplingFree(key)) named.sampling = Sampling::Unspecified;
    if (FormatKey::Of(PXKT_ExtractImageParams(("x[" + descriptor + "].bin").c_str())) != named) {
      ADD_FAILURE() << "no descriptor names it";
      continue;
    }
    const RunResult r = RunTool({"pattern", "smpte-75", "--format", descriptor, dir_ / "p",
                                 "--colorimetry", "bt709"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Contains(r.err, "keeps full chroma; the pattern's chroma is subsampled"),
              !fullChroma)
        << r.err;
    drawn += r.exitCode == 0 ? 1 : 0;
  }
  EXPECT_GT(drawn, 0u);
}

// The finder's promises over every pair of formats the registry knows: each step is a
// registered pair or a faithful alignment change, no frame on the way holds fewer bits than
// the smaller end or less chroma than either end, the colour model changes at most once, a
// registered pair is its own route, and --3tap subsamples only planar 4:4:4.
TEST(ConversionChains, RoutesKeepEverythingForEveryPairOfTheRegistry) {
  const pxkt::ConverterRegistry& registry = pxkt::ConversionRegistry();
  const ConversionGraph& graph = ConversionGraph::Registered();
  size_t routes = 0;
  for (size_t a = 0; a < graph.FormatCount(); ++a) {
    for (size_t b = 0; b < graph.FormatCount(); ++b) {
      if (a == b) continue;
      const FormatKey& from = graph.FormatAt(a);
      const FormatKey& to = graph.FormatAt(b);
      for (bool threeTap : {false, true}) {
        Route route;
        if (!graph.FindRoute({from}, to, threeTap, route)) continue;
        ++routes;
        SCOPED_TRACE(pxkt_cli::RouteFormatName(from, 0) + " to " +
                     pxkt_cli::RouteFormatName(to, 0) + (threeTap ? " with 3-tap" : ""));
        ASSERT_EQ(route.formats.size(), route.steps.size() + 1);
        EXPECT_EQ(route.formats.front(), from);
        EXPECT_EQ(route.formats.back(), to);
        if (!threeTap && registry.FindRegistration(from, to) != nullptr) {
          EXPECT_EQ(route.steps.size(), 1u);
        }
        int modelChanges = 0;
        for (size_t i = 0; i < route.steps.size(); ++i) {
          const FormatKey& x = route.formats[i];
          const FormatKey& y = route.formats[i + 1];
          EXPECT_GE(y.bitsPerComponent, std::min(from.bitsPerComponent, to.bitsPerComponent));
          EXPECT_LE(pxkt_cli::ChromaRank(y),
                    std::max(pxkt_cli::ChromaRank(from), pxkt_cli::ChromaRank(to)));
          EXPECT_TRUE(y.colorFormat == from.colorFormat || y.colorFormat == to.colorFormat);
          modelChanges += x.colorFormat != y.colorFormat ? 1 : 0;
          FormatKey realigned = x;
          realigned.alignment = y.alignment;
          switch (route.steps[i]) {
            case StepKind::Registered:
              EXPECT_NE(registry.FindRegistration(x, y), nullptr);
              EXPECT_FALSE(threeTap && pxkt_cli::ChromaRank(y) > pxkt_cli::ChromaRank(x));
              break;
            case StepKind::AlignmentChange:
              EXPECT_EQ(realigned, y);
              EXPECT_NE(x.alignment, y.alignment);
              EXPECT_TRUE(pxkt_cli::ShiftableLayout(x));
              break;
            case StepKind::Relabel: {
              FormatKey resampled = x;
              resampled.sampling = y.sampling;
              EXPECT_EQ(resampled, y);
              EXPECT_TRUE(pxkt_cli::SamplingFree(x));
              break;
            }
            case StepKind::ThreeTap:
              EXPECT_TRUE(threeTap);
              EXPECT_EQ(x.packing, Packing::Planar);
              EXPECT_EQ(y.packing, Packing::Planar);
              EXPECT_EQ(pxkt_cli::ChromaRank(x), 0);
              EXPECT_GT(pxkt_cli::ChromaRank(y), 0);
              break;
          }
        }
        EXPECT_LE(modelChanges, 1);
        std::set<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t>> seen;
        for (const FormatKey& k : route.formats) {
          EXPECT_TRUE(seen.insert({k.bitsPerComponent, k.colorFormat, k.sampling, k.packing,
                                   k.order, k.alignment})
                          .second);
        }
      }
    }
  }
  EXPECT_GT(routes, graph.FormatCount());
}

// Every route the finder gives runs: each step accepts the frame the one before it made.
TEST(ConversionChains, EveryRouteRunsOnASmallFrame) {
  const ConversionGraph& graph = ConversionGraph::Registered();
  size_t ran = 0;
  for (size_t a = 0; a < graph.FormatCount(); ++a) {
    const FormatKey& from = graph.FormatAt(a);
    PXKT_ImageParameters source = Params(12, 4, from.bitsPerComponent, from.colorFormat,
                                         from.sampling, from.packing, from.order, from.alignment,
                                         Colorimetry::BT709);
    const int64_t bytes = PXKT_GetRequiredBufferSize(&source);
    if (bytes <= 0) continue;
    Buffer input(source, Noise(static_cast<size_t>(bytes), static_cast<uint32_t>(a)));
    for (size_t b = 0; b < graph.FormatCount(); ++b) {
      const FormatKey& to = graph.FormatAt(b);
      Route route;
      if (a == b || !graph.FindRoute({from}, to, false, route)) continue;
      SCOPED_TRACE(pxkt_cli::RouteText(route, source, source));
      PXKT_ImageParameters target = WithKey(source, to);
      Buffer output(target);
      size_t failed = 0;
      EXPECT_EQ(pxkt_cli::RunRoute(route, input.image, output.image, failed), 0)
          << "step " << failed + 1;
      ++ran;
    }
  }
  EXPECT_GT(ran, graph.FormatCount());
}

int32_t Copy(const PXKT_Image&, PXKT_Image&) { return 0; }

// On a small registry: the fewest steps first, then the fewest depth changes, then the
// lexically smaller descriptors; the depth floor and the chroma cap close routes.
TEST(ConversionChains, TiesGoToFewerDepthChangesThenToTheSmallerDescriptor) {
  const PXKT_ImageParameters rgb8 = Rgb8(0, 0);
  auto with = [&](uint32_t bits, uint32_t order) {
    PXKT_ImageParameters p = rgb8;
    p.bitsPerComponent = static_cast<uint8_t>(bits);
    p.order = order;
    return p;
  };
  const PXKT_ImageParameters a = with(8, PixelOrder::RGB), a16 = with(16, PixelOrder::RGB),
                             rgba = with(8, PixelOrder::RGBA), bgra = with(8, PixelOrder::BGRA),
                             bgr = with(8, PixelOrder::BGR), a6 = with(6, PixelOrder::RGB),
                             bgr10 = with(10, PixelOrder::BGR), a10 = with(10, PixelOrder::RGB);
  pxkt::ConverterRegistry registry;
  // To BGR: through 16 bits (one depth change there, one back), through RGBA or BGRA (none).
  for (const auto& [from, to] :
       std::vector<std::pair<PXKT_ImageParameters, PXKT_ImageParameters>>{
           {a, a16}, {a16, bgr}, {a, rgba}, {rgba, bgr}, {a, bgra}, {bgra, bgr},
           // 10 bits to 10 bits only through 6 bits: below the floor.
           {a10, a6}, {a6, bgr10}}) {
    registry.RegisterConversion(from, to, Copy);
  }
  const ConversionGraph graph(registry);
  Route route;
  ASSERT_TRUE(graph.FindRoute({FormatKey::Of(a)}, FormatKey::Of(bgr), false, route));
  ASSERT_EQ(route.formats.size(), 3u);
  EXPECT_EQ(route.formats[1], FormatKey::Of(bgra)) << "rgb_8bpc_Packed_BGRA_LSB sorts first";
  EXPECT_FALSE(graph.FindRoute({FormatKey::Of(a10)}, FormatKey::Of(bgr10), false, route));
  // From several sources the nearest wins; on equal routes the earlier one.
  ASSERT_TRUE(graph.FindRoute({FormatKey::Of(a), FormatKey::Of(rgba)}, FormatKey::Of(bgr), false,
                              route));
  EXPECT_EQ(route.source, 1u);
  EXPECT_EQ(route.steps.size(), 1u);
}

}  // namespace
}  // namespace pxkt_cli_test
