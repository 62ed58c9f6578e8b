/*
 * Finds and runs chains of conversions between frame formats that have no single converter. The
 * constructor turns the converter registry into a graph whose nodes are format keys and whose
 * edges are registered conversions, alignment changes and relabellings. FindRoute picks the
 * shortest chain from several candidate sources by calling SearchFrom for each, and RunRoute
 * carries the chosen chain out through temporary frames. Nodes are kept sorted by key, and an
 * index into that order identifies a format in the edges, names and search tables alike.
 */
#include "conversion_chains.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>
#include <tuple>

#include "api/process_registries.h"
#include "files/file_name_descriptor.h"

namespace pxkt_cli {

namespace {

using pxkt::FormatKey;

// Marks "no such node" from IndexOf and "not reached" in the distance and change tables. Adding to
// it would wrap to a small number, so it is tested for before any sum.
constexpr size_t kNone = std::numeric_limits<size_t>::max();

auto Ordering(const FormatKey& k) {
  return std::make_tuple(k.colorFormat, k.sampling, k.packing, k.order, k.alignment,
                         k.bitsPerComponent);
}

// The one order used for sorting, removing duplicates and binary search. A field that tells two
// keys apart must be part of Ordering, or lookups could miss a key that is there.
bool KeyBefore(const FormatKey& a, const FormatKey& b) { return Ordering(a) < Ordering(b); }

PXKT_ImageParameters ParametersOf(const FormatKey& key) {
  return pxkt::MakeKey(key.bitsPerComponent, key.colorFormat, key.sampling, key.packing,
                       key.order, key.alignment);
}

// The any-layout keys of the alignment changers.
FormatKey AnyLayout(uint8_t bits, uint32_t alignment) {
  // Only the depth and alignment are set. The other fields keep their defaults, which stand for
  // "any layout" in the registry lookups.
  FormatKey key;
  key.bitsPerComponent = bits;
  key.alignment = alignment;
  return key;
}

bool IsPlanarYCbCr(const FormatKey& k) {
  return k.colorFormat == ColorFormat::YCbCr && k.packing == Packing::Planar &&
         k.order == PixelOrder::YCbCr;
}

}  // namespace

// Ranks how far chroma is subsampled: 0 for none, 1 for 4:2:2, 2 for 4:2:0. Formats other than
// YCbCr get 0, so RGB ranks with 4:4:4.
int ChromaRank(const FormatKey& key) {
  if (key.colorFormat != ColorFormat::YCbCr) return 0;
  if (key.sampling == Sampling::Sampling422) return 1;
  if (key.sampling == Sampling::Sampling420) return 2;
  return 0;
}

// Whether a format may stand in the middle of a route without losing more than the two ends
// already do. From 12 to 10 bits an 8-bit step is refused, as 8 is below the smaller end. From
// 4:4:4 to 4:2:2 a 4:2:0 step is refused, as rank 2 exceeds 1. A third colour model is refused as
// well.
bool KeepsEverything(const FormatKey& source, const FormatKey& target, const FormatKey& step,
                     bool keepChroma) {
  if (step.bitsPerComponent < std::min(source.bitsPerComponent, target.bitsPerComponent)) {
    return false;
  }
  if (keepChroma && ChromaRank(step) > std::max(ChromaRank(source), ChromaRank(target))) {
    return false;
  }
  return step.colorFormat == source.colorFormat || step.colorFormat == target.colorFormat;
}

bool SamplingFree(const FormatKey& key) {
  return key.colorFormat == ColorFormat::Raw || key.colorFormat == ColorFormat::YOnly;
}

// Whether an any-layout changer may realign this format. RunRoute clears packing and order before
// calling the changer, so the changer cannot turn down an unsuitable layout itself and the choice
// has to be made here.
bool ShiftableLayout(const FormatKey& key) {
  if (key.packing != Packing::Planar && key.packing != Packing::Packed) return false;
  switch (key.order) {
    case PixelOrder::RGB:
    case PixelOrder::RGBA:
    case PixelOrder::BGR:
    case PixelOrder::BGRA:
    case PixelOrder::YCbCr:
    case PixelOrder::CbYCr:
    case PixelOrder::CbY0CrY1:
    case PixelOrder::YOnly:
      return true;
    case PixelOrder::PlainRaw:
      // Its LSB form is read most significant byte first, the sample in the top bits: only
      // at 8 bits are the two forms the same bytes.
      return key.bitsPerComponent == 8;
    case PixelOrder::QVARX:
      // The 4:2:2 receive layout is one 16-bit word per component at every depth.
      return key.colorFormat == ColorFormat::YCbCr && key.sampling == Sampling::Sampling422 &&
             key.packing == Packing::Packed;
    default:
      return false;  // the transmit layouts and the bit-packed raw layouts
  }
}

// Keeps the registry's address, so the registry must outlive the graph. The edges are a snapshot
// of the registrations at this moment, while Direct asks the registry afresh.
ConversionGraph::ConversionGraph(const pxkt::ConverterRegistry& registry) : registry_(&registry) {
  std::vector<pxkt::FormatKeyPair> pairs = registry.ConversionKeys();
  std::vector<FormatKey> keys;
  for (const pxkt::FormatKeyPair& pair : pairs) {
    // Entries with an unknown colour format, such as those of the alignment changers, do not name
    // a real frame format and get no node.
    if (pair.source.colorFormat != ColorFormat::Unknown) keys.push_back(pair.source);
    if (pair.destination.colorFormat != ColorFormat::Unknown) {
      keys.push_back(pair.destination);
      produced_.push_back(pair.destination);
    }
  }
  // The other alignment of every layout the changers serve is a format too.
  const size_t real = keys.size();
  // The bound is fixed beforehand so that formats added here are not visited in turn. Access is by
  // index because push_back may move the elements.
  for (size_t i = 0; i < real; ++i) {
    if (!ShiftableLayout(keys[i])) continue;
    FormatKey other = keys[i];
    if (other.alignment == Alignment::LSB) {
      other.alignment = Alignment::MSB;
    } else if (other.alignment == Alignment::MSB) {
      other.alignment = Alignment::LSB;
    } else {
      continue;
    }
    // The twin is added only if a changer exists for this depth in this direction. A changer for
    // 10 bits from LSB to MSB says nothing about 12 bits or about the way back.
    if (registry.FindRegistration(AnyLayout(other.bitsPerComponent, keys[i].alignment),
                                  AnyLayout(other.bitsPerComponent, other.alignment)) != nullptr) {
      keys.push_back(other);
    }
  }
  // Raw and Y-only frames as a descriptor names them: with the sampling unspecified.
  for (size_t i = 0, n = keys.size(); i < n; ++i) {
    if (SamplingFree(keys[i]) && keys[i].sampling != Sampling::Unspecified) {
      FormatKey named = keys[i];
      named.sampling = Sampling::Unspecified;
      keys.push_back(named);
    }
  }
  auto same = [](const FormatKey& a, const FormatKey& b) { return a == b; };
  for (std::vector<FormatKey>* list : {&keys, &produced_}) {
    std::sort(list->begin(), list->end(), KeyBefore);
    list->erase(std::unique(list->begin(), list->end(), same), list->end());
  }
  // Must run after the sort: Add appends, so inserting in key order is what makes keys_ searchable
  // by IndexOf.
  for (const FormatKey& key : keys) Add(key);

  for (const pxkt::FormatKeyPair& pair : pairs) {
    // Pairs with an unknown side have no node, so IndexOf gives kNone and they add no edge.
    const size_t from = IndexOf(pair.source), to = IndexOf(pair.destination);
    if (from != kNone && to != kNone) edges_[from].push_back({to, StepKind::Registered});
  }
  for (size_t from = 0; from < keys_.size(); ++from) {
    const FormatKey& key = keys_[from];
    if (!ShiftableLayout(key)) continue;
    FormatKey other = key;
    other.alignment = key.alignment == Alignment::LSB ? Alignment::MSB : Alignment::LSB;
    const size_t to = IndexOf(other);
    // A converter registered for exactly this pair already gave an edge above, and it takes
    // precedence over the general changer.
    if (to == kNone || registry.FindRegistration(key, other) != nullptr) continue;
    if (registry.FindRegistration(AnyLayout(key.bitsPerComponent, key.alignment),
                                  AnyLayout(key.bitsPerComponent, other.alignment)) != nullptr) {
      edges_[from].push_back({to, StepKind::AlignmentChange});
    }
  }
  // A sampling-free layout under each sampling it is known by.
  for (size_t from = 0; from < keys_.size(); ++from) {
    if (!SamplingFree(keys_[from])) continue;
    for (uint32_t sampling : {Sampling::Unspecified, Sampling::Sampling444, Sampling::Sampling422,
                              Sampling::Sampling420}) {
      FormatKey other = keys_[from];
      other.sampling = sampling;
      const size_t to = IndexOf(other);
      // Every other sampling that has a node gets an edge, and since each of those nodes is
      // visited too, relabelling works in both directions.
      if (to != kNone && to != from) edges_[from].push_back({to, StepKind::Relabel});
    }
  }
  // Makes the order of the edges follow the keys and not the order of registration.
  for (std::vector<Edge>& list : edges_) {
    std::sort(list.begin(), list.end(), [](const Edge& a, const Edge& b) { return a.to < b.to; });
  }
}

// Built on the first call and shared from then on. Converters registered after that call do not
// appear in its edges.
const ConversionGraph& ConversionGraph::Registered() {
  static const ConversionGraph graph(pxkt::ConversionRegistry());
  return graph;
}

// Grows the three parallel vectors together so that one index fits them all. Keys must arrive in
// KeyBefore order.
size_t ConversionGraph::Add(const FormatKey& key) {
  keys_.push_back(key);
  const std::string descriptor = pxkt::FormatDescriptorBody(ParametersOf(key));
  names_.push_back(descriptor.empty() ? "~" : descriptor);  // nameless ones sort last
  edges_.emplace_back();
  return keys_.size() - 1;
}

// lower_bound gives the first key not before the wanted one, which may be a different key or the
// end, hence the test for equality.
size_t ConversionGraph::IndexOf(const FormatKey& key) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key, KeyBefore);
  return it != keys_.end() && *it == key ? static_cast<size_t>(it - keys_.begin()) : kNone;
}

