// pxkt pattern: draw a test pattern into a new frame and save it.
#include <cstdio>
#include <string>

#include "commands.h"
#include "conversion_chains.h"
#include "drawn_patterns.h"
#include "frame_io.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

// Draws one named pattern in the format asked for and saves it, or lists the patterns and the code
// values they use. RunPattern settles the name, the target parameters and the output kind before
// it draws. It then gives DrawAlongRoute a callback that draws in whatever format it is handed,
// through DrawLibraryPattern for ramps and bars and through DrawOwnPattern for the rest. Wrong
// arguments become a UsageError and drawing errors a Failure with a hint. The finished frame is
// then saved and reported in one line.
constexpr uint32_t kDefaultWidth = 1920;
constexpr uint32_t kDefaultHeight = 1080;

// The text starts with a space so that it can be appended directly to a descriptor; formats other
// than YCbCr add nothing.
std::string RangeName(const PXKT_ImageParameters& p) {
  if (p.colorFormat != ColorFormat::YCbCr) return "";
  return p.fullRange != 0 ? " (full range)" : " (limited range)";
}

// The library's two patterns are written out here because DrawnPatterns() does not hold them.
// Their names must match the ones RunPattern compares against.
void PrintList() {
  std::printf("ramps       the library's ramps: RGB bands of fine and coarse ramps\n");
  std::printf("bars        the library's 100 %% colour bars in a checkerboard, limited range\n");
  for (const DrawnPattern& pattern : DrawnPatterns()) {
    std::printf("%-11s %s\n", pattern.name, pattern.summary);
  }
}

// The code values of every named level of every drawn pattern in one format.
void PrintCodes(const PXKT_ImageParameters& params) {
  const bool rgb = params.colorFormat == ColorFormat::RGB;
  std::printf("code values for %s%s (%s):\n", FormatDescriptorOf(params).c_str(),
              RangeName(params).c_str(), rgb ? "R G B" : "Y Cb Cr");
  for (const DrawnPattern& pattern : DrawnPatterns()) {
    std::printf("\n%s\n", pattern.name);
    // A pattern without named colours is one that runs through the whole code range. At 10 bits
    // the last code is (1 << 10) - 1 = 1023.
    if (pattern.colours.empty()) {
      std::printf("  every code from 0 to %u\n", (1u << params.bitsPerComponent) - 1);
    }
    for (const NominalColour& colour : pattern.colours) {
      // Quantise turns the nominal colour into codes for this depth and range, in the component
      // order that the heading names.
      const Codes codes = Quantise(colour, params);
      std::printf("  %-16s %5u %5u %5u\n", colour.name, codes.c[0], codes.c[1], codes.c[2]);
    }
  }
}

// Builds the complete target in a fixed order: descriptor, default size, range and colorimetry
// options, then the check. The name affects only the range rule for bars and the error text, so
// the code listing can pass a word that is no pattern.
PXKT_ImageParameters TargetOf(const Args& args, const std::string& name) {
  PXKT_ImageParameters params = ParseDescriptor(args.Value("--format"), "--format");
  // The default applies only when both dimensions are zero; a descriptor with just one of them set
  // is left as it is.
  if (params.width == 0 && params.height == 0) {
    params.width = kDefaultWidth;
    params.height = kDefaultHeight;
  }
  FrameOptions options = ParseFrameOptions(args);
  if (name == "bars") {
    // The option has three states: negative when not given, 0 for limited and 1 for full. Bars
    // refuse 1 and force 0, even if the descriptor says otherwise.
    if (options.fullRange == 1) {
      throw UsageError("the bars pattern holds limited-range values; leave out --range full");
    }
    options.fullRange = 0;
  } else if (options.fullRange < 0) {
    options.fullRange = 0;  // test signals are limited range unless asked otherwise
  }
  // Must run before the check below, because --colorimetry can supply what the descriptor leaves
  // out.
  ApplyFrameOptions(options, params);
  if (params.colorFormat == ColorFormat::YCbCr && params.colorimetry == Colorimetry::Unknown) {
    throw Failure("cannot draw " + name + " as " + FormatDescriptorOf(params) +
                  ": the descriptor names no colorimetry; give --colorimetry bt709 (or bt601, "
                  "bt2020), or a BT709 token in the descriptor");
  }
  return params;
}

