#include "census.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/converter_registry.h"
#include "engine/row_bands.h"
#include "pxkt.h"

namespace pxkt_bench {

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

const char* ColorFormatName(uint32_t v) {
  static const char* const names[] = {"?", "RGB", "YCbCr", "Raw", "Y"};
  return v < 5 ? names[v] : "?";
}

const char* SamplingName(uint32_t v) {
  static const char* const names[] = {"", " 4:4:4", " 4:2:2", " 4:2:0"};
  return v < 4 ? names[v] : "?";
}

std::string KeyName(const pxkt::FormatKey& k) {
  std::string name = ColorFormatName(k.colorFormat);
  name += SamplingName(k.sampling);
  name += " ";
  name += k.packing < 6 ? kPackingShortNames[k.packing] : "?";
  name += " ";
  name += k.order < 14 ? kPixelOrderNames[k.order] : "?";
  name += " " + std::to_string(k.bitsPerComponent);
  name += k.alignment < 3 ? std::string(" ") + kAlignmentNames[k.alignment] : "";
  return name;
}

PXKT_ImageParameters ParamsOf(const pxkt::FormatKey& k) {
  PXKT_ImageParameters p{};
  p.width = kWidth;
  p.height = kHeight;
  p.bitsPerComponent = k.bitsPerComponent;
  p.colorFormat = k.colorFormat;
  p.colorimetry = Colorimetry::BT709;
  p.sampling = k.sampling;
  p.packing = k.packing;
  p.order = k.order;
  p.alignment = k.alignment;
  p.fullRange = 1;
  return p;
}

// A library-allocated frame, released with the library's own call. Pairs keyed on depth and
// alignment alone (the alignment changers) have a layout of no bytes; they serve any layout, so
// they run on one storage unit a pixel, as on a luma plane.
struct LibraryFrame {
  PXKT_Image image{};
  bool ok = false;
  explicit LibraryFrame(const PXKT_ImageParameters& p) {
    ok = PXKT_AllocImage(&p, &image) == 0;
    if (!ok || image.size != 0) return;
    allocated = image;
    plane.assign(size_t{p.width} * p.height * (p.bitsPerComponent > 8 ? 2 : 1), 0);
    image.data = plane.data();
    image.size = plane.size();
  }
  ~LibraryFrame() {
    if (!ok) return;
    if (!plane.empty()) image = allocated;
    PXKT_FreeImage(&image);
  }
  PXKT_Image allocated{};
  std::vector<uint8_t> plane;
  LibraryFrame(const LibraryFrame&) = delete;
  LibraryFrame& operator=(const LibraryFrame&) = delete;
};

// From RAM, each run takes the next of enough buffer sets that together they are several times
// the last-level cache, as captured frames arrive; otherwise every run reuses one.
constexpr size_t kRotationBytes = 96u << 20;

size_t CopiesFor(size_t bytes, bool fromRam) {
  if (!fromRam || bytes == 0) return 1;
  return std::max<size_t>(2, (kRotationBytes + bytes - 1) / bytes);
}

// A one-core memcpy of as many bytes as a conversion's source and destination hold together,
// between buffers of that size, rotating through as many buffer pairs as the conversion. The
// buffers are kept for the next pair and written once when they grow, so no timed copy pays
// for a first touch.
class Memcpy {
 public:
  void Prepare(size_t bytes, bool fromRam) {
    bytes_ = bytes;
    copies_ = CopiesFor(bytes, fromRam);
    next_ = 0;
    const size_t need = bytes * copies_;
    if (from_.size() < need) {
      from_.assign(need, 1);
      to_.assign(need, 2);
    }
  }
  void operator()() {
    std::memcpy(to_.data() + next_ * bytes_, from_.data() + next_ * bytes_, bytes_);
    asm volatile("" : : "r"(to_.data()) : "memory");
    next_ = (next_ + 1) % copies_;
  }

