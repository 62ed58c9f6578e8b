// pxkt formats: the registered conversions, grouped by source format.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "api/process_registries.h"
#include "commands.h"
#include "convert/common/fast_kernels.h"
#include "descriptor_tokens.h"
#include "files/file_name_descriptor.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

using pxkt::FormatKey;

// Formats by colour format, with the any-layout alignment changers last.
auto SortKey(const FormatKey& k) {
  // false sorts before true, so leading with the Unknown test moves those keys to the end whatever
  // value the constant has. The remaining fields are compared from left to right, and keys equal
  // in all of them share one entry in the map.
  return std::make_tuple(k.colorFormat == ColorFormat::Unknown, k.colorFormat, k.sampling,
                         k.bitsPerComponent, k.packing, k.order, k.alignment);
}

// Serves both the map of sources and the sorting of each target list, so the two levels of the
// listing follow the same order.
struct KeyLess {
  bool operator()(const FormatKey& a, const FormatKey& b) const { return SortKey(a) < SortKey(b); }
};

// Passes on just the six layout fields of the key, which is why names built from the result show
// neither a size nor a colorimetry.
PXKT_ImageParameters ParametersOf(const FormatKey& key) {
  return pxkt::MakeKey(key.bitsPerComponent, key.colorFormat, key.sampling, key.packing, key.order,
                       key.alignment);
}

// Indexed by the sampling value, so the order must match the Sampling constants. Name checks the
// bound before it reads an entry.
const char* const kSamplingNames[] = {"unspecified", "4:4:4", "4:2:2", "4:2:0"};

// The descriptor, marked where it reads back as another key: raw and Y-only descriptors carry
// no sampling, yet some keys register one.
std::string Name(const FormatKey& key) {
  const PXKT_ImageParameters params = ParametersOf(key);
  // Two spellings are in play: the library's own, used for the read-back test, and the tool's,
  // which is what gets printed.
  const std::string library = pxkt::FormatDescriptorBody(params);
  // A key without a descriptor is shown as a description in parentheses, which marks it as
  // something that cannot be typed back as a format.
  if (library.empty()) return "(" + DescribeFormat(params) + ")";
  // Printed as the tool takes it back: "QVATXHi" keeps the spaced order names one word.
  const std::string descriptor = FormatDescriptorOf(params);
  // The extractor works on file names, so the descriptor is wrapped as the bracketed part of a
  // made-up one; the "x" and ".bin" are only filler.
  FormatKey readBack = FormatKey::Of(PXKT_ExtractImageParams(("x[" + library + "].bin").c_str()));
  if (readBack == key) return descriptor;
  // Second try with the sampling filled in from the key. If the keys now agree, sampling was the
  // only thing lost and the short remark is enough; any other difference falls through to the full
  // description.
  readBack.sampling = key.sampling;
  if (readBack == key && key.sampling < std::size(kSamplingNames)) {
    return descriptor + " (sampling " + kSamplingNames[key.sampling] +
           ", which a descriptor cannot name)";
  }
  return descriptor + " (" + DescribeFormat(params) + ")";
}

void PrintPixFmts() {
  std::printf("ffmpeg pixel formats and the layouts they name (--to, --from, --format):\n");
  for (const PixFmt& f : PixFmts()) std::printf("  %-12s %s\n", f.name, f.descriptor);
  std::printf(
      "\nThey name the layout alone: add the geometry before (1920x1080_yuv422p10le) and a\n"
      "colorimetry token after (yuv422p10le_BT709), or give --colorimetry bt601|bt709|bt2020\n"
      "and --range full|limited (pc|tv). Gray formats are Y-only frames; as a --to target\n"
      "they are the Planar Y-only layout the converters write, the same bytes.\n");
}

void PrintTokens() {
  std::printf(
      "A descriptor is tokens joined by '_': geometry, colour format, depth, colorimetry,\n"
      "packing, order, alignment (1920x1080_yuv422_10bpc_BT709_Packed_QVARX_MSB). The tool\n"
      "takes them in any letter case.\n\n");
  size_t width = 0;
  // The first pass finds the longest token, so the meanings line up in one column in the second
  // pass.
  for (const TokenInfo& t : DescriptorTokens()) width = std::max(width, std::strlen(t.token));
  for (const TokenInfo& t : DescriptorTokens()) {
    // The empty string is padded to the token width, which puts the example under the meaning.
    // With a width of 10, both start after 14 characters: 2 of indent, 10 of token and 2 of gap.
    // The casts are needed because printf takes a "*" width as int.
    std::printf("  %-*s  %s\n  %-*s  e.g. %s\n", static_cast<int>(width), t.token, t.meaning,
                static_cast<int>(width), "", t.example);
  }
}

// The function registered for the pair, and the row kernel it uses on this processor.
void PrintServedBy(const pxkt::RegisteredConversion& r) {
  // A registration may have no name, and passing null to %s is undefined, hence the substitute
  // text.
  std::printf("  function  %s\n", r.name != nullptr ? r.name : "(unnamed)");
  // A null suffix means there is no kernel to report, and the line is left out.
  const char* row = pxkt::ActiveRowSuffix(r.kernel);
  if (row != nullptr) std::printf("  kernel    %s%s\n", r.kernel, row);
}

// Conversions between RGB and YCbCr need a colorimetry the listed descriptors leave out.
const char* const kColorimetryNote =
    "\nYCbCr descriptors here carry no colorimetry: add BT601, BT709 or BT2020 after the\n"
    "depth (yuv422_10bpc_BT709_Planar_YCbCr_LSB) or give --colorimetry when converting.\n";

