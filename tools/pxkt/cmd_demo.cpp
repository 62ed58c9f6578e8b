// pxkt demo: the library's main job with nothing to supply: patterns in several formats,
// checksummed, converted to 8-bit RGB and saved as BMP pictures and raw frames.
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "api/process_registries.h"
#include "commands.h"
#include "frames.h"
#include "picture_files.h"

namespace pxkt_cli {

namespace {

// Builds a frame for each table entry, checksums it, converts it to 8-bit RGB where it is in
// another format, and saves the RGB picture and the frame itself in one directory. RunDemo walks
// the table and hands the entries to RunFormat, which returns a Row holding table cells, a note
// and the files written. A format that cannot be drawn, converted or saved records that in its
// row, so the later formats still run and the table is printed once at the end. The exit status
// follows the failed flags and not the notes, so a skipped optional format leaves it at success.
constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

// One entry of the demo table. ParametersOf copies the format fields, while stem becomes the base
// of the output names. Stems must differ from one another, because saving replaces existing files
// and a repeated stem would overwrite the earlier .bmp.
struct DemoFormat {
  const char* stem;
  uint32_t pattern;
  uint8_t bits;
  uint32_t colorFormat;
  uint32_t colorimetry;
  uint32_t sampling;
  uint32_t packing;
  uint32_t order;
  bool optional;  // shown only where the library registers the conversions it needs
};

// The order here is the order of the printed rows. Only the two subsampled entries are optional; a
// 4:4:4 entry that cannot be converted counts as a failure and changes the exit status.
const DemoFormat kFormats[] = {
    {"ramps-rgb-8bit", Pattern::Ramps, 8, ColorFormat::RGB, Colorimetry::Unknown,
     Sampling::Sampling444, Packing::Packed, PixelOrder::RGB, false},
    {"ramps-rgb-10bit", Pattern::Ramps, 10, ColorFormat::RGB, Colorimetry::Unknown,
     Sampling::Sampling444, Packing::Packed, PixelOrder::RGB, false},
    {"bars-yuv444-8bit", Pattern::ColourBars, 8, ColorFormat::YCbCr, Colorimetry::BT709,
     Sampling::Sampling444, Packing::Planar, PixelOrder::YCbCr, false},
    {"bars-yuv444-10bit", Pattern::ColourBars, 10, ColorFormat::YCbCr, Colorimetry::BT709,
     Sampling::Sampling444, Packing::Planar, PixelOrder::YCbCr, false},
    {"bars-yuv422-10bit", Pattern::ColourBars, 10, ColorFormat::YCbCr, Colorimetry::BT709,
     Sampling::Sampling422, Packing::Planar, PixelOrder::YCbCr, true},
    {"bars-yuv420-8bit", Pattern::ColourBars, 8, ColorFormat::YCbCr, Colorimetry::BT601,
     Sampling::Sampling420, Packing::Planar, PixelOrder::YCbCr, true},
};

// The value initialisation zeroes the structure first, so a field not assigned below stays zero
// rather than indeterminate.
PXKT_ImageParameters ParametersOf(const DemoFormat& f) {
  PXKT_ImageParameters p{};
  p.width = kWidth;
  p.height = kHeight;
  p.bitsPerComponent = f.bits;
  p.colorFormat = f.colorFormat;
  p.colorimetry = f.colorimetry;
  p.sampling = f.sampling;
  p.packing = f.packing;
  p.order = f.order;
  p.alignment = Alignment::LSB;
  // The colour bars hold limited-range code values (white at 235 in 8 bits).
  p.fullRange = f.colorFormat == ColorFormat::YCbCr ? 0 : 1;
  return p;
}

// The registry check, the conversion and its error text all take their target from here, so they
// cannot drift apart.
PXKT_ImageParameters Rgb8(const PXKT_ImageParameters& like) {
  return pxkt_io::RgbParameters(like.width, like.height, 8);
}

// Only looks the pair up; nothing is converted. Both sides are reduced to a FormatKey first, and a
// null result means no such conversion.
bool Registered(const PXKT_ImageParameters& from, const PXKT_ImageParameters& to) {
  return pxkt::ConversionRegistry().FindConversion(pxkt::FormatKey::Of(from),
                                                   pxkt::FormatKey::Of(to)) != nullptr;
}

// What the pattern route and the preview need: 4:4:4 to the subsampled frame, then to RGB.
bool ConversionsRegistered(const PXKT_ImageParameters& params) {
  PXKT_ImageParameters full = params;
  full.sampling = Sampling::Sampling444;
  // A 4:4:4 format needs no subsampling step, so the first lookup is skipped for it. The 4:2:0
  // entry needs two hits: YCbCr 4:4:4 to 4:2:0, then 4:2:0 to 8-bit RGB.
  const bool route = params.sampling == Sampling::Sampling444 || Registered(full, params);
  return route && Registered(params, Rgb8(params));
}

// What RunFormat reports for one format. The cells must follow the order of the header in
// PrintTable and be no more than its six, because the column widths are indexed by cell position.
struct Row {
  std::vector<std::string> cells;
  std::string note;  // why the row is incomplete
  std::vector<std::string> files;
  bool failed = false;
};

// printf ignores surplus arguments, so a format with one conversion can share this helper with one
// that has three. The text is cut at 31 characters; three four-digit groups with spaces take 14.
std::string Hex(const char* format, uint32_t a, uint32_t b = 0, uint32_t c = 0) {
  char text[32];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

Row RunFormat(const DemoFormat& f, const std::string& directory, KeySource& keys) {
  const PXKT_ImageParameters params = ParametersOf(f);
  Row row;
  std::string name = FormatDescriptorOf(params);
  if (name.empty()) name = Describe(params);
  // Cells 3 to 5 start as dashes and are filled in as results arrive, so a row that returns early
  // still has its full six columns.
  row.cells = {f.pattern == Pattern::Ramps ? "ramps" : "bars",
               name,
               std::to_string(PXKT_GetRequiredBufferSize(&params)),
               "-",
               "-",
               "-"};
  // This test comes before failed is set, which is what makes a skipped format differ from a
  // broken one.
  if (f.optional && !ConversionsRegistered(params)) {
    row.note = "skipped: the conversions this format needs are not registered";
    return row;
  }
  // Failure is assumed from here on and withdrawn only at the very end, so the early returns below
  // need not set the flag themselves.
  row.failed = true;
  Frame frame;
  int32_t rc = AllocateCleared(params, frame);
  if (rc == PxktResult::kOk) rc = PXKT_GeneratePattern(frame.get(), f.pattern);
  if (rc != PxktResult::kOk) {
    row.note = "cannot draw the pattern: " + CodeText(rc);
    return row;
  }
  PXKT_CRC16 crc{};
  // A checksum that cannot be computed leaves its dash in the table and does not fail the row.
  if (PXKT_CalculateCRC16(frame.get(), &crc) == PxktResult::kOk) {
    row.cells[3] = Hex("%04X %04X %04X", crc.rCr, crc.gY, crc.bCb);
  }
  uint32_t crc32 = 0;
  if (PXKT_CalculateCRCFast(frame.get(), &crc32) == PxktResult::kOk) {
    row.cells[4] = Hex("0x%08" PRIX32, crc32);
  }
  Frame converted;
  // Points at the frame to save as a picture: the drawn one when it is already 8-bit RGB,
  // otherwise the converted one. Without a conversion the time column keeps its dash.
  const Frame* rgb = &frame;
  if (!SameFormat(params, Rgb8(params))) {
    double ms = 0;
    rc = ConvertFrame(frame, Rgb8(params), false, converted, ms);
    if (rc != PxktResult::kOk) {
      row.note = "cannot convert to 8-bit RGB: " +
                 ConversionFailureText(rc, *frame.get(), Rgb8(params), false);
      return row;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms", ms);
    row.cells[5] = text;
    rgb = &converted;
  }
  const std::string base = (std::filesystem::path(directory) / f.stem).string();
  try {
    // The demo rewrites its own directory on every run.
    row.files.push_back(
        SaveFrame(base + ".bmp", OutputKind::Bmp, false, keys, *rgb, Existing::Replace));
    // The raw file gets the frame as drawn, not the RGB version. If this save throws, the .bmp is
    // already in row.files and is still listed.
    row.files.push_back(SaveFrame(base, OutputKind::Raw, false, keys, frame, Existing::Replace));
  } catch (const Failure& e) {
    row.note = e.what();
    return row;
  }
  row.failed = false;
  return row;
}

// Works in two passes, because a column's width is known only after the header and all rows have
// been measured. A seven-digit byte count, for instance, widens the "bytes" column from 5 to 7.
void PrintTable(const std::vector<Row>& rows) {
  const std::vector<std::string> header = {"pattern", "format",  "bytes",
                                           "CRC-16",  "CRC-32C", "to 8-bit RGB"};
  std::vector<size_t> widths;
  for (const std::string& h : header) widths.push_back(h.size());
  for (const Row& row : rows) {
    for (size_t i = 0; i < row.cells.size(); ++i) {
      widths[i] = std::max(widths[i], row.cells[i].size());
    }
  }
  auto print = [&](const std::vector<std::string>& cells) {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      const bool right = i == 2 || i == 5;  // numbers line up on the right
      // The widths cover the longest cell of the column, so this unsigned subtraction cannot wrap
      // around.
      const std::string pad(widths[i] - cells[i].size(), ' ');
      line += right ? pad + cells[i] : cells[i] + (i + 1 < cells.size() ? pad : "");
      if (i + 1 < cells.size()) line += "  ";
    }
    std::printf("%s\n", line.c_str());
  };
  print(header);
  for (const Row& row : rows) {
    print(row.cells);
    if (!row.note.empty()) std::printf("  %s\n", row.note.c_str());
  }
}

int RunDemo(const Args& args) {
  const std::string directory = args.positionals.empty() ? "pxkt-demo" : args.positionals[0];
  if (directory.empty()) throw UsageError("DIR is empty");
  std::error_code error;
  std::filesystem::create_directories(directory, error);
  // Success is judged by whether the directory is there now, not by the return value above, so a
  // directory left by an earlier run is accepted. The error code only adds detail to the message.
  if (!std::filesystem::is_directory(directory)) {
    throw Failure("cannot create the directory " + directory +
                  (error ? ": " + error.message() : ""));
  }
  std::printf("pxkt demo: %ux%u test patterns, converted to 8-bit RGB, saved in %s\n\n", kWidth,
              kHeight, directory.c_str());
  KeySource keys("");
  std::vector<Row> rows;
  bool failed = false;
  for (const DemoFormat& f : kFormats) {
    rows.push_back(RunFormat(f, directory, keys));
    failed = failed || rows.back().failed;
  }
  PrintTable(rows);
  std::vector<std::string> files;
  // Rows that failed contribute too, since they may have saved one file before the failure.
  for (const Row& row : rows) files.insert(files.end(), row.files.begin(), row.files.end());
  std::printf("\n%zu files written; the .bmp pictures open in any image viewer:\n", files.size());
  for (const std::string& file : files) std::printf("  %s\n", file.c_str());
  return failed ? kExitFailed : kExitOk;
}

}  // namespace

Command DemoCommand() {
  Command c;
  c.name = "demo";
  c.usage = "pxkt demo [DIR]";
  c.summary = "draw, checksum, convert and save test patterns in several formats";
  c.help =
      "Draws the ramps in 8- and 10-bit RGB and the colour bars in YCbCr 4:4:4, 4:2:2 and\n"
      "4:2:0 (the last two where their conversions are registered), all 1920x1080;\n"
      "converts each to 8-bit RGB and saves it as a BMP picture, and the frame itself as\n"
      "a raw frame, in DIR (default ./pxkt-demo). Prints a table of the formats, their\n"
      "sizes, CRC-16 records (R G B or Cr Y Cb), CRC-32C and conversion times.\n\n"
      "Exit status 1 when a format that should work failed.\n";
  c.options.maxPositionals = 1;
  c.run = RunDemo;
  return c;
}

}  // namespace pxkt_cli
