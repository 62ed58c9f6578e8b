// The tool's use of conversion chains: convert and pattern reach formats that no registered
// pair joins to theirs, print the route they take, and refuse it under --direct.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "conversion_chains.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

using pxkt::FormatKey;

// A route's format as the tool prints descriptors, or the finder's description where there is
// no descriptor.
std::string Name(const FormatKey& key, uint32_t colorimetry) {
  PXKT_ImageParameters p = pxkt::MakeKey(key.bitsPerComponent, key.colorFormat, key.sampling,
                                         key.packing, key.order, key.alignment);
  if (key.colorFormat == ColorFormat::YCbCr || key.colorFormat == ColorFormat::YOnly) {
    p.colorimetry = colorimetry;
  }
  const std::string text = FormatDescriptorOf(p);
  return text.empty() ? RouteFormatName(key, colorimetry) : text;
}

std::string Text(const Route& route, const PXKT_ImageParameters& source,
                 const PXKT_ImageParameters& destination) {
  return RouteText(route, source, destination, Name);
}

bool IsYCbCrLike(const PXKT_ImageParameters& p) {
  return p.colorFormat == ColorFormat::YCbCr || p.colorFormat == ColorFormat::YOnly;
}

// The route's frames must know their colorimetry wherever the colour model changes.
void RequireRouteColorimetry(const Route& route, const PXKT_ImageParameters& source,
                             const PXKT_ImageParameters& destination, const std::string& what) {
  for (size_t i = 0; i + 1 < route.formats.size(); ++i) {
    const PXKT_ImageParameters a = RouteParameters(route, i, source, destination);
    const PXKT_ImageParameters b = RouteParameters(route, i + 1, source, destination);
    RequireColorimetry(a, b, what);
  }
}

std::string Limits(const FormatKey& source, const FormatKey& target) {
  const char* const kChroma[] = {"4:4:4", "4:2:2", "4:2:0"};
  const int rank = std::max(ChromaRank(source), ChromaRank(target));
  return "no step below " +
         std::to_string(std::min(source.bitsPerComponent, target.bitsPerComponent)) +
         " bits, no chroma subsampled beyond " + kChroma[rank] +
         ", no colour model but those of the two ends";
}

// Where the destination comes from, for the message that no chain reaches it.
std::string Makers(const ConversionGraph& graph, const PXKT_ImageParameters& destination) {
  const FormatKey to = FormatKey::Of(destination);
  if (graph.Produced(to)) {
    return "; `pxkt formats --to " + KeyDescriptorOf(destination) + "` lists what converts to it";
  }
  FormatKey other;
  if (graph.Realigned(to, other) && graph.Produced(other)) {
    PXKT_ImageParameters realigned = destination;
    realigned.alignment = other.alignment;
    return "; it is made only by realigning " + KeyDescriptorOf(realigned) + ", and `pxkt " +
           "formats --to " + KeyDescriptorOf(realigned) + "` lists what converts to that";
  }
  // Raw layouts the repackers make under a sampling no descriptor names.
  std::string sources;
  std::vector<std::string> named;
  for (const FormatKey& key : graph.MadeFrom(to)) {
    const std::string name = Name(key, destination.colorimetry);
    if (std::find(named.begin(), named.end(), name) != named.end()) continue;
    named.push_back(name);
    sources += (sources.empty() ? "" : ", ") + name;
  }
  if (!sources.empty()) return "; it is made only from " + sources;
  return "; no registered conversion produces it";
}

// Once per route: the frames of a sequence or a batch take the same one.
void PrintRoute(const Route& route, const PXKT_ImageParameters& source,
                const PXKT_ImageParameters& destination) {
  static std::vector<std::string> printed;
  const std::string text = Text(route, source, destination);
  if (std::find(printed.begin(), printed.end(), text) != printed.end()) return;
  printed.push_back(text);
  std::fprintf(stderr, "pxkt: route: %s\n", text.c_str());
}

// One registered pair, with at most a change of the sampling raw and Y-only frames ignore, is
// no chain; everything else is.
bool IsChain(const Route& route) {
  size_t conversions = 0;
  for (StepKind kind : route.steps) {
    if (kind == StepKind::Relabel) continue;
    if (kind != StepKind::Registered) return true;
    ++conversions;
  }
  return conversions > 1;
}

std::string ThreeTapProblem(const Route& route) {
  for (StepKind kind : route.steps) {
    if (kind == StepKind::ThreeTap) return "";
  }
  return "--3tap subsamples planar YCbCr 4:4:4 to planar 4:2:2 or 4:2:0, and this route "
         "subsamples no chroma";
}

