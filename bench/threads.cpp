/*
 * Times row-banded conversions against plain copies of the same size and prints up to three
 * tables. RunThreadTables picks the tables; each one builds its frames in a Pairs and its copy
 * buffers in a CopyBuffers of the same regime, hands lambdas to TimeTogether and reads the timings
 * back by position. Band counts are forced through the shared RowBandTaskOverride, and each lambda
 * that sets it puts it back to 0 before it returns, since the cases run in turns. The pool's own
 * cost is separated out with jobs that touch no pixels: NoBand and Gathering.
 */
#include "threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/row_bands.h"
#include "platform/worker_pool.h"
#include "pxkt.h"
#include "timing.h"

namespace pxkt_bench {

namespace {

// Only the label, color format and sampling differ between the paths; the depth, packing, order
// and alignment they share are set in SourceParams.
struct Path {
  const char* name;
  uint32_t colorFormat, sampling;
};

// The four conversions that run in row bands, all from 10-bit "QVARX" to 8-bit RGB.
const Path kBandedPaths[] = {
    {"4:2:2 QVARX 10 -> RGB 8", ColorFormat::YCbCr, Sampling::Sampling422},
    {"4:2:0 QVARX 10 -> RGB 8", ColorFormat::YCbCr, Sampling::Sampling420},
    {"4:4:4 QVARX 10 -> RGB 8", ColorFormat::YCbCr, Sampling::Sampling444},
    {"raw QVARX 10 -> RGB 8", ColorFormat::Raw, Sampling::Unspecified},
};

PXKT_ImageParameters SourceParams(const Path& path, uint32_t width, uint32_t height) {
  return FrameParams(width, height, 10, path.colorFormat, path.sampling, Packing::Packed,
                     PixelOrder::QVARX, Alignment::MSB);
}

PXKT_ImageParameters Rgb8Params(uint32_t width, uint32_t height) {
  return FrameParams(width, height, 8, ColorFormat::RGB, Sampling::Sampling444, Packing::Packed,
                     PixelOrder::RGB, Alignment::LSB);
}

// One conversion's frames: one pair from cache, or enough pairs to rotate through RAM.
class Pairs {
 public:
  // The rotation is sized by source plus destination, because one conversion touches both. Seeds
  // run 7, 8, 9 and so on, one for each source. A failed allocation only clears ok_ and the loop
  // goes on, so callers must check ok() before they use a frame.
  Pairs(const Path& path, uint32_t width, uint32_t height, bool fromRam) {
    const PXKT_ImageParameters s = SourceParams(path, width, height);
    const PXKT_ImageParameters d = Rgb8Params(width, height);
    const size_t bytes =
        static_cast<size_t>(PXKT_GetRequiredBufferSize(&s) + PXKT_GetRequiredBufferSize(&d));
    const size_t n = RotationCount(bytes, fromRam);
    for (size_t i = 0; i < n; ++i) {
      sources_.push_back(std::make_unique<OwnedFrame>(s, 7 + static_cast<uint32_t>(i)));
      destinations_.push_back(std::make_unique<OwnedFrame>(d, 0));
      if (!sources_.back()->ok() || !destinations_.back()->ok()) ok_ = false;
    }
  }
  bool ok() const { return ok_; }
  // The first pair, wherever Convert stands in the rotation. All pairs share the same parameters,
  // so its sizes hold for the others too.
  PXKT_Image& source() { return sources_[0]->image(); }
  PXKT_Image& destination() { return destinations_[0]->image(); }
  // Bytes the copies beside it move: the larger of source and destination.
  size_t CopyBytes() { return static_cast<size_t>(std::max(source().size, destination().size)); }
  // Uses the pair at next_, then steps on and wraps: three pairs are used as 0, 1, 2, 0. With a
  // single pair each call reuses the same buffers, which is the cache regime.
  int32_t Convert() {
    const size_t i = next_;
    next_ = (next_ + 1) % sources_.size();
    return PXKT_Convert(&sources_[i]->image(), &destinations_[i]->image());
  }

