// pxkt pixel: the components of one pixel, named by the frame's colour format.
#include <cstdio>
#include <string>

#include "commands.h"
#include "frame_io.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

int RunPixel(const Args& args) {
  const uint32_t line = ParseUnsigned(args.positionals[1], "LINE");
  const uint32_t column = ParseUnsigned(args.positionals[2], "COLUMN");
  KeySource keys(args.Value("--key-file"));
  Frame frame;
  LoadOneFrame(args, args.positionals[0], InputOptionsOf(args, "format"), keys, frame);
  if (line >= frame->height || column >= frame->width) {
    throw Failure(CodeText(PxktResult::kErrMismatch) + "; the frame has lines 0 to " +
                  std::to_string(static_cast<int64_t>(frame->height) - 1) + " and columns 0 to " +
                  std::to_string(static_cast<int64_t>(frame->width) - 1));
  }
  PixelData pixel{};
  const int32_t rc =
      PXKT_GetPixelData(frame.get(), &pixel, static_cast<int32_t>(line), static_cast<int32_t>(column));
  if (rc != PxktResult::kOk) {
    std::string hint;
    if (rc == PxktResult::kErrNotRegistered) {
      hint = "; no pixel reader is registered for " + KeyDescriptorOf(*frame.get());
    } else if (rc == PxktResult::kErrHasBuffer || rc == PxktResult::kErrMismatch) {
      hint = "; the file holds " + std::to_string(frame->size) + " bytes, too few for this pixel";
    }
    throw Failure("cannot read the pixel: " + CodeText(rc) + hint);
  }
  const uint32_t* c = pixel.components;
  const char* range = frame->fullRange != 0 ? "full" : "limited";
  if (args.Has("--json")) {
    std::string values;
    if (frame->colorFormat == ColorFormat::RGB) {
      values = "\"R\": " + std::to_string(c[0]) + ", \"G\": " + std::to_string(c[1]) +
               ", \"B\": " + std::to_string(c[2]);
    } else if (frame->colorFormat == ColorFormat::YCbCr) {
      values = "\"Y\": " + std::to_string(c[2]) + ", \"Cb\": " + std::to_string(c[1]) +
               ", \"Cr\": " + std::to_string(c[0]);
    } else {
      values = "\"sample\": " + std::to_string(c[0]);
    }
    std::printf(
        "{\"line\": %u, \"column\": %u, \"bitsPerComponent\": %u, \"range\": \"%s\", "
        "\"components\": {%s}}\n",
        line, column, frame->bitsPerComponent, range, values.c_str());
  } else if (frame->colorFormat == ColorFormat::RGB) {
    std::printf("R %u  G %u  B %u\n", c[0], c[1], c[2]);
  } else if (frame->colorFormat == ColorFormat::YCbCr) {
    std::printf("Y %u  Cb %u  Cr %u  (%s range)\n", c[2], c[1], c[0], range);
  } else {
    std::printf("sample %u\n", c[0]);
  }
  return kExitOk;
}

}  // namespace

Command PixelCommand() {
  Command c;
  c.name = "pixel";
  c.usage =
      "pxkt pixel FILE LINE COLUMN [--json] [--format DESCRIPTOR] [--frame N] [--range R] "
      "[--key-file FILE]";
  c.summary = "the components of one pixel";
  c.help =
      "Prints the components of the pixel at LINE and COLUMN (both from 0) at the frame's\n"
      "own depth, whatever the buffer layout: R G B for RGB frames, Y Cb Cr for YCbCr\n"
      "frames with the range they are read in, the sample for raw and Y-only frames.\n\n"
      "Options:\n"
      "  --json           the pixel as one JSON object (the README has the schema)\n"
      "  --format DESCRIPTOR  the format of a raw file whose name carries none (or of -)\n"
      "  --frame N        the frame of a sequence (default 0)\n" +
      std::string(kFrameOptionsHelp) + std::string(kKeyFileHelp);
  c.options.flags = {"--json"};
  c.options.valued = {"--key-file", "--colorimetry", "--range", "--format", "--frame"};
  c.options.minPositionals = 3;
  c.options.maxPositionals = 3;
  c.run = RunPixel;
  return c;
}

}  // namespace pxkt_cli