void RunAlong(const Route& route, const PXKT_Image& source, const PXKT_ImageParameters& target,
              Frame& destination, const std::string& what) {
  const int32_t allocated = AllocateCleared(target, destination);
  if (allocated != PxktResult::kOk) {
    throw Failure(what + ": cannot allocate the frame: " + CodeText(allocated) +
                  LimitsHint(target));
  }
  size_t failed = 0;
  const int32_t rc = RunRoute(route, source, *destination.get(), failed);
  if (rc != PxktResult::kOk) {
    const PXKT_ImageParameters a = RouteParameters(route, failed, source, target);
    const PXKT_ImageParameters b = RouteParameters(route, failed + 1, source, target);
    throw Failure(what + ": step " + std::to_string(failed + 1) + " of the route, " +
                  Name(route.formats[failed], a.colorimetry) + " -> " +
                  Name(route.formats[failed + 1], b.colorimetry) + ", failed: " +
                  CodeText(rc));
  }
}

// The samples of a planar YCbCr frame's Y plane, packed into a raw "QVARX" MSB frame of the
// same geometry and depth: three samples per 4-byte group up to 10 bits (their top eight bits
// in bytes 0 to 2, the two low bits of 10-bit samples in byte 3), one MSB-aligned
// little-endian word per sample from 12 bits.
void PackRawCapture(const PXKT_Image& luma, PXKT_Image& raw) {
  const size_t w = raw.width, h = raw.height, n = raw.bitsPerComponent;
  const size_t unit = n > 8 ? 2 : 1;
  auto sample = [&](size_t x, size_t y) -> uint32_t {
    const uint8_t* p = luma.data + (y * w + x) * unit;
    return unit == 2 ? static_cast<uint32_t>(p[0] | (p[1] << 8)) : p[0];
  };
  const size_t groups = (w + 2) / 3;
  for (size_t y = 0; y < h; ++y) {
    if (n >= 12) {
      uint8_t* row = raw.data + y * 2 * w;
      for (size_t x = 0; x < w; ++x) {
        const uint32_t word = (sample(x, y) << (16 - n)) & 0xFFFFu;
        row[2 * x] = static_cast<uint8_t>(word);
        row[2 * x + 1] = static_cast<uint8_t>(word >> 8);
      }
      continue;
    }
    uint8_t* row = raw.data + y * 4 * groups;
    for (size_t x = 0; x < w; ++x) {
      uint8_t* group = row + 4 * (x / 3);
      const size_t k = x % 3;
      const uint32_t v = sample(x, y);
      if (n == 10) {
        group[k] = static_cast<uint8_t>(v >> 2);
        group[3] = static_cast<uint8_t>(group[3] | ((v & 3u) << (2 * k)));
      } else {
        group[k] = static_cast<uint8_t>((v << (8 - n)) & 0xFFu);
      }
    }
  }
}