 private:
  std::vector<std::unique_ptr<OwnedFrame>> sources_, destinations_;
  size_t next_ = 0;
  bool ok_ = true;
};

// One copy's description, read by all its parts at once. The parts write ranges that do not
// overlap, so they need no lock.
struct CopyJob {
  uint8_t* to;
  const uint8_t* from;
  size_t bytes;
  size_t parts;
  void Part(size_t i) const {
    // Rounds up to a multiple of 64 strictly above the even share, so the parts together cover all
    // the bytes and the cuts fall at offsets divisible by 64. For 1000 bytes in 4 parts the share
    // is 250 and the chunk 256: the parts start at 0, 256, 512 and 768, and the last one stops at
    // 1000.
    const size_t chunk = (bytes + parts - 1) / parts / 64 * 64 + 64;
    // Both ends are clamped because the rounding can use up the bytes early. 100 bytes in 4 parts
    // give chunks of 64, so part 1 copies 36 bytes and parts 2 and 3 copy none.
    const size_t begin = std::min(bytes, i * chunk);
    const size_t end = std::min(bytes, begin + chunk);
    std::memcpy(to + begin, from + begin, end - begin);
  }
};

void CopyPart(void* job, size_t i) { static_cast<const CopyJob*>(job)->Part(i); }

// A copy in `parts` pieces through the library's pool.
void CopyThroughPool(CopyBuffers& copies, size_t parts) {
  const auto buffers = copies.Next();
  // The job lives on this stack frame, so the call below must not return before the last part is
  // done with it.
  CopyJob job{buffers.first, buffers.second, copies.bytes(), parts};
  pxkt::RunIndexed(parts, &CopyPart, &job);
  // Tells the compiler that the copied bytes are read, so it cannot drop the copy as a dead store.
  asm volatile("" : : "r"(buffers.first) : "memory");
}

// Takes the place of a kernel in RunInRowBands, so that the time left is the cost of handing out
// the bands.
int32_t NoBand(const PXKT_Image&, PXKT_Image&) { return 0; }

// A job of one part per thread in which every part notes when it started and waits for all the
// others to start (or 5 ms at most): how long the pool takes to bring its threads into a job.
struct Gathering {
  using Clock = std::chrono::steady_clock;
  // Does two jobs: it is the count the waiting parts watch, and it hands out the slots of
  // arrivalMs.
  std::atomic<size_t> arrived{0};
  size_t parts = 0;
  Clock::time_point start, deadline;
  std::vector<double> arrivalMs;
  // The part index is ignored, since the slots follow the order of arrival. Waiting keeps a thread
  // from finishing early and taking a second part, which would count it twice; the deadline ends
  // the wait when too few threads turn up.
  static void Part(void* context, size_t) {
    Gathering& g = *static_cast<Gathering*>(context);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - g.start).count();
    // Each fetch_add returns a different slot, so the parts write the vector without a lock. It
    // must already hold `parts` elements, because nothing grows it here.
    g.arrivalMs[g.arrived.fetch_add(1)] = ms;
    while (g.arrived.load() < g.parts && Clock::now() < g.deadline) __builtin_ia32_pause();
  }
};

// The times until half the threads and until all of them had started a part (ms, the median of
// `samples` jobs), each job after `idleMs` without one.
std::pair<Timing, Timing> GatherEveryThread(size_t threads, int idleMs, int samples) {
  std::vector<double> half, all;
  for (int i = 0; i < samples; ++i) {
    if (idleMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(idleMs));
    Gathering g;
    // The part count, the slots, the start and the deadline must all be in place before
    // RunIndexed, as the parts read them as soon as they run.
    g.parts = threads;
    g.arrivalMs.assign(threads, 5.0);
    g.start = Gathering::Clock::now();
    g.deadline = g.start + std::chrono::milliseconds(5);
    pxkt::RunIndexed(threads, &Gathering::Part, &g);
    // A thread can be held up between reading the clock and counting itself in.
    std::sort(g.arrivalMs.begin(), g.arrivalMs.end());
    // Index threads / 2 is arrival number threads / 2 + 1: with 8 threads it is the fifth, which
    // is the count PoolTable prints in its label.
    half.push_back(g.arrivalMs[threads / 2]);
    all.push_back(g.arrivalMs[threads - 1]);
  }
  std::sort(half.begin(), half.end());
  std::sort(all.begin(), all.end());
  return {{half.front(), half[half.size() / 2]}, {all.front(), all[all.size() / 2]}};
}

// The last column is the case's best time over the reference, so 2.00 means twice as long; it
// shows 0 when there is no positive reference.
void PrintRow(const char* label, const Timing& t, double referenceMs) {
  std::printf("  %-58s %9.4f %9.4f %8.2f\n", label, t.bestMs, t.medianMs,
              referenceMs > 0 ? t.bestMs / referenceMs : 0.0);
}

// Times calls made after the pool has been left idle long enough for its workers to sleep.
template <typename F>
Timing TimeAfterIdle(F&& call) {
  using Clock = std::chrono::steady_clock;
  std::vector<double> samples;
  for (int i = 0; i < 40; ++i) {
    // The sleep comes before the clock is read, so only the call is timed. Unlike TimeTogether
    // there is no untimed call first, because that would wake the pool.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    const auto start = Clock::now();
    call();
    samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(samples.begin(), samples.end());
  return {samples.front(), samples[samples.size() / 2]};
}

int PoolTable() {
  const Path& path = kBandedPaths[0];
  Pairs pairs(path, 1920, 1080, false);
  if (!pairs.ok()) return 1;
  const unsigned threads = pxkt::HardwareThreads();
  const pxkt::BandLayout layout = pxkt::PlanRowBands(1080, false, 0);
  std::printf(
      "\nPool or kernels: %s on 1920 x 1080 from cache (the same buffers again), "
      "%u hardware threads; default %u bands of %u lines; cases timed in turns\n",
      path.name, threads, layout.tasks, layout.linesPerBand);
  std::printf("  %-58s %9s %9s %8s\n", "case", "best ms", "median ms",
              "best / best all-core memcpy");
  CopyBuffers copies(pairs.CopyBytes(), false);
  // One thread's share of the lines alone, on this thread: the kernels' part of a banded call.
  const uint32_t share = 1080 / threads;
  // These are shallow copies that point at the same pixels as the pair, which still owns and frees
  // them. Only the height and size are cut, so the band is the top of the frame.
  PXKT_Image bandSource = pairs.source();
  PXKT_Image bandDestination = pairs.destination();
  bandSource.height = bandDestination.height = share;
  // Dividing first gives the bytes of one line, then the share multiplies it. With 16 threads the
  // share is 1080 / 16 = 67 lines.
  bandSource.size = pairs.source().size / 1080 * share;
  bandDestination.size = pairs.destination().size / 1080 * share;
  // An override of 0 means the default band count. Without the reset the forced count would carry
  // over to the conversions timed next.
  const auto withBands = [&](uint32_t bands, PXKT_Image& s, PXKT_Image& d) {
    pxkt::RowBandTaskOverride() = bands;
    PXKT_Convert(&s, &d);
    pxkt::RowBandTaskOverride() = 0;
  };
  // The results come back in the order of these lambdas, and the references below bind them by
  // index, so a case added or moved here must be added or moved there as well.
  const std::vector<Timing> t = TimeTogether(
      {
          [&] { CopyOneCore(copies); },
          [&] { CopyThroughPool(copies, threads); },
          [&] { CopyThroughPool(copies, layout.tasks); },
          [&] {
            pxkt::RunInRowBands(&NoBand, pairs.source(), pairs.destination(),
                                static_cast<uint32_t>(pairs.source().size / 1080), 3, false);
          },
          [&] { withBands(1, bandSource, bandDestination); },
          [&] { withBands(1, pairs.source(), pairs.destination()); },
          [&] { withBands(threads, pairs.source(), pairs.destination()); },
          [&] { withBands(0, pairs.source(), pairs.destination()); },
      },
      5, 40, 1500.0);
  const Timing &oneCopy = t[0], &poolCopy = t[1], &poolCopyBands = t[2], &empty = t[3],
               &oneBand = t[4], &wholeOneBand = t[5], &bandPerThread = t[6], &banded = t[7];
  // The idle cases are timed one after another, outside TimeTogether, because calls taking turns
  // would keep the pool awake.
  const Timing emptyIdle = TimeAfterIdle([&] {
    pxkt::RunInRowBands(&NoBand, pairs.source(), pairs.destination(),
                        static_cast<uint32_t>(pairs.source().size / 1080), 3, false);
  });
  // The override is back at 0 by now, so this runs with the default bands, on the same single pair
  // as before.
  const Timing bandedIdle = TimeAfterIdle([&] { pairs.Convert(); });
  const Timing copyIdle = TimeAfterIdle([&] { CopyThroughPool(copies, layout.tasks); });
  const std::pair<Timing, Timing> gatherIdle = GatherEveryThread(threads, 3, 40);
  const std::pair<Timing, Timing> gather = GatherEveryThread(threads, 0, 200);
  // The faster of the two pool copies is the yardstick for the ratio column, so one of those two
  // rows shows 1.00.
  const double reference = std::min(poolCopy.bestMs, poolCopyBands.bestMs);
  // One buffer serves all the rows, since PrintRow prints the label before the next snprintf
  // overwrites it.
  char label[96];
  std::snprintf(label, sizeof label, "memcpy %zu bytes, one core", copies.bytes());
  PrintRow(label, oneCopy, reference);
  std::snprintf(label, sizeof label, "memcpy in %u parts through the pool (all cores)", threads);
  PrintRow(label, poolCopy, reference);
  std::snprintf(label, sizeof label, "memcpy in %u parts through the pool (all cores)",
                layout.tasks);
  PrintRow(label, poolCopyBands, reference);
  PrintRow("empty banded job through the pool", empty, reference);
  std::snprintf(label, sizeof label, "kernel on one thread's share (%u lines), this thread", share);
  PrintRow(label, oneBand, reference);
  PrintRow("whole frame, one band", wholeOneBand, reference);
  std::snprintf(label, sizeof label, "whole frame, %u bands (one per thread)", threads);
  PrintRow(label, bandPerThread, reference);
  std::snprintf(label, sizeof label, "whole frame, default bands (%u)", layout.tasks);
  PrintRow(label, banded, reference);
  std::snprintf(label, sizeof label, "until %u of %u threads are in a job, pool busy",
                threads / 2 + 1, threads);
  PrintRow(label, gather.first, reference);
  std::snprintf(label, sizeof label, "until all %u threads are in a job, pool busy", threads);
  PrintRow(label, gather.second, reference);
  std::snprintf(label, sizeof label, "until %u of %u threads are in a job, pool idle 3 ms",
                threads / 2 + 1, threads);
  PrintRow(label, gatherIdle.first, reference);
  std::snprintf(label, sizeof label, "until all %u threads are in a job, pool idle 3 ms", threads);
  PrintRow(label, gatherIdle.second, reference);
  PrintRow("empty banded job, pool idle 3 ms before each call", emptyIdle, reference);
  std::snprintf(label, sizeof label, "memcpy in %u parts, pool idle 3 ms before each call",
                layout.tasks);
  PrintRow(label, copyIdle, reference);
  PrintRow("whole frame, default bands, pool idle 3 ms before each call", bandedIdle, reference);
  return 0;
}

int GrowthTable() {
  struct Size {
    uint32_t width, height;
  };
  const Size sizes[] = {{1920, 1080}, {3840, 2160}, {7680, 4320}};
  std::printf(
      "\nGrowth with size: banded, ns per pixel (best of the samples; median in brackets); "
      "beside it a memcpy of the larger frame in as many parts through the pool (one part on "
      "this thread for one band); the three sizes and their copies timed in turns\n");
  std::printf("  %-24s %-7s %-9s %-6s %19s %6s %19s %7s\n", "path", "bands", "frame", "regime",
              "convert", "/ 1080", "memcpy", "ratio");
  // Every path with the default bands; the first also on one band, the kernel's own growth.
  struct Run {
    const Path* path;
    // 0 leaves the choice to the library's default plan; another value is forced through the
    // override.
    uint32_t bands;
  };
  std::vector<Run> runs;
  // Iterates by reference so that the stored pointer refers to the static table and not to a loop
  // copy.
  for (const Path& path : kBandedPaths) runs.push_back({&path, 0});
  runs.push_back({&kBandedPaths[0], 1});
  int failures = 0;
  for (const Run& run : runs) {
    for (int regime = 0; regime < 2; ++regime) {
      // All three sizes and their copies in turns, so a change in the host's load moves them alike.
      std::vector<std::unique_ptr<Pairs>> pairs;
      std::vector<std::unique_ptr<CopyBuffers>> copies;
      std::vector<std::function<void()>> calls;
      for (const Size& size : sizes) {
        pairs.push_back(std::make_unique<Pairs>(*run.path, size.width, size.height, regime == 0));
        // A trial conversion catches a path that allocates but does not convert. It also moves the
        // rotation on by one pair, which does no harm to the timing.
        if (!pairs.back()->ok() || pairs.back()->Convert() != 0) {
          ++failures;
          pairs.pop_back();
          break;
        }
        copies.push_back(std::make_unique<CopyBuffers>(pairs.back()->CopyBytes(), regime == 0));
      }
      // Rows are matched to sizes by index and compared with the first size, so a regime that
      // lacks one size is skipped whole; the failure still reaches the return value.
      if (pairs.size() != std::size(sizes)) continue;
      for (size_t i = 0; i < pairs.size(); ++i) {
        Pairs* p = pairs[i].get();
        CopyBuffers* c = copies[i].get();
        // The copy is cut into as many parts as the conversion has bands, so both put a like
        // number of jobs through the pool.
        const uint32_t parts =
            run.bands != 0 ? run.bands : pxkt::PlanRowBands(sizes[i].height, false, 0).tasks;
        // The raw pointers are captured by value and stay valid through TimeTogether, because the
        // vectors that own the objects live until the end of this regime.
        calls.push_back([p, bands = run.bands] {
          pxkt::RowBandTaskOverride() = bands;
          p->Convert();
          pxkt::RowBandTaskOverride() = 0;
        });
        calls.push_back([c, parts] { CopyThroughPool(*c, parts); });
      }
      const std::vector<Timing> t = TimeTogether(calls, 3, 40, 3000.0);
      double base = 0;
      for (size_t i = 0; i < pairs.size(); ++i) {
        const Size& size = sizes[i];
        const double pixels = static_cast<double>(size.width) * size.height;
        // Each size pushed its conversion and then its copy, so size 1 has its results at 2 and 3.
        const Timing& convert = t[2 * i];
        const Timing& copy = t[2 * i + 1];
        // Milliseconds times 1e6 are nanoseconds: 1 ms for the 2,073,600 pixels of 1920 x 1080 is
        // about 0.48 ns per pixel.
        const double best = convert.bestMs * 1e6 / pixels;
        const double median = convert.medianMs * 1e6 / pixels;
        const double copyBest = copy.bestMs * 1e6 / pixels;
        const double copyMedian = copy.medianMs * 1e6 / pixels;
        // The smallest size comes first and sets the base, so its growth column reads 1.00, and
        // 1.20 further down means a fifth more time per pixel.
        if (i == 0) base = best;
        char bands[16], frame[16], convertText[32], copyText[32];
        std::snprintf(bands, sizeof bands, "%s", run.bands == 0 ? "default" : "1");
        std::snprintf(frame, sizeof frame, "%ux%u", size.width, size.height);
        std::snprintf(convertText, sizeof convertText, "%.4f (%.4f)", best, median);
        std::snprintf(copyText, sizeof copyText, "%.4f (%.4f)", copyBest, copyMedian);
        std::printf("  %-24s %-7s %-9s %-6s %19s %6.2f %19s %7.2f\n", run.path->name, bands, frame,
                    regime == 0 ? "RAM" : "cache", convertText, base > 0 ? best / base : 0.0,
                    copyText, best / copyBest);
      }
    }
  }
  return failures == 0 ? 0 : 1;
}

int ScalingTable() {
  const Path& path = kBandedPaths[0];
  const unsigned all = pxkt::HardwareThreads();
  std::vector<unsigned> counts;
  // Only counts below the hardware's are taken and the full count is added after the loop, so none
  // appears twice: 6 threads give 1, 2, 4, 6 and 8 give 1, 2, 4, 8.
  for (unsigned n : {1u, 2u, 4u, 8u}) {
    if (n < all) counts.push_back(n);
  }
  counts.push_back(all);
  std::printf(
      "\nThread scaling: %s on 1920 x 1080, bands = threads; beside it a memcpy of the "
      "larger buffer in as many parts through the pool, timed in turns with it (best ms, "
      "median in brackets)\n",
      path.name);
  std::printf("  %-8s %-10s %19s %19s %7s %8s\n", "threads", "regime", "convert", "memcpy", "ratio",
              "GB/s");
  for (int regime = 0; regime < 2; ++regime) {
    Pairs pairs(path, 1920, 1080, regime == 0);
    if (!pairs.ok()) return 1;
    CopyBuffers copies(pairs.CopyBytes(), regime == 0);
    // Bytes read plus bytes written by one conversion, for the GB/s column. Bytes per ms divided
    // by 1e6 are GB/s: 12,000,000 bytes in 2 ms make 6.
    const double moved = static_cast<double>(pairs.source().size + pairs.destination().size);
    for (unsigned n : counts) {
      const std::vector<Timing> t = TimeTogether({[&] {
                                                    // The count is set as a number of bands; the pool
                                                    // itself is not resized.
                                                    pxkt::RowBandTaskOverride() = n;
                                                    pairs.Convert();
                                                    pxkt::RowBandTaskOverride() = 0;
                                                  },
                                                  [&] { CopyThroughPool(copies, n); }},
                                                 10, 100, 1000.0);
      const Timing &convert = t[0], &copy = t[1];
      char c[32], m[32];
      std::snprintf(c, sizeof c, "%.4f (%.4f)", convert.bestMs, convert.medianMs);
      std::snprintf(m, sizeof m, "%.4f (%.4f)", copy.bestMs, copy.medianMs);
      std::printf("  %-8u %-10s %19s %19s %7.2f %8.1f\n", n, regime == 0 ? "RAM" : "cache", c, m,
                  convert.bestMs / copy.bestMs, moved / convert.bestMs / 1e6);
    }
  }
  return 0;
}

}  // namespace

int RunThreadTables(const char* which) {
  const std::string w = which ? which : "";
  // Failures are added up so that one failing table does not keep the later ones from running.
  int failures = 0;
  if (w.empty() || w == "pool") failures += PoolTable();
  if (w.empty() || w == "growth") failures += GrowthTable();
  if (w.empty() || w == "scaling") failures += ScalingTable();
  return failures == 0 ? 0 : 1;
}

}  // namespace pxkt_bench
