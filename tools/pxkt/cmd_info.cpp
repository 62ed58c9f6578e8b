// pxkt info: what a frame file holds and its checksums.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "descriptor_tokens.h"
#include "files/file_name_descriptor.h"
#include "frame_io.h"
#include "frames.h"

namespace pxkt_cli {

// Loads the named frame files one after another and reports their layout, size and checksums as
// text or JSON. RunInfo has LoadFrames fill a FrameSet, SelectFrames choose a range from it, and
// PrintText or Json describe the first frame of that range, adding a checksum entry per frame when
// --frames is given. Text is printed as the files are handled, while JSON objects are collected
// and printed as one array at the end. A file that cannot be loaded, or whose size does not fit,
// sets the exit status to failed without stopping the others. Complaints go to standard error,
// which keeps the JSON output parseable.
const char* const kKeyFileHelp =
    "  --key-file FILE  the container key for .binc files: 32 raw bytes or 64 hex\n"
    "                   digits; without it the file named by PXKT_KEY_FILE is used.\n"
    "                   The key is never printed.\n";

namespace {

// The required size is signed and can be negative, so the sign is tested before the cast; a cast
// -1 would become a huge unsigned number. A frame of 100 bytes that needs 120 reads "100 bytes,
// but the format needs 120".
std::string SizeLine(const PXKT_Image& image) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  std::string line = std::to_string(image.size) + " bytes";
  if (required >= 0 && image.size == static_cast<uint64_t>(required)) return line + ", as required";
  return line + ", but the format needs " + std::to_string(required);
}

// An error comes back as text in place of the checksum, so the caller prints one line either way
// and the rest of the report goes on.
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
  // The text is "0x" and eight digits, 10 characters and a terminator, which fits the buffer.
  char text[16];
  std::snprintf(text, sizeof text, "0x%08" PRIX32, crc);
  return text;
}

// The ffmpeg input options that read this raw file with the same layout and colours.
std::string FfmpegLine(const PXKT_Image& image, const std::string& path) {
  const std::string pixFmt = PixFmtOf(image);
  // An empty result means ffmpeg has no name for this layout; the text report then drops its line
  // and the JSON report writes null.
  if (pixFmt.empty()) return "";
  std::string line = "ffmpeg -f rawvideo -pix_fmt " + pixFmt + " -s " +
                     std::to_string(image.width) + "x" + std::to_string(image.height);
  // The range option is left out for RGB. For the other formats "pc" stands for full range and
  // "tv" for limited range, in ffmpeg's terms.
  if (image.colorFormat != ColorFormat::RGB) {
    line += std::string(" -color_range ") + (image.fullRange != 0 ? "pc" : "tv");
  }
  // Indexed by the colorimetry value, so the order must match the Colorimetry constants. A value
  // past the end adds no option instead of reading beyond the table.
  static const char* const kSpaces[] = {"", "bt470bg", "bt709", "bt2020nc"};
  if (image.colorFormat == ColorFormat::YCbCr && image.colorimetry != Colorimetry::Unknown &&
      image.colorimetry < std::size(kSpaces)) {
    line += std::string(" -colorspace ") + kSpaces[image.colorimetry];
  }
  // ffmpeg applies input options to the -i that follows them, so the input has to come last.
  return line + " -i " + ShellWord(path);
}

// Must stay the same test as in SizeLine: RunInfo decides with this one and words its complaint
// with the other.
bool SizeMatches(const PXKT_Image& image) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  return required >= 0 && image.size == static_cast<uint64_t>(required);
}

// Both word tables are indexed by the raw field value, so their order must follow the constants.
const char* const kColorFormatWords[] = {"unknown", "RGB", "YCbCr", "raw", "Y-only"};
const char* const kSamplingWords[] = {"unspecified", "4:4:4", "4:2:2", "4:2:0"};

// The array's length is deduced from the reference, so the bound cannot disagree with the table. A
// known value becomes a quoted string, and one past the end a bare number, which is still valid
// JSON: sampling 2 gives "4:2:2" in quotes, 7 gives 7.
template <size_t N>
std::string Word(const char* const (&names)[N], uint32_t value) {
  return value < N ? JsonString(names[value]) : std::to_string(value);
}

// The checksums of one frame as JSON members.
std::string JsonChecksums(const PXKT_Image& image) {
  // Starts at zero so that the formatting below has defined values even when the call fails; that
  // text is then dropped in favour of null.
  PXKT_CRC16 crc{};
  const bool hasCrc16 = PXKT_CalculateCRC16(&image, &crc) == PxktResult::kOk;
  uint32_t crc32 = 0;
  const bool hasCrc32 = PXKT_CalculateCRCFast(&image, &crc32) == PxktResult::kOk;
  char crcText[96];
  std::snprintf(crcText, sizeof crcText, "{\"rCr\": %u, \"gY\": %u, \"bCb\": %u}", crc.rCr, crc.gY,
                crc.bCb);
  char crc32Text[16];
  // The CRC-32C is written as a quoted string because JSON has no hexadecimal numbers; the CRC-16
  // fields are plain decimal.
  std::snprintf(crc32Text, sizeof crc32Text, "\"0x%08" PRIX32 "\"", crc32);
  return std::string("\"crc16\": ") + (hasCrc16 ? crcText : "null") +
         ", \"crc32c\": " + (hasCrc32 ? crc32Text : "null");
}

