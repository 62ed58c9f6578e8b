// pxkt compare: mismatch counts, where and how much two frames differ, PSNR, a diff picture.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "frame_io.h"
#include "frames.h"
#include "picture_files.h"

namespace pxkt_cli {

namespace {

// Status 1 is taken by frames that differ, so failures of this command leave with 2 through
// failureExit; the general kExitFailed is also 1 and couldn't be told apart.
constexpr int kExitDiffer = 1;
constexpr int kExitTrouble = 2;

// A frame's components in the order they are shown: R G B, Y Cb Cr, or the one sample.
struct Channels {
  // Parallel to index: entry k of both describes the same component, and the per-component vectors
  // in Statistics follow this order too.
  std::vector<std::string> names;
  std::vector<int> index;  // into PixelData::components
};

Channels ChannelsOf(const PXKT_ImageParameters& p) {
  if (p.colorFormat == ColorFormat::RGB) return {{"R", "G", "B"}, {0, 1, 2}};
  // Pixel readers deliver YCbCr as Cr, Cb, Y in components 0 to 2, so the indices run backwards to
  // show Y first.
  if (p.colorFormat == ColorFormat::YCbCr) return {{"Y", "Cb", "Cr"}, {2, 1, 0}};
  return {{"sample"}, {0}};
}

// The layout the library's comparer for this colour format and sampling reads, if any.
bool ComparerLayout(const PXKT_ImageParameters& frame, PXKT_ImageParameters& layout) {
  // Starting from a copy keeps the geometry, depth and sampling of the frame; just alignment,
  // packing and order are replaced. On a false return the layout is already partly changed and
  // must not be used.
  layout = frame;
  layout.alignment = Alignment::LSB;
  layout.packing = Packing::Packed;
  if (frame.colorFormat == ColorFormat::RGB && frame.sampling == Sampling::Sampling444) {
    layout.order = PixelOrder::RGB;
  } else if (frame.colorFormat != ColorFormat::YCbCr) {
    return false;
  } else if (frame.sampling == Sampling::Sampling444) {
    layout.order = PixelOrder::YCbCr;
  } else if (frame.sampling == Sampling::Sampling422) {
    layout.order = PixelOrder::CbY0CrY1;
  } else if (frame.sampling == Sampling::Sampling420) {
    // 4:2:0 is the one case that overrides the packed setting made above.
    layout.packing = Packing::Planar;
    layout.order = PixelOrder::YCbCr;
  } else {
    return false;
  }
  return true;
}

struct Position {
  uint32_t line = 0, column = 0;
};

// What Measure gathers in one walk. Differences are in steps of the smaller depth, but firstA and
// firstB keep each frame's values at its own depth. largest and pixelLargest ignore the tolerance,
// so they can be nonzero while hasMismatch is false.
struct Statistics {
  uint32_t depth = 0;  // the depth values are compared at
  bool hasMismatch = false;
  Position first;
  PixelData firstA{}, firstB{};
  uint32_t largest = 0;
  Position largestAt;
  // Sums over the whole frame, one entry per channel; dividing by the pixel count is left to the
  // printing code.
  std::vector<double> squares, absolutes;
  std::vector<uint32_t> over;  // samples over the tolerance, counted per pixel
  uint32_t pixelsOver = 0;
  // One entry per pixel, row after row from the top; WriteDiff draws the picture from it.
  std::vector<uint32_t> pixelLargest;
};

// Returns the pixel or raises Failure, so callers need no check of their own. The hint separates a
// format without a reader from a read that failed for another reason, where the byte count of the
// file is given.
PixelData ReadPixel(const Frame& frame, uint32_t line, uint32_t column, const std::string& path) {
  PixelData pixel{};
  const int32_t rc = PXKT_GetPixelData(frame.get(), &pixel, static_cast<int32_t>(line),
                                       static_cast<int32_t>(column));
  if (rc == PxktResult::kOk) return pixel;
  std::string hint;
  if (rc == PxktResult::kErrNotRegistered) {
    hint = "; no pixel reader is registered for " + KeyDescriptorOf(*frame.get()) +
           ", so it cannot be compared";
  } else {
    hint = "; the file holds " + std::to_string(frame->size) + " bytes, too few for its format";
  }
  throw Failure("cannot compare: " + path + ": " + CodeText(rc) + hint);
}

// Walks both frames pixel by pixel through the pixel readers, at the smaller depth.
Statistics Measure(const Frame& a, const Frame& b, uint32_t tolerance, const Channels& channels,
                   const std::string& pathA, const std::string& pathB) {
  // Both frames are walked with the geometry of the first, so CheckComparable must have found them
  // equal in size before this runs.
  Statistics s;
  const uint32_t depthA = a->bitsPerComponent, depthB = b->bitsPerComponent;
  s.depth = std::min(depthA, depthB);
  const size_t n = channels.index.size();
  s.squares.assign(n, 0);
  s.absolutes.assign(n, 0);
  s.over.assign(n, 0);
  // Widening the width first makes the product a size_t rather than a 32-bit number that could
  // overflow.
  s.pixelLargest.assign(static_cast<size_t>(a->width) * a->height, 0);
  for (uint32_t line = 0; line < a->height; ++line) {
    for (uint32_t column = 0; column < a->width; ++column) {
      const PixelData pa = ReadPixel(a, line, column, pathA);
      const PixelData pb = ReadPixel(b, line, column, pathB);
      uint32_t pixelLargest = 0;
      bool pixelOver = false;
      for (size_t k = 0; k < n; ++k) {
        // The deeper frame loses its low bits: for 10 against 8 bits, 1023 >> 2 is 255, so the
        // values 1020 to 1023 all equal an 8-bit 255. The signed 64-bit type lets the subtraction
        // below go either way.
        const int64_t va = pa.components[channels.index[k]] >> (depthA - s.depth);
        const int64_t vb = pb.components[channels.index[k]] >> (depthB - s.depth);
        const uint32_t d = static_cast<uint32_t>(va > vb ? va - vb : vb - va);
        s.squares[k] += static_cast<double>(d) * d;
        s.absolutes[k] += d;
        pixelLargest = std::max(pixelLargest, d);
        // A difference equal to the tolerance still passes: with a tolerance of 2, a difference of
        // 2 isn't counted and 3 is.
        if (d > tolerance) {
          ++s.over[k];
          pixelOver = true;
        }
      }
      // Counted once per pixel, however many of its components are over; the first such pixel in
      // reading order is kept with its values.
      if (pixelOver) {
        ++s.pixelsOver;
        if (!s.hasMismatch) {
          s.hasMismatch = true;
          s.first = {line, column};
          s.firstA = pa;
          s.firstB = pb;
        }
      }
      // The strict comparison keeps the earliest position when several pixels share the largest
      // difference.
      if (pixelLargest > s.largest) {
        s.largest = pixelLargest;
        s.largestAt = {line, column};
      }
      s.pixelLargest[static_cast<size_t>(line) * a->width + column] = pixelLargest;
    }
  }
  return s;
}

// Repacks a frame the library's comparers cannot read into the layout they can, bit for bit.
void Repack(const Frame& frame, const PXKT_ImageParameters& layout, Frame& repacked,
            const std::string& path) {
  // ConvertFrame reports its time here, and nothing uses it.
  double ms = 0;
  const int32_t rc = ConvertFrame(frame, layout, false, repacked, ms);
  if (rc != PxktResult::kOk) {
    throw Failure("cannot compare: " + path + ": " + CodeText(rc) + "; it cannot be repacked as " +
                  FormatDescriptorOf(layout) + " for the comparison");
  }
  // A conversion that succeeds may still alter samples, and the library's counts would then
  // include differences the file doesn't have. Every pixel is therefore read back from both frames
  // and compared. The depth is the same on both sides, so no shift is needed.
  for (uint32_t line = 0; line < frame->height; ++line) {
    for (uint32_t column = 0; column < frame->width; ++column) {
      const PixelData before = ReadPixel(frame, line, column, path);
      const PixelData after = ReadPixel(repacked, line, column, path);
      if (!std::equal(before.components, before.components + 3, after.components)) {
        throw Failure("cannot compare: " + path + " does not repack as " +
                      FormatDescriptorOf(layout) + " without a change");
      }
    }
  }
}

// Returns a reference to one of its two frame arguments: the original if it already fits or has no
// comparer layout, else the repacked one. Both must therefore outlive the result.
const Frame& ComparableFrame(const Frame& frame, Frame& repacked, const std::string& path) {
  PXKT_ImageParameters layout{};
  if (!ComparerLayout(*frame.get(), layout) || SameFormat(layout, *frame.get())) return frame;
  Repack(frame, layout, repacked, path);
  return repacked;
}

std::string PsnrText(double squares, uint64_t samples, uint32_t depth) {
  // Also avoids a division by zero. The callers look for exactly this text to leave out the unit
  // or to add quotes.
  if (squares == 0 || samples == 0) return "inf";
  // The peak is the largest code at this depth, 255 for 8 bits. With a mean squared difference of
  // 1 the result is 10 * log10(255 * 255), printed as 48.13.
  const double peak = std::ldexp(1.0, static_cast<int>(depth)) - 1;
  const double psnr = 10 * std::log10(peak * peak * static_cast<double>(samples) / squares);
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", psnr);
  return text;
}

std::string Fixed(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

// Grey where a pixel differs, scaled so the largest difference is white; a differing pixel
// never rounds down to the black of an unchanged one.
uint8_t DiffLevel(uint32_t difference, uint32_t largest) {
  if (difference == 0) return 0;
  // Doubling both sides and adding the divisor's half rounds to the nearest level: 1 of 2 gives
  // (510 + 2) / 4 = 128. For 1 of 1000 the quotient is 0, which the line below lifts to 1. A
  // nonzero difference implies a nonzero largest, so the division is defined.
  const uint32_t level =
      static_cast<uint32_t>((static_cast<uint64_t>(difference) * 255 * 2 + largest) /
                            (2 * static_cast<uint64_t>(largest)));
  return static_cast<uint8_t>(std::max<uint32_t>(level, 1));
}

std::string WriteDiff(const std::string& path, const PXKT_ImageParameters& like,
                      const Statistics& s, Existing existing) {
  const PXKT_ImageParameters p = pxkt_io::RgbParameters(like.width, like.height, 8);
  Frame picture;
  const int32_t rc = AllocateCleared(p, picture);
  if (rc != PxktResult::kOk) throw Failure("cannot make the diff picture: " + CodeText(rc));
  // The picture shows every difference, including those within the tolerance. For equal frames all
  // entries are 0 and DiffLevel returns before it divides.
  for (size_t i = 0; i < s.pixelLargest.size(); ++i) {
    const uint8_t level = DiffLevel(s.pixelLargest[i], s.largest);
    // The same level in all three bytes of a pixel gives grey; 3 * i relies on 8-bit RGB rows that
    // follow each other without padding.
    std::fill(picture->data + 3 * i, picture->data + 3 * i + 3, level);
  }
  KeySource keys("");
  return SaveFrame(path, OutputKindOf(path, ""), false, keys, picture, existing);
}

// Prints the components as they were read, at the frame's own depth, so values of an 8-bit and a
// 10-bit frame aren't on the same scale here.
std::string Values(const PixelData& pixel, const Channels& channels) {
  std::string text;
  for (size_t k = 0; k < channels.names.size(); ++k) {
    if (k != 0) text += " ";
    text += channels.names[k] + " " + std::to_string(pixel.components[channels.index[k]]);
  }
  return text;
}

std::string JsonValues(const PixelData& pixel, const Channels& channels) {
  std::string text = "[";
  for (size_t k = 0; k < channels.names.size(); ++k) {
    text += (k != 0 ? ", " : "") + std::to_string(pixel.components[channels.index[k]]);
  }
  return text + "]";
}

struct Report {
  // Filled by PXKT_CompareImages just when libraryCounts is set; otherwise it keeps its zeros, so
  // counts should be read through CountOf, TotalOf and PixelsOverOf.
  CompareInfo info{};
  bool libraryCounts = false;  // else the counts come from the pixel walk
  Channels channels;
  Statistics stats;
  uint64_t pixels = 0;
  std::string diffPath;
};

// The library's counters are shared between colour models: R with Cr, G with Y, B with Cb. The
// name picks the counter, because the channel order differs from one model to the other.
uint32_t CountOf(const Report& r, size_t k) {
  if (!r.libraryCounts) return r.stats.over[k];
  const std::string& name = r.channels.names[k];
  if (name == "R" || name == "Cr") return r.info.rCrMismatches;
  if (name == "G" || name == "Y") return r.info.gYMismatches;
  return r.info.bCbMismatches;
}

// Decides the verdict everywhere: the closing line of the text, "match" in the JSON and the exit
// status all test this total against zero.
uint32_t TotalOf(const Report& r) {
  return r.libraryCounts ? r.info.totalMismatches : r.stats.over[0];
}

uint32_t PixelsOverOf(const Report& r) {
  return r.libraryCounts ? r.info.mismatchedPixels : r.stats.pixelsOver;
}

void PrintText(const Report& r, uint32_t tolerance) {
  const Statistics& s = r.stats;
  std::printf("tolerance           %u\n", tolerance);
  if (r.libraryCounts) {
    const CompareInfo& info = r.info;
    const bool ycbcr = r.channels.names[0] == "Y";
    std::printf("samples over it     %s %u, %s %u, %s %u (%u in all)\n", ycbcr ? "Cr" : "R",
                info.rCrMismatches, ycbcr ? "Y" : "G", info.gYMismatches, ycbcr ? "Cb" : "B",
                info.bCbMismatches, info.totalMismatches);
  } else {
    std::printf("samples over it     %u\n", TotalOf(r));
  }
  std::printf("pixels over it      %u\n", PixelsOverOf(r));
  std::printf("largest difference  %u\n", s.largest);
  // Without a difference largestAt still holds its initial 0, 0, which would read as a real
  // position.
  if (s.largest != 0) {
    std::printf("largest at          line %u, column %u\n", s.largestAt.line, s.largestAt.column);
  }
  // May be absent although a largest difference was printed: a difference of 3 under a tolerance
  // of 4 is no mismatch.
  if (s.hasMismatch) {
    std::printf("first mismatch      line %u, column %u: A %s, B %s\n", s.first.line,
                s.first.column, Values(s.firstA, r.channels).c_str(),
                Values(s.firstB, r.channels).c_str());
  }
  std::string psnr, mad;
  for (size_t k = 0; k < r.channels.names.size(); ++k) {
    const std::string sep = k != 0 ? ", " : "";
    const std::string value = PsnrText(s.squares[k], r.pixels, s.depth);
    psnr += sep + r.channels.names[k] + " " + value + (value == "inf" ? "" : " dB");
    // The lower bound of 1 keeps a frame without pixels from dividing by zero.
    mad +=
        sep + r.channels.names[k] + " " + Fixed(s.absolutes[k] / std::max<uint64_t>(r.pixels, 1));
  }
  std::printf("PSNR                %s (at %u bits)\n", psnr.c_str(), s.depth);
  std::printf("mean abs difference %s\n", mad.c_str());
  if (!r.diffPath.empty()) {
    std::printf("diff picture        %s (white: a difference of %u)\n", r.diffPath.c_str(),
                s.largest);
  }
  std::printf(TotalOf(r) != 0 ? "the frames differ\n" : "the frames match within the tolerance\n");
}

// A negative frame number, the default, leaves the "frame" key out; CompareSequences passes the
// index so that each object in its array can be told apart.
void PrintJson(const Report& r, uint32_t tolerance, int64_t frame = -1) {
  const Statistics& s = r.stats;
  std::string counts, psnr, mad;
  for (size_t k = 0; k < r.channels.names.size(); ++k) {
    const std::string sep = k != 0 ? ", " : "";
    const std::string name = JsonString(r.channels.names[k]);
    counts += sep + name + ": " + std::to_string(CountOf(r, k));
    const std::string value = PsnrText(s.squares[k], r.pixels, s.depth);
    // JSON has no literal for infinity, so equal components give the string "inf" where others
    // give a number; readers must accept both.
    psnr += sep + name + ": " + (value == "inf" ? "\"inf\"" : value);
    mad += sep + name + ": " + Fixed(s.absolutes[k] / std::max<uint64_t>(r.pixels, 1));
  }
  const std::string index = frame >= 0 ? "\"frame\": " + std::to_string(frame) + ", " : "";
  std::printf("{%s\"tolerance\": %u, \"depth\": %u, \"match\": %s,\n", index.c_str(), tolerance,
              s.depth, TotalOf(r) == 0 ? "true" : "false");
  std::printf(" \"components\": [");
  for (size_t k = 0; k < r.channels.names.size(); ++k) {
    std::printf("%s%s", k != 0 ? ", " : "", JsonString(r.channels.names[k]).c_str());
  }
  std::printf("],\n \"samplesOver\": {%s}, \"totalOver\": %u, \"pixelsOver\": %u,\n",
              counts.c_str(), TotalOf(r), PixelsOverOf(r));
  std::printf(" \"largestDifference\": %u, \"largestAt\": ", s.largest);
  if (s.largest == 0) {
    std::printf("null,\n");
  } else {
    std::printf("{\"line\": %u, \"column\": %u},\n", s.largestAt.line, s.largestAt.column);
  }
  std::printf(" \"firstMismatch\": ");
  if (!s.hasMismatch) {
    std::printf("null,\n");
  } else {
    std::printf("{\"line\": %u, \"column\": %u, \"a\": %s, \"b\": %s},\n", s.first.line,
                s.first.column, JsonValues(s.firstA, r.channels).c_str(),
                JsonValues(s.firstB, r.channels).c_str());
  }
  std::printf(" \"psnr\": {%s},\n \"meanAbsoluteDifference\": {%s},\n \"diff\": %s}\n",
              psnr.c_str(), mad.c_str(),
              r.diffPath.empty() ? "null" : JsonString(r.diffPath).c_str());
}

// Depth, packing, order and alignment may differ, since Measure reads through the pixel readers
// and shifts to the smaller depth. Size, sampling and colour format must agree, because one
// channel list and one walk serve both frames.
void CheckComparable(const Frame& a, const Frame& b) {
  if (a->width != b->width || a->height != b->height || a->sampling != b->sampling) {
    throw Failure("cannot compare: " + CodeText(PxktResult::kErrMismatch) +
                  "; the frames need the same geometry, sampling and packing");
  }
  if (a->colorFormat != b->colorFormat) {
    throw Failure("cannot compare: " + CodeText(PxktResult::kErrMismatch) +
                  "; both frames must be RGB, both YCbCr, or both raw or Y-only samples; convert "
                  "one first with `pxkt convert`");
  }
}

// Compares one pair of frames; the diff picture is written when `diffPath` is set.
Report CompareFrames(const Frame& first, const Frame& second, uint32_t tolerance,
                     const std::string& pathA, const std::string& pathB,
                     const std::string& diffPath, Existing existing) {
  CheckComparable(first, second);
  Report report;
  report.channels = ChannelsOf(*first.get());
  report.pixels = static_cast<uint64_t>(first->width) * first->height;
  // Measured on the frames as loaded, before any repacking, so positions, values and PSNR describe
  // the files themselves.
  report.stats = Measure(first, second, tolerance, report.channels, pathA, pathB);
  PXKT_ImageParameters layout{};
  // Asking about the first frame is enough: colour format and sampling, which decide the answer,
  // were just found equal in both.
  report.libraryCounts = ComparerLayout(*first.get(), layout);
  if (report.libraryCounts) {
    // Declared outside the calls because a and b may refer to them until the comparison is done.
    Frame repackedA, repackedB;
    const Frame& a = ComparableFrame(first, repackedA, pathA);
    const Frame& b = ComparableFrame(second, repackedB, pathB);
    // The tolerance goes in through the same structure that brings the counts back, so it must be
    // set before the call.
    report.info.tolerance = tolerance;
    const int32_t rc = PXKT_CompareImages(a.get(), b.get(), &report.info);
    if (rc != PxktResult::kOk) {
      std::string hint;
      if (rc == PxktResult::kErrMismatch)
        hint = "; 4:2:2 frames need an even pixel count and 4:2:0 frames an even width and height";
      throw Failure("cannot compare: " + CodeText(rc) + hint);
    }
  }
  // Comes last, so a comparison that fails writes no picture.
  if (!diffPath.empty())
    report.diffPath = WriteDiff(diffPath, *first.get(), report.stats, existing);
  return report;
}

// --frames A:B: frame i of A against frame i of B, a report each and a summary.
int CompareSequences(const Args& args, uint32_t tolerance, KeySource& keys) {
  const std::string& pathA = args.positionals[0];
  const std::string& pathB = args.positionals[1];
  if (args.Has("--diff"))
    throw UsageError("--diff draws one picture: give --frame N, not --frames");
  const InputOptions input = InputOptionsOf(args, "format");
  FrameSet setA, setB;
  LoadFrames(pathA, input, keys, setA);
  LoadFrames(pathB, input, keys, setB);
  // The range taken from A indexes both sequences. The result for B is dropped, so the second call
  // matters just for what it does with B's frames.
  const FrameRange range = SelectFrames(args, setA, true);
  SelectFrames(args, setB, true);
  const bool json = args.Has("--json");
  uint32_t differing = 0;
  if (json) std::printf("[");
  // The end is exclusive: 2:5 compares frames 2, 3 and 4. Each pair is copied out for its own turn
  // and let go before the next.
  for (uint32_t i = range.first; i < range.end; ++i) {
    Frame a, b;
    CopyFrame(setA, i, a);
    CopyFrame(setB, i, b);
    const Report report = CompareFrames(a, b, tolerance, pathA, pathB, "", Existing::Note);
    if (TotalOf(report) != 0) ++differing;
    if (json) {
      // The separator goes before every object but the first, which leaves no trailing comma in
      // the array.
      if (i != range.first) std::printf(",\n");
      PrintJson(report, tolerance, i);
    } else {
      std::printf("%sframe %u\n", i == range.first ? "" : "\n", i);
      PrintText(report, tolerance);
    }
  }
  const uint32_t count = range.end - range.first;
  if (json) {
    std::printf("]\n");
  } else {
    // The noun follows the number compared and the verb the number that differ, as in "1 of 3
    // frames differs".
    std::printf("\n%u of %u frame%s differ%s\n", differing, count, count == 1 ? "" : "s",
                differing == 1 ? "s" : "");
  }
  return differing != 0 ? kExitDiffer : kExitOk;
}

int RunCompare(const Args& args) {
  const uint32_t tolerance =
      args.Has("--tolerance") ? ParseUnsigned(args.Value("--tolerance"), "--tolerance") : 0;
  const std::string diffPath = args.Value("--diff");
  // Checked before any frame is loaded, so a wrong name costs no work. An empty value has none of
  // the endings and is refused too.
  if (args.Has("--diff") && !EndsWithNoCase(diffPath, ".png") &&
      !EndsWithNoCase(diffPath, ".bmp") && !EndsWithNoCase(diffPath, ".ppm")) {
    throw UsageError("--diff writes a .png, .bmp or .ppm picture, not '" + diffPath + "'");
  }
  // One key source serves both inputs, in the single comparison as in the sequence.
  KeySource keys(args.Value("--key-file"));
  if (args.Has("--frames")) return CompareSequences(args, tolerance, keys);
  const std::string& pathA = args.positionals[0];
  const std::string& pathB = args.positionals[1];
  const InputOptions input = InputOptionsOf(args, "format");
  Frame first, second;
  LoadOneFrame(args, pathA, input, keys, first);
  LoadOneFrame(args, pathB, input, keys, second);
  // An empty path tells CompareFrames to draw no picture.
  const Report report =
      CompareFrames(first, second, tolerance, pathA, pathB, args.Has("--diff") ? diffPath : "",
                    ExistingOf(args));
  if (args.Has("--json")) {
    PrintJson(report, tolerance);
  } else {
    PrintText(report, tolerance);
  }
  return TotalOf(report) != 0 ? kExitDiffer : kExitOk;
}

}  // namespace

// Describes the subcommand to its caller: names, help, accepted options and the function to run.
// An option read in RunCompare has to be listed in the sets below as well, or ParseArgs refuses it
// as unknown.
Command CompareCommand() {
  Command c;
  c.name = "compare";
  c.usage =
      "pxkt compare A B [--tolerance N] [--diff OUT.png] [--json] [--no-clobber] "
      "[--format DESCRIPTOR] [--frame N|--frames A:B] [--key-file FILE]";
  c.summary = "where and how much two frames differ: counts, first mismatch, PSNR, a picture";
  c.help =
      "Compares frame B with frame A component by component, each read at its own depth\n"
      "and compared at the smaller one. Prints the samples over the tolerance per\n"
      "component and the pixels affected (counted by the library's comparer; frames in\n"
      "another layout are repacked for it bit for bit), the largest difference and where\n"
      "it is, the first pixel over the tolerance with both frames' values, and per\n"
      "component the PSNR (\"inf\" when equal) and the mean absolute difference over all\n"
      "pixels. Any layout with a pixel reader can be compared.\n\n"
      "Options:\n"
      "  --tolerance N    the largest difference that still counts as equal (default 0)\n"
      "  --diff OUT       a picture (.png, .bmp or .ppm) of where the frames differ: each pixel's\n"
      "                   largest component difference as grey, the largest white,\n"
      "                   unchanged pixels black\n"
      "  --json           the results as one JSON object (see the README for the schema)\n"
      "  --no-clobber     keep an existing diff picture (and fail)\n"
      "  --format DESCRIPTOR  the format of raw files whose names carry none (or of -)\n"
      "  --frame N        the frame of each sequence to compare (default 0)\n"
      "  --frames A:B     frame i of A against frame i of B for frames A to B-1, a report\n"
      "                   each and a count of the frames that differ (JSON: an array)\n" +
      std::string(kFrameOptionsHelp) + std::string(kKeyFileHelp) +
      "\nExit status 0 when every sample is within the tolerance, 1 when any is over it,\n"
      "2 when the frames could not be compared.\n";
  c.options.flags = {"--json", "--no-clobber"};
  c.options.valued = {"--tolerance", "--key-file", "--diff",  "--format",
                      "--frame",     "--frames",   "--range", "--colorimetry"};
  // Equal bounds make ParseArgs insist on exactly two names, which is why RunCompare can use
  // positionals 0 and 1 unchecked.
  c.options.minPositionals = 2;
  c.options.maxPositionals = 2;
  c.run = RunCompare;
  c.failureExit = kExitTrouble;
  return c;
}

}  // namespace pxkt_cli
