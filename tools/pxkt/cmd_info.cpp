// pxkt info: what a frame file holds and its checksums.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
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

bool SizeMatches(const PXKT_Image& image) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  return required >= 0 && image.size == static_cast<uint64_t>(required);
}

const char* const kColorFormatWords[] = {"unknown", "RGB", "YCbCr", "raw", "Y-only"};
const char* const kSamplingWords[] = {"unspecified", "4:4:4", "4:2:2", "4:2:0"};

template <size_t N>
std::string Word(const char* const (&names)[N], uint32_t value) {
  return value < N ? JsonString(names[value]) : std::to_string(value);
}

std::string Json(const std::string& path, const PXKT_Image& image) {
  const int64_t required = PXKT_GetRequiredBufferSize(&image);
  const std::string descriptor = DescriptorOf(image);
  PXKT_CRC16 crc{};
  const bool hasCrc16 = PXKT_CalculateCRC16(&image, &crc) == PxktResult::kOk;
  uint32_t crc32 = 0;
  const bool hasCrc32 = PXKT_CalculateCRCFast(&image, &crc32) == PxktResult::kOk;
  char crcText[96];
  std::snprintf(crcText, sizeof crcText, "{\"rCr\": %u, \"gY\": %u, \"bCb\": %u}", crc.rCr, crc.gY,
                crc.bCb);
  char crc32Text[16];
  std::snprintf(crc32Text, sizeof crc32Text, "\"0x%08" PRIX32 "\"", crc32);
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
         ", \"sizeMatches\": " + (SizeMatches(image) ? "true" : "false") +
         ", \"crc16\": " + (hasCrc16 ? crcText : "null") +
         ", \"crc32c\": " + (hasCrc32 ? crc32Text : "null") + "}";
}

void PrintText(const std::string& path, const PXKT_Image& image, bool& shown) {
  const std::string descriptor = DescriptorOf(image);
  if (shown) std::printf("\n");
  shown = true;
  std::printf("%s\n", path.c_str());
  std::printf("  format      %s\n", Describe(image).c_str());
  std::printf("  descriptor  %s\n", descriptor.empty() ? "(none)" : descriptor.c_str());
  std::printf("  size        %s\n", SizeLine(image).c_str());
  std::printf("  CRC-16      %s\n", Crc16Line(image).c_str());
  std::printf("  CRC-32C     %s\n", Crc32Line(image).c_str());
}

void Complain(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "pxkt info: %s\n", message.c_str());
}

int RunInfo(const Args& args) {
  const FrameOptions options = ParseFrameOptions(args);
  const bool json = args.Has("--json");
  KeySource keys(args.Value("--key-file"));
  int status = kExitOk;
  bool shown = false;
  std::vector<std::string> entries;
  for (const std::string& path : args.positionals) {
    Frame frame;
    try {
      LoadFrame(path, keys, frame);
    } catch (const Failure& e) {
      Complain(e.what());
      entries.push_back("{\"path\": " + JsonString(path) + ", \"error\": " + JsonString(e.what()) +
                        "}");
      status = kExitFailed;
      continue;
    }
    ApplyFrameOptions(options, *frame.get());
    if (json) {
      entries.push_back(Json(path, *frame.get()));
    } else {
      PrintText(path, *frame.get(), shown);
    }
    // A frame whose size does not fit its format is most often a wrong descriptor.
    if (!SizeMatches(*frame.get())) {
      Complain(path + ": " + SizeLine(*frame.get()) + "; check the descriptor in its name");
      status = kExitFailed;
    }
  }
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
  c.usage = "pxkt info FILE... [--json] [--colorimetry C] [--range R] [--key-file FILE]";
  c.summary = "format, size and checksums of frame files";
  c.help =
      "Prints each frame's parameters (from the descriptor in its name, or the PPM or\n"
      "BMP header), its range, its size against the size its format needs, the\n"
      "per-component CRC-16 record and the CRC-32C of the whole buffer.\n\n"
      "Options:\n"
      "  --json           one JSON array with an object per file (the README has the schema)\n" +
      std::string(kFrameOptionsHelp) + std::string(kKeyFileHelp) +
      "\nExit status 1 when a file could not be loaded or its size does not fit its\n"
      "format; the others are still shown.\n";
  c.options.flags = {"--json"};
  c.options.valued = {"--key-file", "--colorimetry", "--range"};
  c.options.minPositionals = 1;
  c.options.maxPositionals = SIZE_MAX;
  c.run = RunInfo;
  return c;
}

}  // namespace pxkt_cli