// Writes the array piece by piece as it walks the map. The map is const here, so each target list
// is copied before sorting.
void PrintJson(const std::map<FormatKey, std::vector<FormatKey>, KeyLess>& bySource) {
  std::printf("[");
  // Empty before the first object and a comma from then on, so no trailing comma appears, which
  // JSON would reject.
  const char* separator = "";
  for (auto& [source, destinations] : bySource) {
    std::vector<FormatKey> sorted = destinations;
    std::sort(sorted.begin(), sorted.end(), KeyLess());
    std::printf("%s\n {\"from\": %s, \"to\": [", separator, JsonString(Name(source)).c_str());
    for (size_t i = 0; i < sorted.size(); ++i) {
      std::printf("%s%s", i != 0 ? ", " : "", JsonString(Name(sorted[i])).c_str());
    }
    std::printf("]}");
    separator = ",";
  }
  std::printf("]\n");
}

// The two reference listings return early and never touch the registry. Otherwise the registered
// pairs are filtered, grouped by source, and then shown as JSON, as the details of a single pair,
// or as the full text listing.
int RunFormats(const Args& args) {
  if (args.Has("--pix-fmts") || args.Has("--tokens")) {
    // The flags add up as 0 or 1, so one listing alone gives 1 and passes, while --tokens with
    // --json gives 2 and is refused.
    if (args.Has("--pix-fmts") + args.Has("--tokens") + args.Has("--from") + args.Has("--to") +
            args.Has("--json") >
        1) {
      throw UsageError("--pix-fmts and --tokens take no other option");
    }
    if (args.Has("--pix-fmts")) {
      PrintPixFmts();
    } else {
      PrintTokens();
    }
    return kExitOk;
  }
  const bool hasFrom = args.Has("--from");
  const bool hasTo = args.Has("--to");
  FormatKey from, to;
  // Reducing the parsed descriptor to a key drops what does not choose a conversion, so a geometry
  // in the option's value does not narrow the match.
  if (hasFrom) from = FormatKey::Of(ParseDescriptor(args.Value("--from"), "--from"));
  if (hasTo) to = FormatKey::Of(ParseDescriptor(args.Value("--to"), "--to"));

  std::map<FormatKey, std::vector<FormatKey>, KeyLess> bySource;
  size_t pairs = 0;
  for (const pxkt::FormatKeyPair& pair : pxkt::ConversionRegistry().ConversionKeys()) {
    if (hasFrom && pair.source != from) continue;
    if (hasTo && pair.destination != to) continue;
    bySource[pair.source].push_back(pair.destination);
    ++pairs;
  }
  // An empty result is a failure in JSON mode as well, so a script sees it in the exit status and
  // gets no empty array.
  if (pairs == 0) {
    std::string what = "no conversion is registered";
    if (hasFrom) what += " from " + Name(from);
    if (hasTo) what += " to " + Name(to);
    throw Failure(what + "; `pxkt formats` lists every registered pair");
  }
  if (args.Has("--json")) {
    PrintJson(bySource);
    return kExitOk;
  }
  if (hasFrom && hasTo) {
    std::printf("%s converts to %s\n", Name(from).c_str(), Name(to).c_str());
    // The dereference relies on the check above: with both filters set, at least one pair passed,
    // so this exact pair came from the registry.
    PrintServedBy(*pxkt::ConversionRegistry().FindRegistration(from, to));
    return kExitOk;
  }
  std::printf("%zu conversion%s from %zu source format%s\n", pairs, pairs == 1 ? "" : "s",
              bySource.size(), bySource.size() == 1 ? "" : "s");
  bool ycbcr = false;
  for (auto& [source, destinations] : bySource) {
    std::sort(destinations.begin(), destinations.end(), KeyLess());
    std::printf("\n%s to:\n", Name(source).c_str());
    for (const FormatKey& destination : destinations) {
      std::printf("  %s\n", Name(destination).c_str());
      // One YCbCr format on either side of a listed pair is enough to print the colorimetry note
      // at the end.
      ycbcr = ycbcr || destination.colorFormat == ColorFormat::YCbCr;
    }
    ycbcr = ycbcr || source.colorFormat == ColorFormat::YCbCr;
  }
  if (ycbcr) std::printf("%s", kColorimetryNote);
  return kExitOk;
}

}  // namespace

Command FormatsCommand() {
  Command c;
  c.name = "formats";
  c.usage =
      "pxkt formats [--from DESCRIPTOR] [--to DESCRIPTOR] [--json] | pxkt formats --pix-fmts | "
      "pxkt formats --tokens";
  c.summary = "the registered conversions, or those from or to one format";
  c.help =
      "Lists every registered conversion, grouped by source format, as descriptors that\n"
      "`pxkt convert --to` and `pxkt pattern --format` take. Geometry and colorimetry do\n"
      "not choose a conversion, so the list carries neither.\n\n"
      "Options:\n"
      "  --from DESCRIPTOR  only the conversions from this format\n"
      "  --to DESCRIPTOR    only the conversions to this format; with --from, whether\n"
      "                     that one pair is registered (exit status 1 if not) and the\n"
      "                     function and fast kernel that serve it\n"
      "  --json             the list as a JSON array of {\"from\", \"to\": [...]} objects\n"
      "  --pix-fmts         the ffmpeg pixel-format names the tool takes, and their layouts\n"
      "  --tokens           every descriptor token with its meaning and an example\n";
  c.options.flags = {"--json", "--pix-fmts", "--tokens"};
  c.options.valued = {"--from", "--to"};
  c.run = RunFormats;
  return c;
}

}  // namespace pxkt_cli
