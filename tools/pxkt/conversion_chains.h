// Chains of registered conversions: when no registered pair joins two formats, the shortest
// route through intermediate formats that keeps everything the destination can hold.
//
// The finder (ConversionGraph, FindRoute, RunRoute) needs only the library, so tests link it
// on its own; the tool's side (ConvertChained, DrawAlongRoute) lives in chained_convert.cpp.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/converter_registry.h"
#include "frames.h"
#include "pxkt.h"

namespace pxkt_cli {

enum class StepKind {
  Registered,       // the pair's registered function, through PXKT_Convert
  AlignmentChange,  // the any-layout MSB/LSB changer, reached with the layout fields cleared
  ThreeTap,         // planar 4:4:4 to planar 4:2:2 or 4:2:0 through PXKT_Convert_3Tap
  Relabel,          // the same bytes under another sampling, which raw and Y-only frames ignore
};

struct Route {
  std::vector<pxkt::FormatKey> formats;  // the source first, the destination last
  std::vector<StepKind> steps;           // steps[i] turns formats[i] into formats[i + 1]
  size_t source = 0;                     // which of the offered sources the route starts from

};

// 0 for 4:4:4 and for formats without chroma, 1 for 4:2:2, 2 for 4:2:0.
int ChromaRank(const pxkt::FormatKey& key);

// Whether a frame in `step` on the way from `source` to `target` keeps what the target can
// hold: no fewer bits than the smaller of the two depths, no chroma subsampling beyond what
// either end already has, and the colour model of one of the two ends.
// Without `keepChroma` the chroma condition is left out.
bool KeepsEverything(const pxkt::FormatKey& source, const pxkt::FormatKey& target,
                     const pxkt::FormatKey& step, bool keepChroma = true);

// Whether the format's frames do not depend on the sampling field (raw and Y-only), so that
// the registrations under every sampling serve them.
bool SamplingFree(const pxkt::FormatKey& key);

// Whether the any-layout alignment changers move this layout between MSB and LSB faithfully:
// every storage word holds one component, aligned as the changers expect (the bit-packed
// device layouts do not, nor does the raw "PlainRaw" LSB form above 8 bits).
bool ShiftableLayout(const pxkt::FormatKey& key);

// The registered conversions between real formats, with the any-layout alignment changers
// applied to each layout they serve faithfully, and the raw and Y-only formats joined across
// the samplings they are registered under (and to the unspecified one a descriptor gives).
class ConversionGraph {
 public:
  explicit ConversionGraph(const pxkt::ConverterRegistry& registry);
  // The graph of the process's registry, built on first use.
  static const ConversionGraph& Registered();

  // Whether some registered pair (or alignment change) converts from or to the format.
  bool Knows(const pxkt::FormatKey& key) const;
  // Whether some registered pair converts into the format.
  bool Produced(const pxkt::FormatKey& key) const;
  // Whether an alignment change makes the format from its other alignment, which it names.
  bool Realigned(const pxkt::FormatKey& key, pxkt::FormatKey& from) const;
  // The formats one registered conversion or alignment change turns into the format, or into
  // the same layout under another sampling where the format ignores it.
  std::vector<pxkt::FormatKey> MadeFrom(const pxkt::FormatKey& key) const;
  // Whether the registry holds the pair itself.
  bool Direct(const pxkt::FormatKey& source, const pxkt::FormatKey& target) const;

  // The shortest route from one of `sources` (in order of preference) to `target` whose every
  // intermediate format keeps everything (KeepsEverything). Ties go to fewer depth changes,
  // then to the earlier source, then to the lexically smaller descriptors along the way. With
  // `threeTap`, chroma is subsampled only from planar 4:4:4 to planar YCbCr, with the 3-tap
  // filter. Without `keepChroma` the route may pass through subsampled chroma (for test
  // patterns into layouts that only subsampled ones lead to). False when no route exists.
  bool FindRoute(const std::vector<pxkt::FormatKey>& sources, const pxkt::FormatKey& target,
                 bool threeTap, Route& route, bool keepChroma = true) const;

  // Every real format some registered pair produces, in a fixed order.
  size_t FormatCount() const { return keys_.size(); }
  const pxkt::FormatKey& FormatAt(size_t i) const { return keys_[i]; }

 private:
  struct Edge {
    size_t to;
    StepKind kind;
  };
  size_t IndexOf(const pxkt::FormatKey& key) const;  // SIZE_MAX when unknown
  size_t Add(const pxkt::FormatKey& key);
  bool SearchFrom(size_t source, size_t target, bool threeTap, bool keepChroma,
                  std::vector<size_t>& path,
                  std::vector<StepKind>& kinds, size_t& depthChanges) const;

  const pxkt::ConverterRegistry* registry_;
  std::vector<pxkt::FormatKey> keys_;
  std::vector<std::string> names_;  // descriptors, for the tie-break
  std::vector<std::vector<Edge>> edges_;
  std::vector<pxkt::FormatKey> produced_;
};

// The format descriptor of a key without geometry, with the colorimetry of `params` where the
// format is YCbCr or Y-only; a description in parentheses when the library has no descriptor.
std::string RouteFormatName(const pxkt::FormatKey& key, uint32_t colorimetry);
// How a route names its formats: RouteFormatName, or the tool's own descriptor text.
using FormatNamer = std::function<std::string(const pxkt::FormatKey&, uint32_t colorimetry)>;
// The route's formats joined by " -> ", each named with the colorimetry its frame carries.
std::string RouteText(const Route& route, const PXKT_ImageParameters& source,
                      const PXKT_ImageParameters& destination,
                      const FormatNamer& name = RouteFormatName);

// The parameters of the frame at position `i` of the route: geometry from `source`, the
// colorimetry and range of the end whose colour model it has.
PXKT_ImageParameters RouteParameters(const Route& route, size_t i,
                                     const PXKT_ImageParameters& source,
                                     const PXKT_ImageParameters& destination);

// Runs the route from `source` into `destination`, which is allocated with the route's last
// format; intermediate frames are allocated and released here. The result code of the first
// step that fails (its index in `failedStep`), or 0.
int32_t RunRoute(const Route& route, const PXKT_Image& source, PXKT_Image& destination,
                 size_t& failedStep);

// The tool's side, in chained_convert.cpp.

// Converts `source` into `destination`, allocated with `parameters`: through the registered
// pair, or through a chain when no registered pair joins the two formats, whose route goes to
// stderr on one line ("pxkt: route: A -> B -> C"), once per route in the process. Raises
// Failure when `direct` forbids the chain, when no chain keeps everything, and when a step of
// the chain fails; returns the result code of a direct conversion.
int32_t ConvertChained(const PXKT_Image& source, const PXKT_ImageParameters& parameters,
                       bool threeTap, bool direct, Frame& destination, double& milliseconds);

// Draws a test pattern into `frame` in the format `target` names: straight where the pattern
// is drawn in that format, otherwise in a format it is drawn in and then along the shortest
// route, printed as ConvertChained prints it. `draw` draws the pattern in one of its own
// formats (with the 3-tap filter when asked); `toolDrawn` says which formats those are: RGB
// and planar YCbCr 4:4:4 for the tool's own patterns, packed RGB for "ramps" and planar YCbCr
// for "bars". `colorimetry` is --colorimetry, for patterns drawn in YCbCr for an RGB target.
void DrawAlongRoute(const std::string& name, bool toolDrawn, const PXKT_ImageParameters& target,
                    uint32_t colorimetry, bool threeTap, bool direct,
                    const std::function<void(const PXKT_ImageParameters&, bool, Frame&)>& draw,
                    Frame& frame);

}  // namespace pxkt_cli