// Any name other than "ramps" is taken as the colour bars, so the caller has to have ruled out
// unknown names. On return the frame is allocated and drawn; errors leave by exception.
void DrawLibraryPattern(const std::string& name, const PXKT_ImageParameters& params, bool threeTap,
                        Frame& frame) {
  const uint32_t pattern = name == "ramps" ? Pattern::Ramps : Pattern::ColourBars;
  std::string hint = name == "ramps"
                         ? "; ramps draw RGB frames of 6, 8, 10, 12 or 16 bits"
                         : "; bars draw YCbCr frames of 8, 10, 12 or 16 bits with BT601 or BT709, "
                           "4:2:2 and 4:2:0 through planar YCbCr";
  const int32_t allocated = AllocateCleared(params, frame);
  if (allocated != PxktResult::kOk) {
    throw Failure("cannot allocate the frame: " + CodeText(allocated) + LimitsHint(params));
  }
  const int32_t rc = threeTap ? PXKT_GeneratePattern_3Tap(frame.get(), pattern)
                              : PXKT_GeneratePattern(frame.get(), pattern);
  if (rc != PxktResult::kOk) {
    // The hint text is prepared up front but reaches the user only on this path, with the 3-tap
    // condition added when that generator was the one that refused.
    if (threeTap) hint += "; --3tap needs planar YCbCr 4:2:2 or 4:2:0";
    throw Failure("cannot draw " + name + " as " + DescriptorOf(params) + ": " + CodeText(rc) +
                  hint);
  }
}

// Draws in the tool's own layout, then lets the library convert into the asked format.
void DrawOwnPattern(const DrawnPattern& pattern, const PXKT_ImageParameters& params, bool threeTap,
                    Frame& frame) {
  const std::string what =
      std::string("cannot draw ") + pattern.name + " as " + DescriptorOf(params);
  if (params.colorFormat != ColorFormat::RGB && params.colorFormat != ColorFormat::YCbCr) {
    throw Failure(what + ": the drawn patterns are RGB or YCbCr frames");
  }
  // True when the layout the pattern is drawn in is already the target, in which case the detour
  // through a second frame and a conversion is not needed.
  const bool direct = SameFormat(DrawingParameters(params), params);
  Frame drawn;
  // Both operands are Frame objects, so the conditional yields a reference and the drawing lands
  // in the caller's frame or in the temporary, without a copy.
  const int32_t rc = DrawPatternFrame(pattern, params, direct ? frame : drawn);
  if (rc == PxktResult::kOk && direct) return;
  if (rc != PxktResult::kOk) throw Failure(what + ": " + CodeText(rc));
  double ms = 0;
  // The 3-tap choice takes effect only here, in the conversion; a pattern that was drawn directly
  // has already returned.
  const int32_t converted = ConvertFrame(drawn, params, threeTap, frame, ms);
  if (converted != PxktResult::kOk) {
    throw Failure(what + ": " + ConversionFailureText(converted, *drawn.get(), params, threeTap));
  }
}