bool ConversionGraph::Knows(const FormatKey& key) const { return IndexOf(key) != kNone; }

// True only for destinations of registered conversions. Formats reached just by realigning or
// relabelling are not in produced_.
bool ConversionGraph::Produced(const FormatKey& key) const {
  return std::binary_search(produced_.begin(), produced_.end(), key, KeyBefore);
}

// Looks for a format that an alignment change turns into `key`. `from` is written only on success,
// and the lowest key wins if several qualify.
bool ConversionGraph::Realigned(const FormatKey& key, FormatKey& from) const {
  const size_t to = IndexOf(key);
  if (to == kNone) return false;
  for (size_t i = 0; i < edges_.size(); ++i) {
    for (const Edge& e : edges_[i]) {
      if (e.to == to && e.kind == StepKind::AlignmentChange) {
        from = keys_[i];
        return true;
      }
    }
  }
  return false;
}

// Lists the formats one real step away from `key`, counting a step into any relabelled form of it
// as well. Relabellings themselves are not sources, and the break lists each format once however
// many of its edges match.
std::vector<FormatKey> ConversionGraph::MadeFrom(const FormatKey& key) const {
  std::vector<size_t> targets;
  const size_t t = IndexOf(key);
  if (t == kNone) return {};
  targets.push_back(t);
  for (const Edge& e : edges_[t]) {
    if (e.kind == StepKind::Relabel) targets.push_back(e.to);
  }
  std::vector<FormatKey> sources;
  for (size_t i = 0; i < edges_.size(); ++i) {
    for (const Edge& e : edges_[i]) {
      if (e.kind != StepKind::Relabel &&
          std::find(targets.begin(), targets.end(), e.to) != targets.end()) {
        sources.push_back(keys_[i]);
        break;
      }
    }
  }
  return sources;
}

