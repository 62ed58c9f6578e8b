// pxkt pixel: the components of one pixel, named by the frame's colour format.
#include <cstdio>
#include <string>

#include "commands.h"
#include "frame_io.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

// The pixel of one frame as a text line or a JSON object; `frame` is the sequence index
// shown when several frames are read, or -1.
std::string PixelOf(const PXKT_Image& frame, uint32_t line, uint32_t column, bool json,
                    int64_t index) {
  // Value-initialised so that no component is indeterminate if the reader fills in fewer than the
  // three printed below.
  PixelData pixel{};
  // The reader takes signed coordinates, line first. RunPixel has already checked both against the
  // frame size, so a failure here comes from the format or the buffer and not from a coordinate
  // past the edge.
  const int32_t rc =
      PXKT_GetPixelData(&frame, &pixel, static_cast<int32_t>(line), static_cast<int32_t>(column));
  if (rc != PxktResult::kOk) {
    // Stays empty for codes without a hint, so that the message then ends with the code text
    // alone.
    std::string hint;
    if (rc == PxktResult::kErrNotRegistered) {
      hint = "; no pixel reader is registered for " + KeyDescriptorOf(frame);
    } else if (rc == PxktResult::kErrHasBuffer || rc == PxktResult::kErrMismatch) {
      hint = "; the file holds " + std::to_string(frame.size) + " bytes, too few for this pixel";
    }
    throw Failure("cannot read the pixel: " + CodeText(rc) + hint);
  }
  const uint32_t* c = pixel.components;
  const std::string range = frame.fullRange != 0 ? "full" : "limited";
  if (json) {
    std::string values;
    if (frame.colorFormat == ColorFormat::RGB) {
      values = "\"R\": " + std::to_string(c[0]) + ", \"G\": " + std::to_string(c[1]) +
               ", \"B\": " + std::to_string(c[2]);
    } else if (frame.colorFormat == ColorFormat::YCbCr) {
      // YCbCr components come back in the reverse of the printed order: index 0 is Cr, 1 is Cb and
      // 2 is Y. RGB is read straight, from R at index 0, so the two branches must not be merged.
      values = "\"Y\": " + std::to_string(c[2]) + ", \"Cb\": " + std::to_string(c[1]) +
               ", \"Cr\": " + std::to_string(c[0]);
    } else {
      values = "\"sample\": " + std::to_string(c[0]);
    }
    // The "frame" member is present only for an index of 0 or more. The range is given for every
    // colour format here, while the text form shows it for YCbCr only.
    return std::string("{") + (index >= 0 ? "\"frame\": " + std::to_string(index) + ", " : "") +
           "\"line\": " + std::to_string(line) + ", \"column\": " + std::to_string(column) +
           ", \"bitsPerComponent\": " + std::to_string(frame.bitsPerComponent) + ", \"range\": \"" +
           range + "\", \"components\": {" + values + "}}";
  }
  const std::string prefix = index >= 0 ? "frame " + std::to_string(index) + ": " : "";
  if (frame.colorFormat == ColorFormat::RGB) {
    return prefix + "R " + std::to_string(c[0]) + "  G " + std::to_string(c[1]) + "  B " +
           std::to_string(c[2]);
  }
  if (frame.colorFormat == ColorFormat::YCbCr) {
    return prefix + "Y " + std::to_string(c[2]) + "  Cb " + std::to_string(c[1]) + "  Cr " +
           std::to_string(c[0]) + "  (" + range + " range)";
  }
  return prefix + "sample " + std::to_string(c[0]);
}

// Reads LINE and COLUMN before any file is opened, so a malformed number fails without loading
// frames. The selected frames are then read one by one through PixelOf.
int RunPixel(const Args& args) {
  const uint32_t line = ParseUnsigned(args.positionals[1], "LINE");
  const uint32_t column = ParseUnsigned(args.positionals[2], "COLUMN");
  const bool json = args.Has("--json");
  KeySource keys(args.Value("--key-file"));
  FrameSet set;
  LoadFrames(args.positionals[0], InputOptionsOf(args, "format"), keys, set);
  const FrameRange range = SelectFrames(args, set, false);
  // Both coordinates count from 0, so the height and width are themselves out of range: a frame of
  // 1080 lines takes 0 to 1079. The message subtracts in 64 bits, so a height of 0 would print as
  // -1 instead of wrapping round to 4294967295.
  if (line >= set.whole->height || column >= set.whole->width) {
    throw Failure(CodeText(PxktResult::kErrMismatch) + "; the frame has lines 0 to " +
                  std::to_string(static_cast<int64_t>(set.whole->height) - 1) +
                  " and columns 0 to " +
                  std::to_string(static_cast<int64_t>(set.whole->width) - 1));
  }
  // --frames prints a line (or a JSON array entry) per frame; one frame keeps the plain form.
  const bool several = args.Has("--frames");
  // Collected in full before printing, so a Failure on a later frame leaves nothing on standard
  // output, in particular no half-written JSON array.
  std::string output;
  // The range is half open: 2:5 reads frames 2, 3 and 4.
  for (uint32_t i = range.first; i < range.end; ++i) {
    const std::string one =
        PixelOf(set.View(i), line, column, json, several ? static_cast<int64_t>(i) : -1);
    output += (i == range.first ? "" : json ? ",\n " : "\n") + one;
  }
  // The brackets depend on the option and not on the number of frames, so --frames 3:4 still gives
  // an array, with one entry.
  if (json && several) output = "[" + output + "]";
  std::printf("%s\n", output.c_str());
  return kExitOk;
}

}  // namespace

Command PixelCommand() {
  Command c;
  c.name = "pixel";
  c.usage =
      "pxkt pixel FILE LINE COLUMN [--json] [--format DESCRIPTOR] [--frame N|--frames A:B] "
      "[--range R] "
      "[--key-file FILE]";
  c.summary = "the components of one pixel";
  c.help =
      "Prints the components of the pixel at LINE and COLUMN (both from 0) at the frame's\n"
      "own depth, whatever the buffer layout: R G B for RGB frames, Y Cb Cr for YCbCr\n"
      "frames with the range they are read in, the sample for raw and Y-only frames.\n\n"
      "Options:\n"
      "  --json           the pixel as one JSON object (the README has the schema)\n"
      "  --format DESCRIPTOR  the format of a raw file whose name carries none (or of -)\n"
      "  --frame N        the frame of a sequence (default 0)\n"
      "  --frames A:B     the pixel in each of frames A to B-1, a line (JSON: an array\n"
      "                   entry) per frame; A or B left out is the first or the end\n" +
      std::string(kFrameOptionsHelp) + std::string(kKeyFileHelp);
  c.options.flags = {"--json"};
  c.options.valued = {"--key-file", "--colorimetry", "--range", "--format", "--frame", "--frames"};
  // RunPixel indexes positionals 0 to 2 without checking the count, so the minimum must stay at
  // three.
  c.options.minPositionals = 3;
  c.options.maxPositionals = 3;
  c.run = RunPixel;
  return c;
}

}  // namespace pxkt_cli
