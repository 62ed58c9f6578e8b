// pxkt pattern: draw the ramps or colour bars into a new frame and save it.
#include <cstdio>
#include <string>

#include "commands.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;

int RunPattern(const Args& args) {
  const std::string name = args.positionals[0];
  uint32_t pattern = 0;
  std::string hint;
  if (name == "ramps") {
    pattern = Pattern::Ramps;
    hint = "; ramps draw RGB frames of 6, 8, 10, 12 or 16 bits";
  } else if (name == "bars") {
    pattern = Pattern::ColourBars;
    hint =
        "; bars draw YCbCr frames of 8, 10, 12 or 16 bits with BT601 or BT709, 4:2:2 and "
        "4:2:0 through planar YCbCr";
  } else {
    throw UsageError("the pattern is ramps or bars, not '" + name + "'");
  }
  if (!args.Has("--format")) throw UsageError("--format DESCRIPTOR is required");
  PXKT_ImageParameters params = ParseDescriptor(args.Value("--format"), "--format");
  if (params.width == 0 && params.height == 0) {
    params.width = kDefaultWidth;
    params.height = kDefaultHeight;
  }
  const std::string out = args.positionals[1];
  const OutputKind kind = OutputKindOf(out, "");
  const bool threeTap = args.Has("--3tap");

  Frame frame;
  const int32_t allocated = AllocateCleared(params, frame);
  if (allocated != PxktResult::kOk)
    throw Failure("cannot allocate the frame: " + CodeText(allocated) + LimitsHint(params));
  const int32_t rc = threeTap ? PXKT_GeneratePattern_3Tap(frame.get(), pattern)
                              : PXKT_GeneratePattern(frame.get(), pattern);
  if (rc != PxktResult::kOk) {
    if (threeTap) hint += "; --3tap needs planar YCbCr 4:2:2 or 4:2:0";
    throw Failure("cannot draw " + name + " as " + DescriptorOf(params) + ": " + CodeText(rc) +
                  hint);
  }
  KeySource keys("");
  const std::string written = SaveFrame(out, kind, false, keys, frame);
  std::printf("%s %s -> %s\n", name.c_str(), DescriptorOf(params).c_str(), written.c_str());
  return kExitOk;
}

}  // namespace

Command PatternCommand() {
  Command c;
  c.name = "pattern";
  c.usage = "pxkt pattern ramps|bars --format DESCRIPTOR OUT [--3tap]";
  c.summary = "draw the ramps or colour-bar test pattern into a frame file";
  c.help =
      "Draws a test pattern in the format DESCRIPTOR names and saves it as OUT (.bmp, .ppm,\n"
      "or a raw frame whose name gets the descriptor).\n"
      "  ramps  red, green, blue and grey ramps in bands; RGB frames of 6, 8, 10, 12 or 16\n"
      "         bits, drawn as packed RGB-order samples\n"
      "  bars   the eight colour bars in a checkerboard; YCbCr frames of 8, 10, 12 or 16\n"
      "         bits, BT601 or BT709, drawn as planar YCbCr (4:2:2 and 4:2:0 are\n"
      "         subsampled from 4:4:4)\n\n"
      "Options:\n"
      "  --format DESCRIPTOR  the frame, e.g. 1920x1080_yuv422_10bpc_BT709_Planar_YCbCr_LSB;\n"
      "                       without a geometry the frame is 1920x1080\n"
      "  --3tap               subsample 4:2:2 and 4:2:0 chroma with the 3-tap filter\n";
  c.options.flags = {"--3tap"};
  c.options.valued = {"--format"};
  c.options.minPositionals = 2;
  c.options.maxPositionals = 2;
  c.run = RunPattern;
  return c;
}

}  // namespace pxkt_cli