// The top-level fields and checksums belong to the one frame passed as image, while the frame
// count and leftover bytes describe the whole file. Parameters without a value appear as null, so
// the members stay the same from file to file, apart from frameChecksums, which needs perFrame.
std::string Json(const std::string& path, const PXKT_Image& image, const FrameSet& set,
                 const FrameRange& range, bool perFrame, const std::string& ffmpeg) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  // The library's own spelling, as it names files, for scripts that build names from it.
  const std::string descriptor = pxkt::DescriptorBody(image);
  std::string frames;
  if (perFrame) {
    frames = ", \"frameChecksums\": [";
    // The end of the range is exclusive: first 2 and end 5 give frames 2, 3 and 4, with the comma
    // left out before frame 2.
    for (uint32_t i = range.first; i < range.end; ++i) {
      frames += std::string(i == range.first ? "" : ", ") + "{\"frame\": " + std::to_string(i) +
                ", " + JsonChecksums(set.View(i)) + "}";
    }
    frames += "]";
  }
  return "{\"path\": " + JsonString(path) + ", \"width\": " + std::to_string(image.width) +
         ", \"height\": " + std::to_string(image.height) +
         ", \"bitsPerComponent\": " + std::to_string(image.bitsPerComponent) +
         ", \"colorFormat\": " + Word(kColorFormatWords, image.colorFormat) +
         ", \"sampling\": " + Word(kSamplingWords, image.sampling) + ", \"colorimetry\": " +
         (image.colorimetry == Colorimetry::Unknown
              ? std::string("null")
              : Word(kColorimetryShortNames, image.colorimetry)) +
         ", \"packing\": " + Word(kPackingLongNames, image.packing) +
         ", \"order\": " + Word(kPixelOrderNames, image.order) +
         ", \"alignment\": " + Word(kAlignmentNames, image.alignment) +
         ", \"range\": " + (image.fullRange != 0 ? "\"full\"" : "\"limited\"") +
         ", \"descriptor\": " +
         (descriptor.empty() ? std::string("null") : JsonString(descriptor)) +
         ", \"size\": " + std::to_string(image.size) +
         ", \"requiredSize\": " + std::to_string(required) +
         ", \"sizeMatches\": " + (SizeMatches(image) ? "true" : "false") + ", " +
         JsonChecksums(image) + ", \"frames\": " + std::to_string(set.count) +
         ", \"leftoverBytes\": " + std::to_string(set.leftover) + frames +
         ", \"ffmpeg\": " + (ffmpeg.empty() ? std::string("null") : JsonString(ffmpeg)) + "}";
}

// The shown flag belongs to the caller and survives between calls, so a blank line separates two
// reports but none precedes the first.
void PrintText(const std::string& path, const PXKT_Image& image, const FrameSet& set,
               const FrameRange& range, bool perFrame, const std::string& ffmpeg, bool& shown) {
  const std::string descriptor = DescriptorOf(image);
  if (shown) std::printf("\n");
  shown = true;
  std::printf("%s\n", path.c_str());
  std::printf("  format      %s\n", Describe(image).c_str());
  std::printf("  descriptor  %s\n", descriptor.empty() ? "(none)" : descriptor.c_str());
  // A plain single frame gets no such line. A y4m file shows it even with one frame, and leftover
  // bytes force it so that they are not overlooked.
  if (set.count > 1 || set.kind == "y4m" || set.leftover != 0) {
    // The temporary string behind c_str() lives until the end of this whole statement, so the
    // pointer is valid while printf reads it.
    std::printf(
        "  frames      %u of %llu bytes%s\n", set.count,
        static_cast<unsigned long long>(set.frameBytes),
        set.leftover != 0 ? (", and " + std::to_string(set.leftover) + " bytes more").c_str() : "");
  }
  std::printf("  size        %s\n", SizeLine(image).c_str());
  if (perFrame) {
    for (uint32_t i = range.first; i < range.end; ++i) {
      const PXKT_Image frame = set.View(i);
      std::printf("  frame %-5u CRC-32C %s, CRC-16 %s\n", i, Crc32Line(frame).c_str(),
                  Crc16Line(frame).c_str());
    }
  } else {
    // With several frames the checksums cover only the first selected one, so its number is
    // stated.
    if (set.count > 1) std::printf("  checksums   of frame %u\n", range.first);
    std::printf("  CRC-16      %s\n", Crc16Line(image).c_str());
    std::printf("  CRC-32C     %s\n", Crc32Line(image).c_str());
  }
  if (!ffmpeg.empty()) std::printf("  ffmpeg      %s\n", ffmpeg.c_str());
}

