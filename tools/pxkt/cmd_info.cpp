// pxkt info: what a frame file holds and its checksums.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string>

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

int RunInfo(const Args& args) {
  KeySource keys(args.Value("--key-file"));
  int status = kExitOk;
  bool shown = false;
  for (const std::string& path : args.positionals) {
    Frame frame;
    try {
      LoadFrame(path, keys, frame);
    } catch (const Failure& e) {
      std::fflush(stdout);
      std::fprintf(stderr, "pxkt info: %s\n", e.what());
      status = kExitFailed;
      continue;
    }
    const std::string descriptor = DescriptorOf(*frame.get());
    if (shown) std::printf("\n");
    shown = true;
    std::printf("%s\n", path.c_str());
    std::printf("  format      %s\n", Describe(*frame.get()).c_str());
    std::printf("  descriptor  %s\n", descriptor.empty() ? "(none)" : descriptor.c_str());
    std::printf("  size        %s\n", SizeLine(*frame.get()).c_str());
    std::printf("  CRC-16      %s\n", Crc16Line(*frame.get()).c_str());
    std::printf("  CRC-32C     %s\n", Crc32Line(*frame.get()).c_str());
  }
  return status;
}

}  // namespace

Command InfoCommand() {
  Command c;
  c.name = "info";
  c.usage = "pxkt info FILE... [--key-file FILE]";
  c.summary = "format, size and checksums of frame files";
  c.help =
      "Prints each frame's parameters (from the descriptor in its name, or the PPM\n"
      "header), its size against the size its format needs, the per-component CRC-16\n"
      "record and the CRC-32C of the whole buffer.\n\n"
      "Options:\n" +
      std::string(kKeyFileHelp) +
      "\nExit status 1 when a file could not be loaded; the others are still shown.\n";
  c.options.valued = {"--key-file"};
  c.options.minPositionals = 1;
  c.options.maxPositionals = SIZE_MAX;
  c.run = RunInfo;
  return c;
}

}  // namespace pxkt_cli