bool ConversionGraph::Direct(const FormatKey& source, const FormatKey& target) const {
  return registry_->FindRegistration(source, target) != nullptr;
}

// Finds one best path from s to t in three passes: distances backwards from t, the fewest depth
// changes along shortest paths, then a walk forwards from s. Returns false, with the outputs
// untouched, if no path exists. s and t must be valid and different.
bool ConversionGraph::SearchFrom(size_t s, size_t t, bool threeTap, bool keepChroma,
                                 std::vector<size_t>& path,
                                 std::vector<StepKind>& kinds, size_t& depthChanges) const {
  const FormatKey& source = keys_[s];
  const FormatKey& target = keys_[t];
  const size_t n = keys_.size();
  std::vector<char> usable(n);
  for (size_t i = 0; i < n; ++i) {
    usable[i] = i == s || i == t || KeepsEverything(source, target, keys_[i], keepChroma);
  }
  // The kind an edge runs as on this search, or false when the search may not take it.
  auto take = [&](size_t from, const Edge& e, StepKind& kind) {
    // No step may lead back into the source. The ends are usable whatever KeepsEverything says.
    if (!usable[from] || !usable[e.to] || e.to == s) return false;
    const FormatKey& a = keys_[from];
    const FormatKey& b = keys_[e.to];
    // The colour model changes once, from the source's to the target's.
    if (source.colorFormat != target.colorFormat && a.colorFormat == target.colorFormat &&
        b.colorFormat == source.colorFormat) {
      return false;
    }
    kind = e.kind;
    // With threeTap, chroma may be reduced only in one step that starts from planar YCbCr without
    // subsampling. A way through 4:4:4, 4:2:2 and 4:2:0 is therefore refused, because its second
    // step starts at rank 1.
    if (threeTap && ChromaRank(b) > ChromaRank(a)) {
      if (e.kind != StepKind::Registered || !IsPlanarYCbCr(a) || ChromaRank(a) != 0 ||
          !IsPlanarYCbCr(b)) {
        return false;
      }
      kind = StepKind::ThreeTap;
    }
    return true;
  };

  // Steps to the target from every format, searched backwards.
  std::vector<std::vector<std::pair<size_t, size_t>>> into(n);  // (from, edge index)
  for (size_t from = 0; from < n; ++from) {
    for (size_t k = 0; k < edges_[from].size(); ++k) {
      StepKind kind;
      if (take(from, edges_[from][k], kind)) into[edges_[from][k].to].push_back({from, k});
    }
  }
  // Plain breadth-first search, in which every step costs the same. `order` records formats as
  // they leave the queue, so their distances never decrease.
  std::vector<size_t> distance(n, kNone);
  std::vector<size_t> order;
  std::deque<size_t> queue{t};
  distance[t] = 0;
  while (!queue.empty()) {
    const size_t v = queue.front();
    queue.pop_front();
    order.push_back(v);
    // Stopping here is enough: every format nearer to the target than s has already left the
    // queue, and only those can lie on a shortest path.
    if (v == s) break;
    for (const auto& [from, k] : into[v]) {
      if (distance[from] == kNone) {
        distance[from] = distance[v] + 1;
        queue.push_back(from);
      }
    }
  }
  if (distance[s] == kNone) return false;

  // The fewest depth changes on a shortest way to the target, nearest formats first.
  auto change = [&](size_t a, size_t b) {
    return keys_[a].bitsPerComponent != keys_[b].bitsPerComponent ? size_t{1} : size_t{0};
  };
  // Among paths of equal length the one with fewer depth changes wins: 12, 12, 8 bits costs one
  // change and 12, 10, 8 costs two. Going through `order` means the next format's count is final
  // before it is used.
  std::vector<size_t> changes(n, kNone);
  changes[t] = 0;
  for (size_t v : order) {
    if (v == t) continue;
    for (const Edge& e : edges_[v]) {
      StepKind kind;
      if (distance[e.to] != kNone && distance[e.to] + 1 == distance[v] &&
          changes[e.to] != kNone && take(v, e, kind)) {
        changes[v] = std::min(changes[v], change(v, e.to) + changes[e.to]);
      }
    }
  }

  // Forward from the source: the next format that keeps the fewest changes, then by name.
  path.assign(1, s);
  kinds.clear();
  depthChanges = changes[s];
  // Each turn lowers the distance by one, so the walk ends at t. Some edge always matches, because
  // changes[u] was itself computed as the minimum over these same edges.
  for (size_t u = s; u != t;) {
    size_t best = kNone;
    StepKind bestKind = StepKind::Registered;
    for (const Edge& e : edges_[u]) {
      StepKind kind;
      if (distance[e.to] == kNone || distance[e.to] + 1 != distance[u] ||
          changes[e.to] == kNone || !take(u, e, kind) ||
          change(u, e.to) + changes[e.to] != changes[u]) {
        continue;
      }
      // Ties go to the smaller name and then to the lower index, so the same graph always yields
      // the same route.
      if (best == kNone || names_[e.to] < names_[best] ||
          (names_[e.to] == names_[best] && e.to < best)) {
        best = e.to;
        bestKind = kind;
      }
    }
    path.push_back(best);
    kinds.push_back(bestKind);
    u = best;
  }
  return true;
}

