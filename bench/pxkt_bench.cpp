// Full-frame conversions of the library beside their nearest peer conversions and a memcpy of
// the same bytes, in one process on the same 1920 x 1080 frames. Prints one table at the end.
#include <benchmark/benchmark.h>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "census.h"
#include "checksums.h"
#include "engine/row_bands.h"
#include "platform/worker_pool.h"
#include "pxkt.h"
#include "threads.h"
#include "timing.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;

// image.data points into bytes. Moving a Frame keeps that pointer good, as the vector hands over
// its heap block, but a copy's image still points at the original's bytes until data is set again.
struct Frame {
  std::vector<uint8_t> bytes;
  PXKT_Image image{};
};

// Fills in the layout first, because the library computes the buffer size from it; data and size
// are set only once the vector has its final length. The generator starts from the same seed on
// each call, so a given layout gets the same bytes in every run.
Frame MakeFrame(uint32_t bits, uint32_t colorFormat, uint32_t sampling, uint32_t packing,
                uint32_t order, uint32_t alignment, uint32_t colorimetry = Colorimetry::BT709,
                uint8_t fullRange = 1, uint32_t width = kWidth, uint32_t height = kHeight) {
  Frame f;
  PXKT_Image& im = f.image;
  im.width = width;
  im.height = height;
  im.bitsPerComponent = static_cast<uint8_t>(bits);
  im.colorFormat = colorFormat;
  im.sampling = sampling;
  im.packing = packing;
  im.order = order;
  im.alignment = alignment;
  im.colorimetry = colorimetry;
  im.fullRange = fullRange;
  f.bytes.resize(static_cast<size_t>(PXKT_GetRequiredBufferSize(&im)));
  std::mt19937 rng(7);
  for (uint8_t& b : f.bytes) b = static_cast<uint8_t>(rng());
  im.data = f.bytes.data();
  im.size = f.bytes.size();
  return f;
}

Frame Rgb8() {
  return MakeFrame(8, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed, PixelOrder::RGB,
                   Alignment::LSB);
}

// The name is also the case's key in gMilliseconds and its benchmark name, so it must be unique.
// run and peer serve the timing in turns; the benchmark library gets lambdas of its own. A bytes
// value of 0 means there is no memcpy to compare with.
struct Case {
  std::string name;
  std::string peerName;
  size_t bytes;                // bytes the memcpy columns copy
  std::function<void()> run;   // the library's conversion, at the case's bands
  std::function<void()> peer;  // empty for cases without one
};

std::vector<Case> gCases;
// Best time by benchmark name. An entry of 0 means registered but not timed yet, so the map also
// tells AddCase and AddMemcpy what they need not register again.
std::map<std::string, double> gMilliseconds;

// Keeps the fastest repetition of each case: other work on the machine only ever adds time.
class TableReporter : public benchmark::ConsoleReporter {
 public:
  // With repetitions the benchmark library also reports aggregates such as mean and median; only
  // plain iteration runs count here, and failed ones are left out, so a failed case has no time in
  // the table.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0 || run.run_type != Run::RT_Iteration) continue;
      // The adjusted time comes in the run's own unit. Anything but milliseconds is taken as
      // nanoseconds, so 2,500,000 becomes 2.5 ms; a benchmark registered in another unit would
      // need its own factor.
      const double ms =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMillisecond ? 1.0 : 1e-6);
      // function_name is the bare registered name, without the suffixes the library adds for
      // minimum time or repetitions, so it matches the keys used elsewhere. A new or seeded entry
      // is 0, which has to count as no time yet or the minimum would stay at 0.
      double& best = gMilliseconds[run.run_name.function_name];
      if (best <= 0 || ms < best) best = ms;
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Wall time is measured because banded conversions and the all-core memcpy can work on other
// threads, which the calling thread's CPU time would miss. Each of the three repetitions runs for
// at least 0.2 s, and the reporter keeps the fastest.
void Register(const std::string& name, std::function<void(benchmark::State&)> fn) {
  benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& state) { fn(state); })
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(0.2)
      ->Repetitions(3);
}