int RunPattern(const Args& args) {
  // Handled first because a listing needs no arguments. With --format it prints code values and so
  // passes through the same checks as a real drawing.
  if (args.Has("--list")) {
    if (!args.positionals.empty()) throw UsageError("--list takes no pattern or OUT");
    if (args.Has("--format")) {
      PrintCodes(TargetOf(args, "codes"));
    } else {
      PrintList();
    }
    return kExitOk;
  }
  // The command accepts zero to two positionals so that --list can stand alone, which leaves the
  // exact count for drawing to be checked here.
  if (args.positionals.size() != 2) throw UsageError("missing arguments");
  const std::string name = args.positionals[0];
  const DrawnPattern* drawn = FindDrawnPattern(name);
  // A null pointer means the tool does not draw this pattern itself. Only the two library names
  // may pass with it, and the callback below later uses the same pointer to choose between the two
  // ways of drawing.
  if (drawn == nullptr && name != "ramps" && name != "bars") {
    throw UsageError("unknown pattern '" + name + "' (`pxkt pattern --list` names them)");
  }
  if (!args.Has("--format")) throw UsageError("--format DESCRIPTOR is required");
  const PXKT_ImageParameters params = TargetOf(args, name);
  const std::string out = args.positionals[1];
  const OutputKind kind = OutputKindOf(out, "");
  const bool threeTap = args.Has("--3tap");

  Frame frame;
  // The callback must use the format and filter choice it is handed, not params and threeTap,
  // since a route may begin in another format than the target. It captures by reference, so it may
  // be called only while this function is running.
  DrawAlongRoute(name, drawn != nullptr, params, ParseFrameOptions(args).colorimetry, threeTap,
                 args.Has("--direct"),
                 [&](const PXKT_ImageParameters& native, bool nativeThreeTap, Frame& into) {
                   if (drawn != nullptr) {
                     DrawOwnPattern(*drawn, native, nativeThreeTap, into);
                   } else {
                     DrawLibraryPattern(name, native, nativeThreeTap, into);
                   }
                 },
                 frame);
  KeySource keys("");
  const bool plainName = args.Has("--plain-name");
  // Checked before SaveFrames is called, so the refusal leaves no file behind.
  if (plainName && (kind == OutputKind::Bmp || kind == OutputKind::Ppm)) {
    throw UsageError("--plain-name names a raw, PNG or y4m file");
  }
  const std::string written =
      SaveFrames(out, kind, false, plainName, keys, {*frame.get()}, "25:1",
                 ExistingOf(args));
  // Standard output carries the frame, so the report goes to the error stream.
  FILE* report = out == "-" ? stderr : stdout;
  // A raw file saved under its exact name carries no descriptor, so the report adds a hint on how
  // to read it back; the separate range note is then left out.
  const bool plain = plainName && out != "-" && kind == OutputKind::Raw;
  std::fprintf(report, "%s %s%s -> %s%s\n", name.c_str(), DescriptorOf(params).c_str(),
               RangeName(params).c_str(), written.c_str(),
               plain ? ReadBackHint(*frame.get()).c_str() : "");
  const std::string note = RangeNote(params, kind);
  // Drops the note's first two characters, so a note that is not empty must have at least two;
  // substr throws when the start lies past the end.
  if (!note.empty() && !plain) std::fprintf(report, "note: %s\n", note.substr(2).c_str());
  return kExitOk;
}

}  // namespace

Command PatternCommand() {
  Command c;
  c.name = "pattern";
  c.usage =
      "pxkt pattern NAME --format DESCRIPTOR OUT [--3tap] [--direct] [--colorimetry C] [--range R] "
      "[--plain-name] [--no-clobber] | pxkt pattern --list [--format DESCRIPTOR]";
  c.summary = "draw a test pattern (colour bars, grey scale, ramps, levels) into a frame file";
  c.help =
      "Draws a test pattern in the format DESCRIPTOR names and saves it as OUT (.png, .y4m,\n"
      ".bmp, .ppm, a raw frame whose name gets the descriptor, or - for the raw frame on\n"
      "standard output). `pxkt pattern --list` names the\n"
      "patterns; with --format it prints the code values each one uses in that format.\n"
      "  ramps       the library's ramps: RGB frames of 6, 8, 10, 12 or 16 bits\n"
      "  bars        the library's 100 % bars in a checkerboard: YCbCr frames of 8, 10, 12\n"
      "              or 16 bits, BT601 or BT709, limited range (4:2:2 and 4:2:0 are\n"
      "              subsampled from 4:4:4)\n"
      "  smpte-75, smpte-100, ebu-bars, grey-steps, ramp, levels\n"
      "              drawn by the tool as exact code values at the frame's depth and\n"
      "              range (limited unless --range full), as RGB or planar YCbCr 4:4:4,\n"
      "              then converted by the library into the format asked for\n\n"
      "Options:\n"
      "  --format DESCRIPTOR  the frame, e.g. 1920x1080_yuv422_10bpc_BT709_Planar_YCbCr_LSB;\n"
      "                       without a geometry the frame is 1920x1080\n"
      "  --3tap               subsample 4:2:2 and 4:2:0 chroma with the 3-tap filter\n"
      "  --direct             draw only where one registered conversion (or none) leads\n"
      "                       from the pattern's own format; without it other formats\n"
      "                       are reached through a printed chain of conversions\n" +
      std::string(kFrameOptionsHelp) +
      "  --plain-name         write the raw frame as OUT exactly, without the descriptor\n"
      "  --no-clobber         keep OUT if it is already there (and fail)\n";
  c.options.flags = {"--3tap", "--direct", "--list", "--plain-name", "--no-clobber"};
  c.options.valued = {"--format", "--colorimetry", "--range"};
  c.options.minPositionals = 0;
  c.options.maxPositionals = 2;
  c.run = RunPattern;
  return c;
}

}  // namespace pxkt_cli
