// pxkt convert: load, convert to the format a descriptor names, save by the output name.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "conversion_chains.h"
#include "frame_io.h"
#include "frames.h"
#include "picture_files.h"
#include "progress_bar.h"

namespace pxkt_cli {

namespace {

// One command line's choices, filled once by RunConvert and then handed as const to ConvertOne for
// each input, so nothing that belongs to a single file may be kept here. The args pointer is
// borrowed from RunConvert's parameter and has to be set before ConvertOne runs, because that
// dereferences it to select frames.
struct Request {
  bool hasTarget = false;
  PXKT_ImageParameters target{};
  bool threeTap = false;
  bool direct = false;  // refuse chains of conversions
  bool encrypt = false;
  bool plainName = false;
  OutputKind kind = OutputKind::Raw;
  InputOptions input;  // --from, --colorimetry and --range
  Existing existing = Existing::Note;
  const Args* args = nullptr;
};

std::string Milliseconds(double ms) {
  // One decimal is kept, so 12.34 becomes "12.3 ms"; snprintf cuts a longer text to the buffer
  // instead of overrunning it.
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// The destination parameters: the descriptor's, with what it leaves open taken from the input.
PXKT_ImageParameters DestinationFor(const PXKT_Image& source, PXKT_ImageParameters target) {
  // Only a target with both sides zero takes the input's size: 0x0 with a 1920x1080 input becomes
  // 1920x1080. If just one side is zero, the target stays as given.
  if (target.width == 0 && target.height == 0) {
    target.width = source.width;
    target.height = source.height;
  }
  // Colorimetry carries over only between two YCbCr formats. With an RGB input it stays Unknown
  // here, and ConvertOne calls RequireColorimetry before converting.
  if (target.colorFormat == ColorFormat::YCbCr && target.colorimetry == Colorimetry::Unknown &&
      source.colorFormat == ColorFormat::YCbCr) {
    target.colorimetry = source.colorimetry;
  }
  return target;
}

// Decides whether ConvertOne runs the converter or passes the loaded frames straight to
// SaveFrames. An Unknown destination colorimetry does not count as a difference, so it never
// forces a conversion by itself.
bool NeedsConversion(const PXKT_Image& source, const PXKT_ImageParameters& destination,
                     bool threeTap) {
  // The 3-tap request comes first because it forces the converter to run even when format and size
  // already match.
  return threeTap || !SameFormat(source, destination) || source.width != destination.width ||
         source.height != destination.height ||
         (destination.colorFormat == ColorFormat::YCbCr &&
          destination.colorimetry != Colorimetry::Unknown &&
          destination.colorimetry != source.colorimetry);
}

// The format to convert to: --to's, or the layout a PNG or y4m file needs.
bool TargetFor(const Request& request, const PXKT_Image& source, PXKT_ImageParameters& target) {
  // An explicit descriptor wins over what the output kind would need. The layouts below are picked
  // only when the file kind cannot hold the input as it is; on false, target is left untouched.
  if (request.hasTarget) {
    target = DestinationFor(source, request.target);
    return true;
  }
  if (request.kind == OutputKind::Png && !pxkt_io::PngCanHold(source)) {
    target = PngLayoutFor(source);
    return true;
  }
  if (request.kind == OutputKind::Y4m && !pxkt_io::Y4mCanHold(source)) {
    target = Y4mLayoutFor(source, request.input.frame.colorimetry);
    return true;
  }
  return false;
}

std::string FramesText(const FrameSet& set, const FrameRange& range) {
  if (set.count == 1) return "";
  // The range's end is exclusive, so first 2 and end 5 reads " frames 2 to 4", and first 2 with
  // end 3 reads " frame 2". An input with a single frame gets no text at all.
  if (range.end - range.first == 1) return " frame " + std::to_string(range.first);
  return " frames " + std::to_string(range.first) + " to " + std::to_string(range.end - 1);
}

// Converts one file and returns the line that reports it.
std::string ConvertOne(const std::string& in, const std::string& out, const Request& request,
                       KeySource& keys) {
  FrameSet source;
  LoadFrames(in, request.input, keys, source);
  RequireWholeFrames(in, source);
  const FrameRange range = SelectFrames(*request.args, source, true);
  // The first selected frame stands for the whole range: the target and the need to convert are
  // both decided from it alone. The range must therefore hold at least one frame, and images[0] in
  // the report relies on that too.
  const PXKT_Image first = source.View(range.first);
  // Starting text for a run without a descriptor; it is replaced below when frames are converted
  // or when --to already matches.
  std::string how = request.kind == OutputKind::Raw || request.kind == OutputKind::Y4m
                        ? "no --to: saved in its own format"
                        : "no --to: written as an RGB picture by the library";
  PXKT_ImageParameters destination{};
  std::vector<PXKT_Image> images;
  std::vector<Frame> converted;
  if (TargetFor(request, first, destination)) {
    // Applied before NeedsConversion, so that whatever the options set takes part in that
    // comparison.
    ApplyFrameOptions(request.input.frame, destination);
  }
  if (destination.colorFormat != ColorFormat::Unknown &&
      NeedsConversion(first, destination, request.threeTap)) {
    RequireColorimetry(first, destination, in);
    // Sized up front so that no Frame moves while images collects entries from them; both vectors
    // stay alive until SaveFrames has returned.
    converted = std::vector<Frame>(range.end - range.first);
    double total = 0;
    for (uint32_t i = range.first; i < range.end; ++i) {
      double ms = 0;
      const PXKT_Image view = source.View(i);
      // Slots count from zero whatever the range starts at: frames 2 to 4 go to slots 0 to 2.
      Frame& frame = converted[i - range.first];
      const int32_t rc = ConvertChained(view, destination, request.threeTap,
                                        request.direct, frame, ms);
      // One failing frame gives up the whole input. Saving comes after the loop, so no output has
      // been written for it by then.
      if (rc != PxktResult::kOk) {
        throw Failure(in + ": " + ConversionFailureText(rc, view, destination, request.threeTap));
      }
      total += ms;
      images.push_back(*frame.get());
    }
    how = FormatDescriptorOf(first) + " to " + FormatDescriptorOf(destination) +
          (request.threeTap ? " with the 3-tap filter, " : ", ") + Milliseconds(total);
  } else {
    // This branch is also taken when there is no target at all, so the text changes only if --to
    // was given.
    if (request.hasTarget) how = "already in that format";
    for (uint32_t i = range.first; i < range.end; ++i) images.push_back(source.View(i));
  }
  const std::string written = SaveFrames(out, request.kind, request.encrypt, request.plainName,
                                         keys, images, source.rate, request.existing);
  // True only for a raw file written under the exact name given. The report then ends with the
  // read-back hint in place of the range note; standard output and the other kinds keep the note.
  const bool plain = request.plainName && out != "-" && request.kind == OutputKind::Raw;
  return (in == "-" ? std::string("standard input") : in) + FramesText(source, range) + " -> " +
         written + " (" + how + (plain ? "" : RangeNote(images[0], request.kind)) + ")" +
         (plain ? ReadBackHint(images[0]) : "");
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  // Both "out" and "out/" joined with "a" give "out/a". An empty directory would give "/a", which
  // RunConvert rules out by refusing an empty OUT.
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// Checks the options and OUT before loading any input, then either converts one file or runs a
// batch into a directory. Both ways go through ConvertOne with the same Request and KeySource.
int RunConvert(const Args& args) {
  Request request;
  request.threeTap = args.Has("--3tap");
  request.direct = args.Has("--direct");
  request.encrypt = args.Has("--encrypt");
  request.plainName = args.Has("--plain-name");
  // --format, as the reading commands call it, names the input format here too.
  if (args.Has("--from") && args.Has("--format")) {
    throw UsageError("--from and --format both name the input format; give one");
  }
  request.input = InputOptionsOf(args, args.Has("--format") ? "format" : "from");
  request.args = &args;
  request.existing = ExistingOf(args);
  std::string type = args.Value("--type");
  const std::string to = args.Value("--to");
  // These two words name file kinds, not descriptors. They become the type and leave hasTarget
  // false, so TargetFor picks a layout only if the input does not fit the file.
  if (to == "y4m" || to == "png") {
    if (!type.empty() && type != to)
      throw UsageError("--to " + to + " and --type " + type + " differ");
    type = to;
  } else if (args.Has("--to")) {
    request.hasTarget = true;
    request.target = ParseDescriptor(args.Value("--to"), "--to");
  } else if (request.threeTap) {
    throw UsageError("--3tap needs --to with a planar YCbCr 4:2:2 or 4:2:0 descriptor");
  }
  // The last positional is OUT and the rest are inputs: "a b out" gives a and b. Stepping back
  // from end() relies on the minimum of two positionals set in ConvertCommand.
  const std::vector<std::string> inputs(args.positionals.begin(), args.positionals.end() - 1);
  const std::string out = args.positionals.back();
  // Must come before the batch test, since out.back() on an empty string is undefined.
  if (out.empty()) throw UsageError("OUT is empty");
  std::error_code error;
  // The error_code overload returns false for a path that does not exist instead of throwing.
  const bool outIsDirectory = std::filesystem::is_directory(out, error);
  // A single input is also a batch when OUT is an existing directory or ends in a slash.
  const bool batch = inputs.size() > 1 || outIsDirectory || out.back() == '/';
  // A directory name or "-" says nothing about the file kind, so an empty name is passed and the
  // type has to decide.
  request.kind = OutputKindOf(batch || out == "-" ? "" : out, type);
  // PNG and y4m files are written under the name given anyway; BMP and PPM names get the
  // library's extension.
  if (request.plainName &&
      (batch || request.kind == OutputKind::Bmp || request.kind == OutputKind::Ppm)) {
    throw UsageError("--plain-name names one raw, PNG or y4m file");
  }
  if (request.encrypt && request.kind != OutputKind::Raw) {
    throw UsageError("--encrypt writes raw frames only, not BMP or PPM files");
  }
  KeySource keys(args.Value("--key-file"));
  // Asked for here so that a missing key is reported before any input is loaded.
  if (request.encrypt) keys.Require("--encrypt");

  // A Failure from a single conversion is not caught here and goes up to the caller, unlike in the
  // batch loop.
  if (!batch) {
    // Standard output carries the frames, so the report goes to the error stream.
    std::fprintf(out == "-" ? stderr : stdout, "%s\n",
                 ConvertOne(inputs[0], out, request, keys).c_str());
    return kExitOk;
  }

  if (!outIsDirectory) {
    // OUT is not a directory at this point, so anything that exists under that name is in the way.
    // create_directory makes one level only; the parent must already exist.
    if (std::filesystem::exists(out, error)) {
      throw UsageError("OUT must be a directory when converting several files: " + out);
    }
    if (!std::filesystem::create_directory(out, error)) {
      throw Failure("cannot create the directory " + out + ": " + error.message());
    }
  }
  const char* const extension = request.kind == OutputKind::Bmp   ? ".bmp"
                                : request.kind == OutputKind::Ppm ? ".ppm"
                                                                  : "";
  // All output names are worked out before the first conversion, so a clash stops the batch before
  // any file is written.
  std::vector<std::string> outputs;
  std::set<std::string> seen;
  for (const std::string& in : inputs) {
    outputs.push_back(JoinPath(out, FrameStem(in) + extension));
    // insert reports false in second when the name is already in the set: two inputs whose stems
    // are both "a" would give "out/a" twice.
    if (!seen.insert(outputs.back()).second) {
      throw UsageError("two inputs would both be written to " + outputs.back() +
                       "; convert them separately");
    }
  }

  ProgressBar bar(inputs.size());
  size_t failed = 0;
  for (size_t i = 0; i < inputs.size(); ++i) {
    bar.Show(i, inputs[i]);
    std::string line;
    bool ok = true;
    // Catching Failure per file lets the remaining inputs run; an exception of an unrelated type
    // would end the batch.
    try {
      line = ConvertOne(inputs[i], outputs[i], request, keys);
    } catch (const Failure& e) {
      line = e.what();
      ok = false;
    }
    // The bar is cleared before the report is printed, so the two do not share a terminal line.
    bar.Clear();
    if (ok) {
      std::printf("%s\n", line.c_str());
      // Flushed after each file so that reports keep their order relative to the failures on
      // stderr even when stdout is buffered.
      std::fflush(stdout);
    } else {
      ++failed;
      std::fprintf(stderr, "pxkt convert: %s\n", line.c_str());
    }
  }
  bar.Show(inputs.size(), "");
  bar.Clear();
  std::printf("%zu of %zu converted into %s\n", inputs.size() - failed, inputs.size(), out.c_str());
  // A single failure is enough for the failing status: with 5 inputs and 1 failure the summary
  // says "4 of 5" and kExitFailed is returned.
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace

Command ConvertCommand() {
  Command c;
  c.name = "convert";
  c.usage =
      "pxkt convert IN... OUT [--to DESCRIPTOR|y4m|png] [--from DESCRIPTOR] "
      "[--frame N|--frames A:B] [--3tap] [--encrypt] [--plain-name] "
      "[--type png|y4m|bmp|ppm|raw] [--colorimetry C] [--range R] [--no-clobber] "
      "[--key-file FILE]";
  c.summary = "convert frames to another format and save them as PNG, y4m, BMP, PPM or raw";
  // The shared option texts are wrapped in std::string because two character pointers cannot be
  // joined with +.
  c.help =
      "Loads IN, converts it to the format DESCRIPTOR names and saves it as OUT. OUT's\n"
      "extension chooses the file: .png a PNG picture (8- or 16-bit RGB), .y4m a\n"
      "YUV4MPEG2 stream, .bmp a 24-bit BMP, .ppm a binary PPM, .bin, .yuv, .binc or no\n"
      "extension a raw frame whose name gets the descriptor (out becomes out[...].bin);\n"
      "any other extension is refused. PNG, BMP and PPM files hold RGB and y4m planar\n"
      "YCbCr or grey; other formats are converted on the way, and the report says so.\n"
      "OUT - writes the raw frames (or with --to y4m the stream) to standard output and\n"
      "the report to stderr; IN - reads standard input (a y4m stream, or raw frames with\n"
      "--from). IN may be a PNG, y4m, PPM or BMP file, or a raw file holding several\n"
      "frames back to back: the frames are all converted, into one raw file or y4m\n"
      "stream, or into numbered pictures (out-0000.png, ...).\n"
      "With several IN files, or when OUT is a directory, each file is converted into\n"
      "that directory (created if missing) under its own base name; a progress bar\n"
      "shows on a terminal.\n\n"
      "Options:\n"
      "  --to DESCRIPTOR  the format to convert to, in file-name descriptor form, e.g.\n"
      "                   rgb_8bpc_Packed_RGB_LSB or "
      "1920x1080_yuv422_10bpc_BT709_Planar_YCbCr_LSB,\n"
      "                   or an ffmpeg pixel format (yuv420p, uyvy422, rgb48le; `pxkt\n"
      "                   formats --pix-fmts`), or y4m or png for that file kind;\n"
      "                   the geometry is optional and taken from IN. Without --to the\n"
      "                   frame is saved in its own format. `pxkt formats --from` lists\n"
      "                   what a format converts to.\n"
      "  --from DESCRIPTOR  the format of IN when its name carries none (a plain name or\n"
      "                   -), with the geometry: 1920x1080_yuv422p10le_BT709; --format\n"
      "                   is the same\n"
      "  --frame N        only frame N of a sequence (from 0)\n"
      "  --frames A:B     frames A to B-1; A or B left out is the first or the end\n"
      "  --3tap           subsample chroma with the 3-tap filter (planar YCbCr 4:4:4 to\n"
      "                   planar 4:2:2 or 4:2:0) instead of dropping samples\n"
      "  --direct         convert only through a registered pair; without it a format\n"
      "                   that no pair joins is reached through the shortest chain of\n"
      "                   registered conversions that keeps every bit the destination\n"
      "                   holds, and the route is printed on stderr\n"
      "  --encrypt        write raw frames as enciphered containers (.binc); needs a key\n"
      "  --plain-name     write the raw frame as OUT exactly, without the descriptor in\n"
      "                   brackets, and print the --format that reads it back\n"
      "  --type T         png, y4m, bmp, ppm or raw: the file kind, whatever OUT's name\n"
      "                   says; a batch writes raw frames unless --type says otherwise\n" +
      std::string(kFrameOptionsHelp) +
      "  --no-clobber     keep files that are already there (the file fails instead);\n"
      "                   without it a replaced file is noted on stderr\n" +
      std::string(kKeyFileHelp) +
      "\nExit status 1 when any file failed; the others are still converted.\n";
  c.options.flags = {"--3tap", "--direct", "--encrypt", "--plain-name", "--no-clobber"};
  // Options that take a value. --frame and --frames are not read by RunConvert itself; the args
  // pointer in Request carries them to SelectFrames.
  c.options.valued = {"--to",    "--type",   "--key-file", "--from",       "--format",
                      "--frame", "--frames", "--range",    "--colorimetry"};
  // At least one IN plus OUT; RunConvert depends on this when it splits off the last positional.
  c.options.minPositionals = 2;
  c.options.maxPositionals = SIZE_MAX;
  c.run = RunConvert;
  return c;
}

}  // namespace pxkt_cli