void MemcpyAllCores(uint8_t* dst, const uint8_t* src, size_t bytes) {
  const unsigned n = pxkt::HardwareThreads();
  std::vector<std::function<void()>> tasks;
  // The chunk is rounded up so that n chunks cover all bytes, and both ends are clamped to the
  // total. 10 bytes on 4 threads give chunks of 3, 3, 3 and 1; 5 bytes give 2, 2, 1 and an empty
  // one.
  const size_t chunk = (bytes + n - 1) / n;
  for (unsigned i = 0; i < n; ++i) {
    const size_t begin = std::min(bytes, i * chunk);
    const size_t end = std::min(bytes, begin + chunk);
    tasks.emplace_back([=] { std::memcpy(dst + begin, src + begin, end - begin); });
  }
  pxkt::RunTasks(tasks.data(), tasks.size());
}

// Registers the one-core and all-core copies once for each size, so cases with equal byte counts
// share their memcpy times.
void AddMemcpy(size_t bytes) {
  const std::string key = std::to_string(bytes);
  if (gMilliseconds.count("memcpy 1 core/" + key) != 0) return;
  // The lambdas below keep a reference to the pair, which stays valid as further sizes are added
  // because std::map never moves its elements; being static, the map also outlives the
  // registration.
  static std::map<size_t, std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> buffers;
  auto& pair = buffers[bytes];
  // Writing both buffers here keeps first-touch page faults out of the timed copies.
  pair.first.assign(bytes, 1);
  pair.second.assign(bytes, 2);
  // Results arrive only when the benchmarks run, so this zero is what makes the check above find
  // the size on the next call.
  gMilliseconds["memcpy 1 core/" + key] = 0;
  Register("memcpy 1 core/" + key, [&pair, bytes](benchmark::State& state) {
    for (auto _ : state) {
      std::memcpy(pair.second.data(), pair.first.data(), bytes);
      benchmark::ClobberMemory();
    }
  });
  Register("memcpy all cores/" + key, [&pair, bytes](benchmark::State& state) {
    for (auto _ : state) {
      MemcpyAllCores(pair.second.data(), pair.first.data(), bytes);
      benchmark::ClobberMemory();
    }
  });
}

// One library conversion beside one peer. The peers run on one core, so the library does too
// unless the case says otherwise (tasks 0 is the default bands).
void AddCase(const std::string& name, Frame source, Frame destination, const std::string& peer,
             std::function<void()> peerRun, bool threeTap = false, uint32_t tasks = 1) {
  // The frames are shared by the entry in gCases and the registered benchmark, and live as long as
  // either lambda does.
  auto src = std::make_shared<Frame>(std::move(source));
  auto dst = std::make_shared<Frame>(std::move(destination));
  // The arguments are often copies of a frame used by several cases, so their images must be
  // turned to their own bytes; otherwise they would read or write the original's buffer, which may
  // be gone by then.
  src->image.data = src->bytes.data();
  dst->image.data = dst->bytes.data();
  // The larger of the two frames, not their sum as in the census, so memcpy figures from the two
  // are not comparable.
  const size_t bytes = std::max(src->bytes.size(), dst->bytes.size());
  // The override is global, so it is set for each call and put back to 0 afterwards; left at 1, it
  // would hold later conversions that do not set it to one band.
  auto run = [src, dst, threeTap, tasks] {
    pxkt::RowBandTaskOverride() = tasks;
    const int32_t rc = threeTap ? PXKT_Convert_3Tap(&src->image, &dst->image)
                                : PXKT_Convert(&src->image, &dst->image);
    pxkt::RowBandTaskOverride() = 0;
    if (rc != 0) std::fprintf(stderr, "conversion failed: result %d\n", rc);
  };
  gCases.push_back({name, peer, bytes, run, peerRun});
  Register(name, [src, dst, threeTap, tasks](benchmark::State& state) {
    // Set once outside the loop, so the timed part holds only the conversion. The break on failure
    // still reaches the reset below.
    pxkt::RowBandTaskOverride() = tasks;
    for (auto _ : state) {
      const int32_t rc = threeTap ? PXKT_Convert_3Tap(&src->image, &dst->image)
                                  : PXKT_Convert(&src->image, &dst->image);
      if (rc != 0) {
        state.SkipWithError(("result " + std::to_string(rc)).c_str());
        break;
      }
    }
    pxkt::RowBandTaskOverride() = 0;
  });
  // Several cases can name the same peer; it is registered for the first and its time is shared by
  // all. The name must therefore stand for the same peer function in each case.
  if (peerRun && gMilliseconds.count(peer) == 0) {
    gMilliseconds[peer] = 0;
    Register(peer, [peerRun](benchmark::State& state) {
      for (auto _ : state) peerRun();
    });
  }
  AddMemcpy(bytes);
}