// Tries each source and keeps the route with the fewest steps, then the fewest depth changes.
// `route` is changed only when a route is found, and route.source is the position in `sources`.
bool ConversionGraph::FindRoute(const std::vector<FormatKey>& sources, const FormatKey& target,
                                bool threeTap, Route& route, bool keepChroma) const {
  const size_t t = IndexOf(target);
  if (t == kNone) return false;
  bool found = false;
  size_t bestChanges = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    const size_t s = IndexOf(sources[i]);
    // Unknown sources are passed over, and so is one equal to the target, which needs no steps.
    if (s == kNone || s == t) continue;
    std::vector<size_t> path;
    std::vector<StepKind> kinds;
    size_t changes = 0;
    if (!SearchFrom(s, t, threeTap, keepChroma, path, kinds, changes)) continue;
    // An equal result does not replace the earlier one, so the order of `sources` settles ties.
    // After a route of 2 steps and 1 change, only a shorter one or one of 2 steps without changes
    // takes over.
    if (found && (kinds.size() > route.steps.size() ||
                  (kinds.size() == route.steps.size() && changes >= bestChanges))) {
      continue;
    }
    found = true;
    bestChanges = changes;
    route.formats.clear();
    for (size_t index : path) route.formats.push_back(keys_[index]);
    route.steps = kinds;
    route.source = i;
  }
  return found;
}