 private:
  std::vector<uint8_t> from_, to_;
  size_t bytes_ = 0, copies_ = 1, next_ = 0;
};

using Clock = std::chrono::steady_clock;

template <typename F>
double Milliseconds(F&& run) {
  const auto start = Clock::now();
  run();
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Timings {
  double oneCoreMs = 1e30, bandedMs = 1e30, memcpyMs = 1e30;
};

// The fastest of repeated runs of the conversion on one core, with the default bands and of the
// memcpy. The one-core runs and the memcpy are taken in turns so that both see the same load of
// the machine and find the cache the other left (other work only ever adds time): at least three
// rounds and 30 ms of one-core conversion. As many banded rounds follow, each banded run again
// beside a memcpy, which does not count: a memcpy after a banded run finds more of its buffers in
// the cache, with the frames spread over the other cores'. The one-core rounds come first, as a
// one-core run right after a banded one would pay for fetching its destination back from them.
template <typename Convert>
Timings TimeInTurns(Convert&& convert, Memcpy& copy) {
  Timings t;
  pxkt::RowBandTaskOverride() = 1;
  convert();
  copy();
  double total = 0;
  int rounds = 0;
  for (; rounds < 200 && (rounds < 3 || total < 30.0); ++rounds) {
    const double one = Milliseconds(convert);
    t.oneCoreMs = std::min(t.oneCoreMs, one);
    t.memcpyMs = std::min(t.memcpyMs, Milliseconds(copy));
    total += one;
  }
  pxkt::RowBandTaskOverride() = 0;
  convert();
  for (int i = 0; i < rounds; ++i) {
    t.bandedMs = std::min(t.bandedMs, Milliseconds(convert));
    copy();
  }
  return t;
}

double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void PrintDistribution(const char* label, const std::vector<double>& ratios) {
  const auto within = [&](double limit) {
    return std::count_if(ratios.begin(), ratios.end(), [&](double r) { return r <= limit; });
  };
  std::printf("%-12s median %7.2f  p90 %7.2f  worst %7.2f  <=1.5x %4zd  <=4x %4zd  >4x %4zd\n",
              label, Quantile(ratios, 0.5), Quantile(ratios, 0.9),
              *std::max_element(ratios.begin(), ratios.end()), within(1.5), within(4.0),
              static_cast<ptrdiff_t>(ratios.size()) - within(4.0));
}

// Pairs above this ratio in the first pass are measured a second time at the end, when the
// machine's load has moved on: a shared host can double a compute-bound pair's time for the few
// tens of milliseconds one measurement takes, while the memcpy beside it suffers less.
constexpr double kSecondPassAbove = 2.5;

struct Row {
  std::string name;
  std::string function;
  size_t bytes = 0;
  double memcpyMs = 0, oneCoreMs = 0, bandedMs = 0;
  double firstPassRatio = 0;  // the one-core ratio of the first pass, when measured twice
  double OneCoreRatio() const { return oneCoreMs / memcpyMs; }
  double BandedRatio() const { return bandedMs / memcpyMs; }
};

// One pair on fresh random frames: its row, or false with the reason in `failure`.
bool MeasurePair(const pxkt::FormatKeyPair& key, bool fromRam, std::mt19937& rng, Memcpy& copy,
                 Row& row, std::string& failure) {
  row.name = KeyName(key.source) + " -> " + KeyName(key.destination);
  LibraryFrame source(ParamsOf(key.source));
  LibraryFrame destination(ParamsOf(key.destination));
  if (!source.ok || !destination.ok) {
    failure = row.name + " (no frame)";
    return false;
  }
  for (uint64_t i = 0; i < source.image.size; ++i) source.image.data[i] = uint8_t(rng());
  const int32_t rc = PXKT_Convert(&source.image, &destination.image);
  if (rc != 0) {
    failure = row.name + " (result " + std::to_string(rc) + ")";
    return false;
  }
  row.bytes = static_cast<size_t>(source.image.size + destination.image.size);
  // Further frame pairs for the rotation from RAM, each source a copy of the first.
  std::vector<std::unique_ptr<LibraryFrame>> sources, destinations;
  const size_t copies = CopiesFor(row.bytes, fromRam);
  for (size_t c = 1; c < copies; ++c) {
    sources.push_back(std::make_unique<LibraryFrame>(ParamsOf(key.source)));
    destinations.push_back(std::make_unique<LibraryFrame>(ParamsOf(key.destination)));
    if (!sources.back()->ok || !destinations.back()->ok) {
      failure = row.name + " (no frames to rotate)";
      return false;
    }
    std::memcpy(sources.back()->image.data, source.image.data, source.image.size);
    // Written once before timing, so no timed run pays for the destination's first touch.
    std::memset(destinations.back()->image.data, 0, destinations.back()->image.size);
  }
  size_t next = 0;
  const auto convert = [&] {
    if (next == 0) {
      PXKT_Convert(&source.image, &destination.image);
    } else {
      PXKT_Convert(&sources[next - 1]->image, &destinations[next - 1]->image);
    }
    next = (next + 1) % copies;
  };
  copy.Prepare(row.bytes, fromRam);
  const Timings t = TimeInTurns(convert, copy);
  row.oneCoreMs = t.oneCoreMs;
  row.bandedMs = t.bandedMs;
  row.memcpyMs = t.memcpyMs;
  return true;
}

}  // namespace

int RunCensus(const char* dataPath, const char* filter, bool fromRam) {
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  std::vector<pxkt::FormatKeyPair> keys = registry.ConversionKeys();
  std::sort(keys.begin(), keys.end(),
            [](const pxkt::FormatKeyPair& a, const pxkt::FormatKeyPair& b) {
              return KeyName(a.source) + KeyName(a.destination) <
                     KeyName(b.source) + KeyName(b.destination);
            });
  std::vector<Row> rows;
  std::vector<pxkt::FormatKeyPair> measured;
  std::vector<std::string> failed;
  std::mt19937 rng(7);
  Memcpy copy;
  for (const pxkt::FormatKeyPair& key : keys) {
    const std::string name = KeyName(key.source) + " -> " + KeyName(key.destination);
    const pxkt::RegisteredConversion* served =
        registry.FindRegistration(key.source, key.destination);
    const std::string function = served != nullptr && served->name != nullptr ? served->name : "?";
    if (filter != nullptr && name.find(filter) == std::string::npos &&
        function.find(filter) == std::string::npos) {
      continue;
    }
    Row row;
    std::string failure;
    if (!MeasurePair(key, fromRam, rng, copy, row, failure)) {
      failed.push_back(failure);
      continue;
    }
    row.function = function;
    rows.push_back(row);
    measured.push_back(key);
    std::fprintf(stderr, "\r%zu/%zu", rows.size() + failed.size(), keys.size());
  }
  // The second pass: the lower of a pair's two one-core ratios counts, each ratio from one pass.
  size_t again = 0;
  double firstWorst = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    firstWorst = std::max(firstWorst, rows[i].OneCoreRatio());
    if (rows[i].OneCoreRatio() <= kSecondPassAbove) continue;
    Row second;
    std::string failure;
    ++again;
    std::fprintf(stderr, "\rsecond pass %zu", again);
    if (!MeasurePair(measured[i], fromRam, rng, copy, second, failure)) continue;
    second.function = rows[i].function;
    second.firstPassRatio = rows[i].OneCoreRatio();
    if (second.OneCoreRatio() < rows[i].OneCoreRatio()) {
      rows[i] = second;
    } else {
      rows[i].firstPassRatio = rows[i].OneCoreRatio();
    }
  }
  std::fprintf(stderr, "\n");
  if (rows.empty()) return 1;

