// pxkt info: what a frame file holds and its checksums.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

#include "commands.h"
#include "descriptor_tokens.h"
#include "frame_io.h"
#include "frames.h"

namespace pxkt_cli {

const char* const kKeyFileHelp =
    "  --key-file FILE  the container key for .binc files: 32 raw bytes or 64 hex\n"
    "                   digits; without it the file named by PXKT_KEY_FILE is used.\n"
    "                   The key is never printed.\n";

namespace {

std::string SizeLine(const PXKT_Image& image) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  std::string line = std::to_string(image.size) + " bytes";
  if (required >= 0 && image.size == static_cast<uint64_t>(required)) return line + ", as required";
  return line + ", but the format needs " + std::to_string(required);
}

std::string Crc16Line(const PXKT_Image& image) {
  PXKT_CRC16 crc{};
  const int32_t rc = PXKT_CalculateCRC16(&image, &crc);
  if (rc != PxktResult::kOk) return "not computed: " + CodeText(rc);
  return PXKT_GetCrcStr(crc, image.colorFormat == ColorFormat::YCbCr);
}

std::string Crc32Line(const PXKT_Image& image) {
  uint32_t crc = 0;
  const int32_t rc = PXKT_CalculateCRCFast(&image, &crc);
  if (rc != PxktResult::kOk) return "not computed: " + CodeText(rc);
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, crc);
  return text;
}

std::string Quoted(const std::string& path) {
  if (path.find_first_not_of(
          "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._/-") ==
      std::string::npos) {
    return path;
  }
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The ffmpeg input options that read this raw file with the same layout and colours.
std::string FfmpegLine(const PXKT_Image& image, const std::string& path) {
  const std::string pixFmt = PixFmtOf(image);
  if (pixFmt.empty()) return "";
  std::string line = "ffmpeg -f rawvideo -pix_fmt " + pixFmt + " -s " +
                     std::to_string(image.width) + "x" + std::to_string(image.height);
  if (image.colorFormat != ColorFormat::RGB) {
    line += std::string(" -color_range ") + (image.fullRange != 0 ? "pc" : "tv");
  }
  static const char* const kSpaces[] = {"", "bt470bg", "bt709", "bt2020nc"};
  if (image.colorFormat == ColorFormat::YCbCr && image.colorimetry != Colorimetry::Unknown &&
      image.colorimetry < std::size(kSpaces)) {
    line += std::string(" -colorspace ") + kSpaces[image.colorimetry];
  }
  return line + " -i " + Quoted(path);
}

void ShowFrames(const FrameSet& set, const std::string& path) {
  if (set.count > 1 || set.kind == "y4m") {
    std::printf(
        "  frames      %u of %llu bytes%s\n", set.count,
        static_cast<unsigned long long>(set.frameBytes),
        set.leftover != 0 ? (", and " + std::to_string(set.leftover) + " bytes more").c_str() : "");
  }
  if (set.leftover != 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "pxkt info: %s: the size is not a whole number of frames\n", path.c_str());
  }
}

int RunInfo(const Args& args) {
  KeySource keys(args.Value("--key-file"));
  const InputOptions input = InputOptionsOf(args, "format");
  int status = kExitOk;
  bool shown = false;
  for (const std::string& path : args.positionals) {
    FrameSet set;
    FrameRange range;
    try {
      LoadFrames(path, input, keys, set);
      range = SelectFrames(args, set, false);
    } catch (const Failure& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "pxkt info: %s\n", e.what());
      status = kExitFailed;
      continue;
    }
    const PXKT_Image view = set.View(range.first);
    const PXKT_Image* frame = &view;
    const std::string descriptor = Typable(DescriptorOf(*frame));
    if (shown) std::printf("\n");
    shown = true;
    std::printf("%s\n", path.c_str());
    std::printf("  format      %s\n", Describe(*frame).c_str());
    std::printf("  descriptor  %s\n", descriptor.empty() ? "(none)" : descriptor.c_str());
    ShowFrames(set, path);
    if (set.leftover != 0) status = kExitFailed;
    std::printf("  size        %s\n", SizeLine(*frame).c_str());
    if (set.count > 1) std::printf("  checksums   of frame %u\n", range.first);
    std::printf("  CRC-16      %s\n", Crc16Line(*frame).c_str());
    std::printf("  CRC-32C     %s\n", Crc32Line(*frame).c_str());
    const std::string ffmpeg = set.kind == "raw" ? FfmpegLine(*frame, path) : "";
    if (!ffmpeg.empty()) std::printf("  ffmpeg      %s\n", ffmpeg.c_str());
  }
  return status;
}

}  // namespace

Command InfoCommand() {
  Command c;
  c.name = "info";
  c.usage =
      "pxkt info FILE... [--format DESCRIPTOR] [--frame N] [--colorimetry C] [--range R] "
      "[--key-file FILE]";
  c.summary = "format, size and checksums of frame files";
  c.help =
      "Prints each frame's parameters (from the descriptor in its name, the PPM, PNG or\n"
      "y4m header, or --format), the number of frames a sequence holds, its size against\n"
      "the size its format needs, the ffmpeg options that read a raw frame the same way,\n"
      "the per-component CRC-16 record and the CRC-32C of the frame.\n\n"
      "Options:\n"
      "  --format DESCRIPTOR  the format of a raw file whose name carries none (or of -,\n"
      "                   standard input); ffmpeg pixel-format names work too\n"
      "  --frame N        the frame of a sequence to check (default 0)\n"
      "  --colorimetry C  bt601, bt709 or bt2020 for y4m streams and --format frames\n"
      "  --range R        full or limited (pc or tv)\n" +
      std::string(kKeyFileHelp) +
      "\nExit status 1 when a file could not be loaded; the others are still shown.\n";
  c.options.valued = {"--key-file", "--format", "--frame", "--colorimetry", "--range"};
  c.options.minPositionals = 1;
  c.options.maxPositionals = SIZE_MAX;
  c.run = RunInfo;
  return c;
}

}  // namespace pxkt_cli