// Colorimetry is filled in only for YCbCr and Y-only formats. A key without a descriptor still
// gets a readable text for messages.
std::string RouteFormatName(const FormatKey& key, uint32_t colorimetry) {
  PXKT_ImageParameters params = ParametersOf(key);
  if (key.colorFormat == ColorFormat::YCbCr || key.colorFormat == ColorFormat::YOnly) {
    params.colorimetry = colorimetry;
  }
  const std::string descriptor = pxkt::FormatDescriptorBody(params);
  if (!descriptor.empty()) return descriptor;
  return "(colour format " + std::to_string(key.colorFormat) + ", order " +
         std::to_string(key.order) + ", " + std::to_string(key.bitsPerComponent) + " bits)";
}

// Gives the frame parameters at position i of the route. The two ends are returned exactly as the
// caller gave them; those between take their layout from the route and their size from the source.
PXKT_ImageParameters RouteParameters(const Route& route, size_t i,
                                     const PXKT_ImageParameters& source,
                                     const PXKT_ImageParameters& destination) {
  if (i == 0) return source;
  if (i + 1 == route.formats.size()) return destination;
  const FormatKey& key = route.formats[i];
  // Frames in the source's colour model carry its colorimetry and range, the others the
  // destination's: the one change of model is made into the destination's values.
  PXKT_ImageParameters p = key.colorFormat == source.colorFormat ? source : destination;
  p.width = source.width;
  p.height = source.height;
  p.bitsPerComponent = key.bitsPerComponent;
  p.colorFormat = key.colorFormat;
  p.sampling = key.sampling;
  p.packing = key.packing;
  p.order = key.order;
  p.alignment = key.alignment;
  return p;
}