// Standard output is buffered, so it is flushed first; otherwise a complaint could appear ahead of
// the report it follows when both streams go to the same terminal.
void Complain(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "pxkt info: %s\n", message.c_str());
}

int RunInfo(const Args& args) {
  const bool json = args.Has("--json");
  KeySource keys(args.Value("--key-file"));
  const InputOptions input = InputOptionsOf(args, "format");
  int status = kExitOk;
  bool shown = false;
  std::vector<std::string> entries;
  for (const std::string& path : args.positionals) {
    // Declared inside the loop so that no frame data or range carries over from the previous file,
    // and outside the try block because both are used after it.
    FrameSet set;
    FrameRange range;
    try {
      LoadFrames(path, input, keys, set);
      range = SelectFrames(args, set, false);
    } catch (const Failure& e) {
      Complain(e.what());
      // The failure is also kept as an array entry, so a JSON reader finds an object for this
      // path. In text mode the entries are collected but not printed.
      entries.push_back("{\"path\": " + JsonString(path) + ", \"error\": " + JsonString(e.what()) +
                        "}");
      status = kExitFailed;
      continue;
    }
    const PXKT_Image view = set.View(range.first);
    // The command line uses ffmpeg's rawvideo reader, which fits only raw files, so other kinds
    // get none.
    const std::string ffmpeg = set.kind == "raw" ? FfmpegLine(view, path) : "";
    // --frames lists the checksums of every frame it picks, a line each.
    const bool perFrame = args.Has("--frames");
    if (json) {
      entries.push_back(Json(path, view, set, range, perFrame, ffmpeg));
    } else {
      PrintText(path, view, set, range, perFrame, ffmpeg, shown);
    }
    // A frame whose size does not fit its format is most often a wrong descriptor.
    if (!SizeMatches(view)) {
      Complain(path + ": " + SizeLine(view) + "; check the descriptor in its name");
      status = kExitFailed;
    } else if (set.leftover != 0) {
      // Reached only when the frame itself has the right size, so a file draws at most one of the
      // two size complaints. With 3 frames and 10 bytes left over it reads "10 bytes after frame
      // 2", as frames count from 0.
      Complain(path + ": the size is not a whole number of frames (" +
               std::to_string(set.leftover) + " bytes after frame " +
               std::to_string(set.count - 1) + ")");
      status = kExitFailed;
    }
  }
  // Printed after the loop even if files failed, so the array is complete and closed whatever the
  // exit status.
  if (json) {
    std::printf("[");
    for (size_t i = 0; i < entries.size(); ++i) {
      std::printf("%s\n %s", i != 0 ? "," : "", entries[i].c_str());
    }
    std::printf("]\n");
  }
  return status;
}

}  // namespace

Command InfoCommand() {
  Command c;
  c.name = "info";
  c.usage =
      "pxkt info FILE... [--json] [--format DESCRIPTOR] [--frame N|--frames A:B] "
      "[--colorimetry C] [--range R] [--key-file FILE]";
  c.summary = "format, size, frame count and checksums of frame files";
  c.help =
      "Prints each frame's parameters (from the descriptor in its name, the PPM, BMP, PNG\n"
      "or y4m header, or --format), its range, the number of frames a sequence holds, its\n"
      "size against the size its format needs, the per-component CRC-16 record and the\n"
      "CRC-32C of the frame, and for raw frames the ffmpeg options that read them the\n"
      "same way.\n\n"
      "Options:\n"
      "  --json           one JSON array with an object per file (the README has the schema)\n"
      "  --format DESCRIPTOR  the format of a raw file whose name carries none (or of -,\n"
      "                   standard input); ffmpeg pixel-format names work too\n"
      "  --frame N        the frame of a sequence to check (default 0)\n"
      "  --frames A:B     the checksums of frames A to B-1, a line each (JSON:\n"
      "                   frameChecksums); A or B left out is the first or the end\n" +
      std::string(kFrameOptionsHelp) + std::string(kKeyFileHelp) +
      "\nExit status 1 when a file could not be loaded, its size does not fit its format or\n"
      "is no whole number of frames; the others are still shown.\n";
  c.options.flags = {"--json"};
  c.options.valued = {"--key-file", "--format", "--frame", "--frames", "--colorimetry", "--range"};
  c.options.minPositionals = 1;
  // Puts no practical limit on the number of files, while the minimum of one makes a bare `pxkt
  // info` a usage error.
  c.options.maxPositionals = SIZE_MAX;
  c.run = RunInfo;
  return c;
}

}  // namespace pxkt_cli
