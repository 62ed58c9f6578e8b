// pxkt convert: load, convert to the format a descriptor names, save by the output name.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

#include "commands.h"
#include "conversion_chains.h"
#include "frames.h"
#include "progress_bar.h"

namespace pxkt_cli {

namespace {

struct Request {
  bool hasTarget = false;
  PXKT_ImageParameters target{};
  bool threeTap = false;
  bool direct = false;  // refuse chains of conversions
  bool encrypt = false;
  OutputKind kind = OutputKind::Raw;
  FrameOptions frameOptions;
  Existing existing = Existing::Note;
};

std::string Milliseconds(double ms) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f ms", ms);
  return text;
}

// The destination parameters: the descriptor's, with what it leaves open taken from the input.
PXKT_ImageParameters DestinationFor(const PXKT_Image& source, PXKT_ImageParameters target) {
  if (target.width == 0 && target.height == 0) {
    target.width = source.width;
    target.height = source.height;
  }
  if (target.colorFormat == ColorFormat::YCbCr && target.colorimetry == Colorimetry::Unknown &&
      source.colorFormat == ColorFormat::YCbCr) {
    target.colorimetry = source.colorimetry;
  }
  return target;
}

bool NeedsConversion(const PXKT_Image& source, const PXKT_ImageParameters& destination,
                     bool threeTap) {
  return threeTap || !SameFormat(source, destination) || source.width != destination.width ||
         source.height != destination.height ||
         (destination.colorFormat == ColorFormat::YCbCr &&
          destination.colorimetry != Colorimetry::Unknown &&
          destination.colorimetry != source.colorimetry);
}

// Converts one file and returns the line that reports it.
std::string ConvertOne(const std::string& in, const std::string& out, const Request& request,
                       KeySource& keys) {
  Frame source;
  LoadFrame(in, keys, source);
  ApplyFrameOptions(request.frameOptions, *source.get());
  Frame converted;
  const Frame* result = &source;
  std::string how = request.kind == OutputKind::Raw
                        ? "no --to: saved in its own format"
                        : "no --to: written as an RGB picture by the library";
  if (request.hasTarget) {
    PXKT_ImageParameters destination = DestinationFor(*source.get(), request.target);
    ApplyFrameOptions(request.frameOptions, destination);
    if (NeedsConversion(*source.get(), destination, request.threeTap)) {
      RequireColorimetry(*source.get(), destination, in);
      double ms = 0;
      const int32_t rc = ConvertChained(*source.get(), destination, request.threeTap,
                                        request.direct, converted, ms);
      if (rc != PxktResult::kOk) {
        throw Failure(in + ": " +
                      ConversionFailureText(rc, *source.get(), destination, request.threeTap));
      }
      result = &converted;
      how = FormatDescriptorOf(*source.get()) + " to " + FormatDescriptorOf(destination) +
            (request.threeTap ? " with the 3-tap filter, " : ", ") + Milliseconds(ms);
    } else {
      how = "already in that format";
    }
  }
  const std::string written =
      SaveFrame(out, request.kind, request.encrypt, keys, *result, request.existing);
  return in + " -> " + written + " (" + how + RangeNote(*result->get(), request.kind) + ")";
}

std::string JoinPath(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

int RunConvert(const Args& args) {
  Request request;
  request.threeTap = args.Has("--3tap");
  request.direct = args.Has("--direct");
  request.encrypt = args.Has("--encrypt");
  request.frameOptions = ParseFrameOptions(args);
  if (args.Has("--no-clobber")) request.existing = Existing::Keep;
  if (args.Has("--to")) {
    request.hasTarget = true;
    request.target = ParseDescriptor(args.Value("--to"), "--to");
  } else if (request.threeTap) {
    throw UsageError("--3tap needs --to with a planar YCbCr 4:2:2 or 4:2:0 descriptor");
  }
  const std::vector<std::string> inputs(args.positionals.begin(), args.positionals.end() - 1);
  const std::string out = args.positionals.back();
  if (out.empty()) throw UsageError("OUT is empty");
  std::error_code error;
  const bool outIsDirectory = std::filesystem::is_directory(out, error);
  const bool batch = inputs.size() > 1 || outIsDirectory || out.back() == '/';
  const std::string type = args.Value("--type");
  request.kind = OutputKindOf(batch ? "" : out, type);
  if (request.encrypt && request.kind != OutputKind::Raw) {
    throw UsageError("--encrypt writes raw frames only, not BMP or PPM files");
  }
  KeySource keys(args.Value("--key-file"));
  if (request.encrypt) keys.Require("--encrypt");

  if (!batch) {
    std::printf("%s\n", ConvertOne(inputs[0], out, request, keys).c_str());
    return kExitOk;
  }

  if (!outIsDirectory) {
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
  std::vector<std::string> outputs;
  std::set<std::string> seen;
  for (const std::string& in : inputs) {
    outputs.push_back(JoinPath(out, FrameStem(in) + extension));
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
    try {
      line = ConvertOne(inputs[i], outputs[i], request, keys);
    } catch (const Failure& e) {
      line = e.what();
      ok = false;
    }
    bar.Clear();
    if (ok) {
      std::printf("%s\n", line.c_str());
      std::fflush(stdout);
    } else {
      ++failed;
      std::fprintf(stderr, "pxkt convert: %s\n", line.c_str());
    }
  }
  bar.Show(inputs.size(), "");
  bar.Clear();
  std::printf("%zu of %zu converted into %s\n", inputs.size() - failed, inputs.size(), out.c_str());
  return failed == 0 ? kExitOk : kExitFailed;
}

}  // namespace

Command ConvertCommand() {
  Command c;
  c.name = "convert";
  c.usage =
      "pxkt convert IN... OUT [--to DESCRIPTOR] [--3tap] [--direct] [--encrypt] [--type bmp|ppm|raw] "
      "[--colorimetry C] [--range R] [--no-clobber] [--key-file FILE]";
  c.summary = "convert frames to another format and save them as BMP, PPM or raw";
  c.help =
      "Loads IN, converts it to the format DESCRIPTOR names and saves it as OUT. OUT's\n"
      "extension chooses the file: .bmp a 24-bit BMP, .ppm a binary PPM, anything else a\n"
      "raw frame whose name gets the descriptor (out becomes out[...].bin). BMP and PPM\n"
      "files hold RGB; other formats are converted to RGB on the way.\n"
      "With several IN files, or when OUT is a directory, each file is converted into\n"
      "that directory (created if missing) under its own base name; a progress bar\n"
      "shows on a terminal.\n\n"
      "Options:\n"
      "  --to DESCRIPTOR  the format to convert to, in file-name descriptor form, e.g.\n"
      "                   rgb_8bpc_Packed_RGB_LSB or "
      "1920x1080_yuv422_10bpc_BT709_Planar_YCbCr_LSB;\n"
      "                   the geometry is optional and taken from IN. Without --to the\n"
      "                   frame is saved in its own format. `pxkt formats --from` lists\n"
      "                   what a format converts to.\n"
      "  --3tap           subsample chroma with the 3-tap filter (planar YCbCr 4:4:4 to\n"
      "                   planar 4:2:2 or 4:2:0) instead of dropping samples\n"
      "  --direct         convert only through a registered pair; without it a format\n"
      "                   that no pair joins is reached through the shortest chain of\n"
      "                   registered conversions that keeps every bit the destination\n"
      "                   holds, and the route is printed on stderr\n"
      "  --encrypt        write raw frames as enciphered containers (.binc); needs a key\n"
      "  --type T         bmp, ppm or raw: the file kind, whatever OUT's name says;\n"
      "                   a batch writes raw frames unless --type says otherwise\n" +
      std::string(kFrameOptionsHelp) +
      "  --no-clobber     keep files that are already there (the file fails instead);\n"
      "                   without it a replaced file is noted on stderr\n" +
      std::string(kKeyFileHelp) +
      "\nExit status 1 when any file failed; the others are still converted.\n";
  c.options.flags = {"--3tap", "--direct", "--encrypt", "--no-clobber"};
  c.options.valued = {"--to", "--type", "--key-file", "--colorimetry", "--range"};
  c.options.minPositionals = 2;
  c.options.maxPositionals = SIZE_MAX;
  c.run = RunConvert;
  return c;
}

}  // namespace pxkt_cli