  std::vector<double> oneCore, banded;
  for (const Row& r : rows) {
    oneCore.push_back(r.OneCoreRatio());
    banded.push_back(r.BandedRatio());
  }
  std::printf("Census: %zu pairs on %ux%u frames, time / one-core memcpy of the same bytes, %s\n",
              rows.size(), kWidth, kHeight,
              fromRam ? "from RAM (frames rotating through 96 MB)" : "the same frames repeated");
  PrintDistribution("one core", oneCore);
  PrintDistribution("banded", banded);
  std::printf(
      "%zu pairs above %.1fx on one core were measured a second time and the lower ratio counts "
      "(worst of the first pass %.2f)\n",
      again, kSecondPassAbove, firstWorst);
  std::sort(rows.begin(), rows.end(),
            [](const Row& a, const Row& b) { return a.OneCoreRatio() > b.OneCoreRatio(); });
  std::printf("\n20 slowest pairs on one core:\n%8s %8s %9s  %s\n", "ratio", "ms", "memcpy ms",
              "pair");
  for (size_t i = 0; i < rows.size() && i < 20; ++i) {
    std::printf("%8.2f %8.3f %9.3f  %s\n", rows[i].OneCoreRatio(), rows[i].oneCoreMs,
                rows[i].memcpyMs, rows[i].name.c_str());
  }
  if (!failed.empty()) {
    std::printf("\n%zu pairs not measured:\n", failed.size());
    for (const std::string& f : failed) std::printf("  %s\n", f.c_str());
  }
  if (dataPath != nullptr) {
    FILE* out = std::fopen(dataPath, "w");
    if (out == nullptr) return 1;
    std::fprintf(
        out,
        "# one-core-ratio banded-ratio one-core-ms banded-ms memcpy-ms bytes pair function "
        "first-pass-one-core-ratio (0 when measured once)\n");
    for (const Row& r : rows) {
      std::fprintf(out, "%.3f\t%.3f\t%.4f\t%.4f\t%.4f\t%zu\t%s\t%s\t%.3f\n", r.OneCoreRatio(),
                   r.BandedRatio(), r.oneCoreMs, r.bandedMs, r.memcpyMs, r.bytes, r.name.c_str(),
                   r.function.c_str(), r.firstPassRatio);
    }
    std::fclose(out);
  }
  return 0;
}

}  // namespace pxkt_bench