// With formats A, B, C and a relabelling between B and C, the text is "A -> B".
std::string RouteText(const Route& route, const PXKT_ImageParameters& source,
                      const PXKT_ImageParameters& destination, const FormatNamer& name) {
  std::string text;
  for (size_t i = 0; i < route.formats.size(); ++i) {
    // A relabelled frame has the same bytes and the same name.
    if (i != 0 && route.steps[i - 1] == StepKind::Relabel) continue;
    if (i != 0) text += " -> ";
    text += name(route.formats[i], RouteParameters(route, i, source, destination).colorimetry);
  }
  return text;
}

// Runs the steps in order, each reading what the previous one wrote, with the last writing
// straight into `destination`. `failedStep` is the index of the step under way, so it has meaning
// only when the result is not kOk.
int32_t RunRoute(const Route& route, const PXKT_Image& source, PXKT_Image& destination,
                 size_t& failedStep) {
  // A route has one more format than steps, and the two ends belong to the caller. Four formats
  // thus mean three steps and two temporary frames.
  std::vector<PXKT_Image> frames(route.formats.size() > 2 ? route.formats.size() - 2 : 0);
  auto release = [&] {
    for (PXKT_Image& frame : frames) PXKT_FreeImage(&frame);
  };
  const PXKT_Image* from = &source;
  for (size_t i = 0; i < route.steps.size(); ++i) {
    failedStep = i;
    PXKT_Image* to = &destination;
    if (i + 1 < route.steps.size()) {
      to = &frames[i];
      // Step i produces format i + 1 of the route, hence the offset between the frame index and
      // the parameters.
      const PXKT_ImageParameters p = RouteParameters(route, i + 1, source, destination);
      const int32_t allocated = PXKT_AllocImage(&p, to);
      if (allocated != PxktResult::kOk) {
        // Every return below the allocations has to call release, because the vector's destructor
        // does not free the pixel buffers.
        release();
        return allocated;
      }
      // Bytes a step leaves alone are zeros, as in a frame the tool allocates itself.
      if (to->size != 0) std::memset(to->data, 0, to->size);
    }
    int32_t rc = PxktResult::kOk;
    if (route.steps[i] == StepKind::AlignmentChange) {
      // The changers are registered for the layout fields cleared; they shift every word.
      PXKT_Image a = *from, b = *to;
      for (PXKT_Image* image : {&a, &b}) {
        image->colorFormat = ColorFormat::Unknown;
        image->sampling = Sampling::Unspecified;
        image->packing = Packing::Unknown;
        image->order = PixelOrder::Unknown;
      }
      rc = PXKT_Convert(&a, &b);
    } else if (route.steps[i] == StepKind::Relabel) {
      // One layout under two samplings: the bytes as they are.
      if (from->size != to->size || (to->size != 0 && (from->data == nullptr ||
                                                        to->data == nullptr))) {
        rc = PxktResult::kErrMismatch;
      } else if (to->size != 0) {
        std::memcpy(to->data, from->data, to->size);
      }
    } else if (route.steps[i] == StepKind::ThreeTap) {
      rc = PXKT_Convert_3Tap(from, to);
    } else {
      rc = PXKT_Convert(from, to);
    }
    if (rc != PxktResult::kOk) {
      release();
      return rc;
    }
    from = to;
  }
  release();
  return PxktResult::kOk;
}

}  // namespace pxkt_cli