// Buffers shared by all peers, with rows packed tight. u and v are full size because the 4:4:4
// peer reads them whole, while the 4:2:0 peer uses only a quarter; u16 and v16 hold 4:2:2 chroma,
// half a plane each. out16 has three samples a pixel for the RGB widening. Some buffers are the
// output of one peer and the input of another, such as argb and uyvy.
struct PeerBuffers {
  std::vector<uint8_t> uyvy = std::vector<uint8_t>(kWidth * kHeight * 2, 0x80);
  std::vector<uint8_t> argb = std::vector<uint8_t>(kWidth * kHeight * 4, 0x40);
  std::vector<uint8_t> rgb24 = std::vector<uint8_t>(kWidth * kHeight * 3, 0x40);
  std::vector<uint8_t> y = std::vector<uint8_t>(kWidth * kHeight, 0x50);
  std::vector<uint8_t> u = std::vector<uint8_t>(kWidth * kHeight, 0x60);
  std::vector<uint8_t> v = std::vector<uint8_t>(kWidth * kHeight, 0x70);
  std::vector<uint16_t> y16 = std::vector<uint16_t>(kWidth * kHeight, 0x150);
  std::vector<uint16_t> u16 = std::vector<uint16_t>(kWidth * kHeight / 2, 0x160);
  std::vector<uint16_t> v16 = std::vector<uint16_t>(kWidth * kHeight / 2, 0x170);
  std::vector<uint16_t> out16 = std::vector<uint16_t>(kWidth * kHeight * 3, 0);
  std::vector<uint8_t> y2 = std::vector<uint8_t>(kWidth * kHeight, 0);
  std::vector<uint8_t> u2 = std::vector<uint8_t>(kWidth * kHeight / 4, 0);
  std::vector<uint8_t> v2 = std::vector<uint8_t>(kWidth * kHeight / 4, 0);
};

// Built on first use and kept until exit, so the peer lambdas can hold references to it after
// RegisterCases returns.
PeerBuffers& Peers() {
  static PeerBuffers buffers;
  return buffers;
}