// A raw frame takes the pattern's luma as its samples: drawn as full-range planar YCbCr 4:4:4,
// packed into the raw capture layout at the frame's depth, and taken on from there.
void DrawRaw(const std::string& name, const PXKT_ImageParameters& target, uint32_t colorimetry,
             bool threeTap, bool direct,
             const std::function<void(const PXKT_ImageParameters&, bool, Frame&)>& draw,
             Frame& frame) {
  const std::string what = "cannot draw " + name + " as " + FormatDescriptorOf(target);
  PXKT_ImageParameters capture = target;
  capture.sampling = Sampling::Unspecified;
  capture.packing = Packing::Packed;
  capture.order = PixelOrder::QVARX;
  capture.alignment = Alignment::MSB;
  const FormatKey from = FormatKey::Of(capture), to = FormatKey::Of(target);
  const ConversionGraph& graph = ConversionGraph::Registered();
  const bool asIs = from == to;
  Route route;
  if (!graph.Knows(from) || (!asIs && !graph.FindRoute({from}, to, false, route))) {
    throw Failure(what + ": raw frames take a pattern's luma in the raw capture layout (" +
                  Name(from, 0) + "), and no chain of registered conversions leads " +
                  "from it there while keeping every bit");
  }
  if (threeTap) throw Failure(what + ": --3tap subsamples chroma, and raw frames have none");
  const std::string text = asIs ? "" : Text(route, capture, target);
  if (direct && !asIs && IsChain(route)) {
    throw Failure(what + " directly: the pattern is drawn as " + FormatDescriptorOf(capture) +
                  " and no registered conversion joins that to it (--direct); without --direct "
                  "the tool converts through " + text);
  }
  PXKT_ImageParameters luma = target;
  luma.colorFormat = ColorFormat::YCbCr;
  luma.sampling = Sampling::Sampling444;
  luma.packing = Packing::Planar;
  luma.order = PixelOrder::YCbCr;
  luma.alignment = Alignment::LSB;
  luma.colorimetry = colorimetry != Colorimetry::Unknown ? colorimetry : Colorimetry::BT709;
  luma.fullRange = 1;
  if (!asIs && IsChain(route)) PrintRoute(route, capture, target);
  std::fprintf(stderr, "pxkt: note: raw samples are the pattern's luma (%s, full range)\n",
               luma.colorimetry == Colorimetry::BT601   ? "BT.601"
               : luma.colorimetry == Colorimetry::BT2020 ? "BT.2020"
                                                         : "BT.709");
  Frame drawn;
  draw(luma, false, drawn);
  Frame packed;
  Frame& into = asIs ? frame : packed;
  const int32_t allocated = AllocateCleared(asIs ? target : capture, into);
  const uint64_t w = capture.width, h = capture.height, n = capture.bitsPerComponent;
  const uint64_t lumaBytes = w * h * (n > 8 ? 2 : 1);
  const uint64_t rawBytes = n >= 12 ? 2 * w * h : 4 * ((w + 2) / 3) * h;
  if (allocated != PxktResult::kOk || drawn->data == nullptr || drawn->size < lumaBytes ||
      into->data == nullptr || into->size < rawBytes) {
    throw Failure(what + ": cannot allocate the frame: " + CodeText(allocated) +
                  LimitsHint(capture));
  }
  PackRawCapture(*drawn.get(), *into.get());
  if (!asIs) RunAlong(route, *packed.get(), target, frame, what);
}

}  // namespace

int32_t ConvertChained(const PXKT_Image& source, const PXKT_ImageParameters& parameters,
                       bool threeTap, bool direct, Frame& destination, double& milliseconds) {
  const FormatKey from = FormatKey::Of(source);
  const FormatKey to = FormatKey::Of(parameters);
  const ConversionGraph& graph = ConversionGraph::Registered();
  // The library's own 3-tap subsampler, or the registered pair: no chain needed.
  const bool threeTapPair = from.colorFormat == ColorFormat::YCbCr &&
                            from.packing == Packing::Planar && ChromaRank(from) == 0 &&
                            to.colorFormat == ColorFormat::YCbCr && to.packing == Packing::Planar &&
                            ChromaRank(to) > 0;
  // What no chain serves, the library answers itself: the pair, its 3-tap filter, a format
  // nothing converts, and --3tap on a route that subsamples no chroma.
  const bool library = (threeTap ? threeTapPair : graph.Direct(from, to)) ||
                       !graph.Knows(from) || !graph.Knows(to);
  Route route;
  const bool found = !library && graph.FindRoute({from}, to, threeTap, route);
  if (library || (threeTap && (!found || !ThreeTapProblem(route).empty()))) {
    return ConvertImage(source, parameters, threeTap, destination, milliseconds);
  }
  const std::string pair = FormatDescriptorOf(source) + " to " +
                           FormatDescriptorOf(parameters);
  if (!found) {
    throw Failure("cannot convert " + pair + ": no registered conversion joins them, and no " +
                  "chain of registered conversions keeps everything the destination holds (" +
                  Limits(from, to) + ")" + Makers(graph, parameters));
  }
  const std::string text = Text(route, source, parameters);
  if (direct && IsChain(route)) {
    throw Failure("cannot convert " + pair + " directly: no registered conversion joins them "
                  "(--direct); without --direct the tool converts through " + text);
  }
  RequireRouteColorimetry(route, source, parameters, "cannot convert " + pair);
  if (IsChain(route)) PrintRoute(route, source, parameters);
  const auto start = std::chrono::steady_clock::now();
  RunAlong(route, source, parameters, destination, "cannot convert " + pair);
  milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           start)
                     .count();
  return PxktResult::kOk;
}

