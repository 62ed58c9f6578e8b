// The tool's use of conversion chains: convert and pattern reach formats that no registered
// pair joins to theirs, print the route they take, and refuse it under --direct.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cli.h"
#include "conversion_chains.h"
#include "frames.h"

namespace pxkt_cli {

namespace {

using pxkt::FormatKey;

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
    const std::string name = RouteFormatName(key, destination.colorimetry);
    if (std::find(named.begin(), named.end(), name) != named.end()) continue;
    named.push_back(name);
    sources += (sources.empty() ? "" : ", ") + name;
  }
  if (!sources.empty()) return "; it is made only from " + sources;
  return "; no registered conversion produces it";
}

void PrintRoute(const Route& route, const PXKT_ImageParameters& source,
                const PXKT_ImageParameters& destination) {
  std::fprintf(stderr, "pxkt: route: %s\n", RouteText(route, source, destination).c_str());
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
                  RouteFormatName(route.formats[failed], a.colorimetry) + " -> " +
                  RouteFormatName(route.formats[failed + 1], b.colorimetry) + ", failed: " +
                  CodeText(rc));
  }
}

}  // namespace

int32_t ConvertChained(const Frame& source, const PXKT_ImageParameters& parameters, bool threeTap,
                       bool direct, Frame& destination, double& milliseconds) {
  const FormatKey from = FormatKey::Of(*source.get());
  const FormatKey to = FormatKey::Of(parameters);
  const ConversionGraph& graph = ConversionGraph::Registered();
  // The library's own 3-tap subsampler, or the registered pair: no chain needed.
  const bool threeTapPair = from.colorFormat == ColorFormat::YCbCr &&
                            from.packing == Packing::Planar && ChromaRank(from) == 0 &&
                            to.colorFormat == ColorFormat::YCbCr && to.packing == Packing::Planar &&
                            ChromaRank(to) > 0;
  Route route;
  const bool found = !threeTapPair && graph.FindRoute({from}, to, threeTap, route);
  // What no chain serves, the library answers itself: the pair, its 3-tap filter, a format
  // nothing converts, and --3tap on a route that subsamples no chroma.
  if ((threeTap ? threeTapPair : graph.Direct(from, to)) || !graph.Knows(from) ||
      !graph.Knows(to) || (threeTap && (!found || !ThreeTapProblem(route).empty()))) {
    return ConvertFrame(source, parameters, threeTap, destination, milliseconds);
  }
  const std::string pair = FormatDescriptorOf(*source.get()) + " to " +
                           FormatDescriptorOf(parameters);
  if (!found) {
    throw Failure("cannot convert " + pair + ": no registered conversion joins them, and no " +
                  "chain of registered conversions keeps everything the destination holds (" +
                  Limits(from, to) + ")" + Makers(graph, parameters));
  }
  const std::string text = RouteText(route, *source.get(), parameters);
  if (direct && IsChain(route)) {
    throw Failure("cannot convert " + pair + " directly: no registered conversion joins them "
                  "(--direct); without --direct the tool converts through " + text);
  }
  RequireRouteColorimetry(route, *source.get(), parameters, "cannot convert " + pair);
  if (IsChain(route)) PrintRoute(route, *source.get(), parameters);
  const auto start = std::chrono::steady_clock::now();
  RunAlong(route, *source.get(), parameters, destination, "cannot convert " + pair);
  milliseconds = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                           start)
                     .count();
  return PxktResult::kOk;
}

void DrawAlongRoute(const std::string& name, bool toolDrawn, const PXKT_ImageParameters& target,
                    uint32_t colorimetry, bool threeTap, bool direct,
                    const std::function<void(const PXKT_ImageParameters&, bool, Frame&)>& draw,
                    Frame& frame) {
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
  const std::string text = RouteText(route, native, target);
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