// Fills gCases and registers the benchmarks, so it has to come before either kind of timing. w and
// h are constexpr, which lets the lambdas use them without a capture.
void RegisterCases() {
  PeerBuffers& p = Peers();
  constexpr int w = kWidth, h = kHeight;
  auto uyvyToArgb = [&p] { libyuv::UYVYToARGB(p.uyvy.data(), w * 2, p.argb.data(), w * 4, w, h); };
  // Created once, so the context's setup stays out of the timed calls. Source and destination
  // sizes are equal, which leaves only the format conversion to do.
  static SwsContext* accurate =
      sws_getContext(w, h, AV_PIX_FMT_UYVY422, w, h, AV_PIX_FMT_RGB24,
                     SWS_POINT | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
  auto swscaleAccurate = [&p] {
    const uint8_t* src[1] = {p.uyvy.data()};
    const int srcStride[1] = {w * 2};
    uint8_t* dst[1] = {p.rgb24.data()};
    const int dstStride[1] = {w * 3};
    sws_scale(accurate, src, srcStride, 0, h, dst, dstStride);
  };
  auto i420ToRgb24 = [&p] {
    libyuv::I420ToRGB24(p.y.data(), w, p.u.data(), w / 2, p.v.data(), w / 2, p.rgb24.data(), w * 3,
                        w, h);
  };
  auto rgb24ToI420 = [&p] {
    libyuv::RGB24ToI420(p.rgb24.data(), w * 3, p.y2.data(), w, p.u2.data(), w / 2, p.v2.data(),
                        w / 2, w, h);
  };
  auto argbToUyvy = [&p] { libyuv::ARGBToUYVY(p.argb.data(), w * 4, p.uyvy.data(), w * 2, w, h); };
  auto i444ToI420 = [&p] {
    libyuv::I444ToI420(p.y.data(), w, p.u.data(), w, p.v.data(), w, p.y2.data(), w, p.u2.data(),
                       w / 2, p.v2.data(), w / 2, w, h);
  };
  // Strides of the 16-bit planes count samples, not bytes, hence w and w / 2; the ARGB stride is
  // in bytes.
  auto i210ToArgb = [&p] {
    libyuv::I210ToARGB(p.y16.data(), w, p.u16.data(), w / 2, p.v16.data(), w / 2, p.argb.data(),
                       w * 4, w, h);
  };
  // Treats each interleaved RGB row as one plane of 1920 * 3 = 5760 samples, since widening is the
  // same for every component.
  auto eightTo16 = [&p] {
    libyuv::Convert8To16Plane(p.rgb24.data(), w * 3, p.out16.data(), w * 3, 1024, w * 3, h);
  };

  using namespace ColorFormat;
  namespace S = Sampling;
  namespace K = Packing;
  namespace O = PixelOrder;
  namespace A = Alignment;
  const Frame qvarx422 = MakeFrame(10, YCbCr, S::Sampling422, K::Packed, O::QVARX, A::MSB);
  // The final 0 selects the default bands while the peer stays on one core, so this ratio includes
  // the gain from threads; the next case runs the same conversion on one band.
  AddCase("4:2:2 QVARX 10 -> RGB 8, banded", qvarx422, Rgb8(), "libyuv UYVYToARGB", uyvyToArgb,
          false, 0);
  AddCase("4:2:2 QVARX 10 -> RGB 8, one band", qvarx422, Rgb8(), "libyuv UYVYToARGB", uyvyToArgb);
  const Frame cby0 =
      MakeFrame(8, YCbCr, S::Sampling422, K::Packed, O::CbY0CrY1, A::LSB, Colorimetry::BT709, 0);
  AddCase("CbY0CrY1 8 -> RGB 8, BT.709 limited", cby0, Rgb8(), "libyuv UYVYToARGB", uyvyToArgb);
  // The trailing space keeps this name apart from the previous case's. With equal names both would
  // write to one entry of gMilliseconds.
  AddCase("CbY0CrY1 8 -> RGB 8, BT.709 limited ", cby0, Rgb8(), "swscale UYVY422 -> RGB24 accurate",
          swscaleAccurate);
  const Frame i420 = MakeFrame(8, YCbCr, S::Sampling420, K::Planar, O::YCbCr, A::LSB);
  AddCase("planar 4:2:0 8 -> RGB 8", i420, Rgb8(), "libyuv I420ToRGB24", i420ToRgb24);
  // AddCase takes its frames by value, so writing to i420 as a destination here leaves the source
  // of the case above unchanged.
  AddCase("RGB 8 -> planar 4:2:0 8", Rgb8(), i420, "libyuv RGB24ToI420", rgb24ToI420);
  AddCase("RGB 8 -> CbY0CrY1 8", Rgb8(), cby0, "libyuv ARGBToUYVY", argbToUyvy);
  const Frame i444 = MakeFrame(8, YCbCr, S::Sampling444, K::Planar, O::YCbCr, A::LSB);
  AddCase("planar 4:4:4 -> 4:2:0, decimate", i444, i420, "libyuv I444ToI420", i444ToI420);
  AddCase("planar 4:4:4 -> 4:2:0, three-tap", i444, i420, "libyuv I444ToI420", i444ToI420, true);
  const Frame qvarx420 = MakeFrame(10, YCbCr, S::Sampling420, K::Packed, O::QVARX, A::MSB);
  // The I210 peer reads 4:2:2 input, so for this case and the 4:4:4 and raw ones below it is only
  // the nearest match, not the same work.
  AddCase("4:2:0 QVARX 10 -> RGB 8, banded", qvarx420, Rgb8(), "libyuv I210ToARGB", i210ToArgb,
          false, 0);
  const Frame qvarx444 = MakeFrame(10, YCbCr, S::Sampling444, K::Packed, O::QVARX, A::MSB);
  AddCase("4:4:4 QVARX 10 -> RGB 8, banded", qvarx444, Rgb8(), "libyuv I210ToARGB", i210ToArgb,
          false, 0);
  const Frame rawQVARX = MakeFrame(10, Raw, S::Unspecified, K::Packed, O::QVARX, A::MSB);
  AddCase("raw QVARX 10 -> RGB 8, banded", rawQVARX, Rgb8(), "libyuv I210ToARGB", i210ToArgb, false,
          0);
  const Frame rgb10 = MakeFrame(10, RGB, S::Sampling444, K::Packed, O::RGB, A::LSB);
  AddCase("RGB 8 -> RGB 10", Rgb8(), rgb10, "libyuv Convert8To16Plane", eightTo16);

  auto crcFrame = std::make_shared<Frame>(qvarx422);
  crcFrame->image.data = crcFrame->bytes.data();
  // With no run or peer function the case appears only in the benchmark table, with dashes for the
  // peer; timing in turns skips it.
  gCases.push_back({"CRC-16 per component, 4:2:2 QVARX 10", "", crcFrame->bytes.size(), {}, {}});
  Register("CRC-16 per component, 4:2:2 QVARX 10", [crcFrame](benchmark::State& state) {
    PXKT_CRC16 crc{};
    for (auto _ : state) {
      if (PXKT_CalculateCRC16(&crcFrame->image, &crc) != 0) {
        state.SkipWithError("CRC-16 failed");
        break;
      }
      benchmark::DoNotOptimize(crc);
    }
  });
  AddMemcpy(crcFrame->bytes.size());
  // Four bytes a pixel give 1920 * 1080 * 4 = 8,294,400 bytes, the 8.3 MB in the case's name.
  auto block =
      std::make_shared<Frame>(MakeFrame(8, RGB, S::Sampling444, K::Packed, O::RGBA, A::LSB));
  block->image.data = block->bytes.data();
  gCases.push_back({"CRC-32C of 8.3 MB", "", block->bytes.size(), {}, {}});
  Register("CRC-32C of 8.3 MB", [block](benchmark::State& state) {
    uint32_t crc = 0;
    for (auto _ : state) {
      PXKT_CalculateCRCFast(&block->image, &crc);
      benchmark::DoNotOptimize(crc);
    }
  });
  AddMemcpy(block->bytes.size());
  // Four pixels make the conversion work negligible, so what remains is close to the fixed cost of
  // a call. The case has 0 bytes and no AddMemcpy, so its memcpy columns print 0.
  auto tinySource = std::make_shared<Frame>(
      MakeFrame(8, RGB, S::Sampling444, K::Packed, O::RGB, A::LSB, 2, 1, 2, 2));
  auto tinyDestination = std::make_shared<Frame>(
      MakeFrame(10, RGB, S::Sampling444, K::Packed, O::RGB, A::LSB, 2, 1, 2, 2));
  tinySource->image.data = tinySource->bytes.data();
  tinyDestination->image.data = tinyDestination->bytes.data();
  gCases.push_back({"PXKT_Convert on 2 x 2 (lookup and dispatch)", "", 0, {}, {}});
  Register("PXKT_Convert on 2 x 2 (lookup and dispatch)",
           [tinySource, tinyDestination](benchmark::State& state) {
             for (auto _ : state) {
               benchmark::DoNotOptimize(PXKT_Convert(&tinySource->image, &tinyDestination->image));
             }
           });
}

// Milliseconds with four decimals; times below 10 us (a tiny frame's dispatch) in microseconds.
std::string Milliseconds(double ms) {
  char text[32];
  // 0.0042 ms prints as "4.200 us". Zero, meaning no time, is kept out of this branch and prints
  // as "0.0000".
  if (ms > 0 && ms < 0.01) {
    std::snprintf(text, sizeof text, "%.3f us", ms * 1000.0);
  } else {
    std::snprintf(text, sizeof text, "%.4f", ms);
  }
  return text;
}

void PrintTable() {
  std::printf("\n%-46s %10s  %-36s %9s %7s %12s %12s\n", "case", "pxkt ms", "peer", "peer ms",
              "ratio", "memcpy 1c ms", "memcpy all ms");
  for (const Case& c : gCases) {
    // A case left out by a benchmark filter or stopped by an error has no entry here and shows as
    // 0.
    const auto own = gMilliseconds.find(c.name);
    const double ms = own == gMilliseconds.end() ? 0 : own->second;
    const double peer = c.peerName.empty() ? 0 : gMilliseconds[c.peerName];
    const std::string key = std::to_string(c.bytes);
    const double m1 = c.bytes ? gMilliseconds["memcpy 1 core/" + key] : 0;
    const double mn = c.bytes ? gMilliseconds["memcpy all cores/" + key] : 0;
    char ratio[16] = "-";
    // The ratio stays a dash unless both times exist, which also avoids dividing by 0. Below 1 the
    // library is faster: 2 ms against a peer's 4 ms gives 0.50.
    if (peer > 0 && ms > 0) std::snprintf(ratio, sizeof ratio, "%.2f", ms / peer);
    std::printf("%-46s %10s  %-36s %9s %7s %12.3f %12.3f\n", c.name.c_str(),
                Milliseconds(ms).c_str(), c.peerName.empty() ? "-" : c.peerName.c_str(),
                c.peerName.empty() ? "-" : Milliseconds(peer).c_str(), ratio, m1, mn);
  }
}

// The cases with a peer again, each timed in turns with its peer and a one-core memcpy (all from
// cache), so that a change in the machine's load moves the three alike.
int PrintPeersInTurns() {
  // Only gCases is used here; the benchmarks registered along with it are not run in this mode.
  RegisterCases();
  std::printf(
      "\nPeers timed in turns, from cache (best ms, median in brackets; ratio of the bests)\n");
  std::printf("%-38s %19s  %-34s %19s %6s %16s\n", "case", "pxkt ms", "peer", "peer ms", "ratio",
              "memcpy 1c ms");
  for (const Case& c : gCases) {
    // Cases without a peer also have an empty run, and calling that would throw
    // std::bad_function_call.
    if (!c.peer) continue;
    pxkt_bench::CopyBuffers copies(c.bytes, false);
    // The order of this list fixes the indices below: 0 is the library, 1 the peer and 2 the
    // memcpy.
    const std::vector<pxkt_bench::Timing> t = pxkt_bench::TimeTogether(
        {c.run, c.peer, [&copies] { pxkt_bench::CopyOneCore(copies); }}, 5, 40, 300.0);
    char own[40], peer[40], copy[40];
    std::snprintf(own, sizeof own, "%.4f (%.4f)", t[0].bestMs, t[0].medianMs);
    std::snprintf(peer, sizeof peer, "%.4f (%.4f)", t[1].bestMs, t[1].medianMs);
    std::snprintf(copy, sizeof copy, "%.3f (%.3f)", t[2].bestMs, t[2].medianMs);
    std::printf("%-38s %19s  %-34s %19s %6.2f %16s\n", c.name.c_str(), own, c.peerName.c_str(),
                peer, t[0].bestMs / t[1].bestMs, copy);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // --census [FILE [TEXT]] runs the census alone, writing one line per pair to FILE when given;
  // with TEXT only the pairs whose name or function contains it. --census-ram does the same with
  // the frames and the memcpy buffers rotating through 96 MB, several times the last-level cache.
  if (argc >= 2 &&
      (std::strcmp(argv[1], "--census") == 0 || std::strcmp(argv[1], "--census-ram") == 0)) {
    return pxkt_bench::RunCensus(argc >= 3 ? argv[2] : nullptr, argc >= 4 ? argv[3] : nullptr,
                                 std::strcmp(argv[1], "--census-ram") == 0);
  }
  // --threads [pool|growth|scaling] prints the banded paths' tables alone.
  if (argc >= 2 && std::strcmp(argv[1], "--threads") == 0) {
    return pxkt_bench::RunThreadTables(argc >= 3 ? argv[2] : nullptr);
  }
  // --checksums prints the checksums against a one-core memcpy, from cache and from RAM.
  if (argc >= 2 && std::strcmp(argv[1], "--checksums") == 0) {
    return pxkt_bench::RunChecksumTable();
  }
  // --peers prints the cases beside their peers, timed in turns.
  if (argc >= 2 && std::strcmp(argv[1], "--peers") == 0) return PrintPeersInTurns();
  // The modes above return before this point, so the benchmark library parses the command line
  // only for the full table. Cases must be registered before the run below, which covers only what
  // is registered by then.
  RegisterCases();
  benchmark::Initialize(&argc, argv);
  // This reporter takes the place of the default console one and fills gMilliseconds as runs
  // finish, so PrintTable has to follow the run.
  TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintTable();
  benchmark::Shutdown();
  return 0;
}