void DrawAlongRoute(const std::string& name, bool toolDrawn, const PXKT_ImageParameters& target,
                    uint32_t colorimetry, bool threeTap, bool direct,
                    const std::function<void(const PXKT_ImageParameters&, bool, Frame&)>& draw,
                    Frame& frame) {
  if (toolDrawn && target.colorFormat == ColorFormat::Raw) {
    DrawRaw(name, target, colorimetry, threeTap, direct, draw, frame);
    return;
  }
  const FormatKey to = FormatKey::Of(target);
  const uint8_t bits = target.bitsPerComponent;
  // The formats the pattern is drawn in at the target's depth, the target's colour model first.
  auto with = [&](uint32_t colorFormat, uint32_t sampling, uint32_t packing, uint32_t order) {
    PXKT_ImageParameters p = target;
    p.colorFormat = colorFormat;
    p.sampling = sampling;
    p.packing = packing;
    p.order = order;
    p.alignment = Alignment::LSB;
    if (colorFormat != target.colorFormat) {
      // RGB codes are full range; YCbCr test signals limited, as the tool draws them.
      p.fullRange = colorFormat == ColorFormat::RGB ? 1 : 0;
      if (!IsYCbCrLike(target)) p.colorimetry = colorimetry;
    }
    return p;
  };
  std::vector<PXKT_ImageParameters> rgb, ycbcr;
  if (toolDrawn || name == "ramps") {
    rgb.push_back(with(ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB));
  }
  if (toolDrawn || name == "bars") {
    if (!toolDrawn && to.colorFormat == ColorFormat::YCbCr && ChromaRank(to) > 0) {
      ycbcr.push_back(with(ColorFormat::YCbCr, target.sampling, Packing::Planar,
                           PixelOrder::YCbCr));
    }
    ycbcr.push_back(
        with(ColorFormat::YCbCr, Sampling::Sampling444, Packing::Planar, PixelOrder::YCbCr));
  }
  std::vector<PXKT_ImageParameters> natives = target.colorFormat == ColorFormat::YCbCr ? ycbcr : rgb;
  for (const PXKT_ImageParameters& p : target.colorFormat == ColorFormat::YCbCr ? rgb : ycbcr) {
    natives.push_back(p);
  }
  // Drawn as it is, or refused with the drawing's own words where no chain can serve.
  bool drawnAsIs = !ConversionGraph::Registered().Knows(to) || !(IsYCbCrLike(target) ||
                                                              target.colorFormat == ColorFormat::RGB);
  for (const PXKT_ImageParameters& p : natives) drawnAsIs = drawnAsIs || FormatKey::Of(p) == to;
  if (drawnAsIs) {
    draw(target, threeTap, frame);
    return;
  }

  const std::string what = "cannot draw " + name + " as " + FormatDescriptorOf(target);
  std::vector<FormatKey> sources;
  for (const PXKT_ImageParameters& p : natives) sources.push_back(FormatKey::Of(p));
  Route route;
  const ConversionGraph& graph = ConversionGraph::Registered();
  // Some layouts are produced only from subsampled ones: the pattern passes through them then.
  const bool fullChroma = graph.FindRoute(sources, to, threeTap, route);
  if (!fullChroma && !graph.FindRoute(sources, to, threeTap, route, false)) {
    throw Failure(what + ": no chain of registered conversions leads there from a format the "
                  "pattern is drawn in (" + std::to_string(bits) + "-bit " +
                  (toolDrawn ? "packed RGB or planar YCbCr 4:4:4"
                             : name == "ramps" ? "packed RGB" : "planar YCbCr") +
                  ") while keeping everything the format holds");
  }
  const PXKT_ImageParameters& native = natives[route.source];
  const std::string text = Text(route, native, target);
  if (direct && IsChain(route)) {
    throw Failure(what + " directly: the pattern is drawn as " + FormatDescriptorOf(native) +
                  " and no registered conversion joins that to it (--direct); without --direct "
                  "the tool converts through " + text);
  }
  // A pattern the library draws subsampled has had its 3-tap filter already.
  const bool nativeSubsampled = ChromaRank(route.formats.front()) > 0;
  if (threeTap && !nativeSubsampled && !ThreeTapProblem(route).empty()) {
    throw Failure(what + ": " + ThreeTapProblem(route));
  }
  RequireRouteColorimetry(route, native, target, what);
  if (IsChain(route)) PrintRoute(route, native, target);
  if (toolDrawn && IsYCbCrLike(target) && native.colorFormat == ColorFormat::RGB) {
    std::fprintf(stderr,
                 "pxkt: note: no route from the YCbCr drawing leads there, so the pattern is "
                 "drawn in RGB: codes below black and above white are clipped on the way\n");
  }
  if (!fullChroma) {
    std::fprintf(stderr,
                 "pxkt: note: no route into %s keeps full chroma; the pattern's chroma is "
                 "subsampled on the way\n",
                 FormatDescriptorOf(target).c_str());
  }
  Frame drawn;
  draw(native, threeTap && nativeSubsampled, drawn);
  RunAlong(route, *drawn.get(), target, frame, what);
}

}  // namespace pxkt_cli
