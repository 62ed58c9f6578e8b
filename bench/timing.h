// Shared timing for the bench's own tables: every sample is one call, and a table shows the best
// and the median of the samples (other work on the machine only ever adds time).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "pxkt.h"

namespace pxkt_bench {

struct Timing {
  double bestMs = 0;
  double medianMs = 0;
};

// Times several cases in turns of `burst` calls each (after one untimed call that brings a
// case's buffers back into cache), round after round, so that every case sees the same load of
// the machine; at least `minSamples` calls each and `minTotalMs` in all.
inline std::vector<Timing> TimeTogether(const std::vector<std::function<void()>>& calls,
                                        int burst = 5, int minSamples = 40,
                                        double minTotalMs = 400.0) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::vector<double>> samples(calls.size());
  double total = 0;
  while (total < minTotalMs || static_cast<int>(samples[0].size()) < minSamples) {
    for (size_t c = 0; c < calls.size(); ++c) {
      calls[c]();
      for (int i = 0; i < burst; ++i) {
        const auto start = Clock::now();
        calls[c]();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        samples[c].push_back(ms);
        total += ms;
      }
    }
    if (samples[0].size() >= 20000) break;
  }
  std::vector<Timing> timings;
  for (std::vector<double>& s : samples) {
    std::sort(s.begin(), s.end());
    timings.push_back({s.front(), s[s.size() / 2]});
  }
  return timings;
}

// Bytes of the last-level cache, or 32 MiB when the system does not say.
size_t LastLevelCacheBytes();

// How many copies of a working set of `bytes` rotate through eight times the last-level cache
// (at least two); one when the case runs from cache.
size_t RotationCount(size_t bytes, bool fromRam);

// Source and destination buffers of `bytes` each for copies, rotating like the cases beside them.
class CopyBuffers {
 public:
  CopyBuffers(size_t bytes, bool fromRam);
  size_t bytes() const { return bytes_; }
  // The next pair in the rotation: destination, source.
  std::pair<uint8_t*, const uint8_t*> Next() {
    const size_t i = next_;
    next_ = (next_ + 1) % from_.size();
    return {to_[i].data(), from_[i].data()};
  }

 private:
  size_t bytes_;
  std::vector<std::vector<uint8_t>> from_, to_;
  size_t next_ = 0;
};

// A one-core memcpy of the next pair.
void CopyOneCore(CopyBuffers& copies);

// A frame the library allocated, filled with random bytes, released with the library's call.
class OwnedFrame {
 public:
  OwnedFrame(const PXKT_ImageParameters& params, uint32_t seed);
  ~OwnedFrame();
  OwnedFrame(const OwnedFrame&) = delete;
  OwnedFrame& operator=(const OwnedFrame&) = delete;
  bool ok() const { return ok_; }
  PXKT_Image& image() { return image_; }

 private:
  PXKT_Image image_{};
  bool ok_ = false;
};

PXKT_ImageParameters FrameParams(uint32_t width, uint32_t height, uint32_t bits,
                                 uint32_t colorFormat, uint32_t sampling, uint32_t packing,
                                 uint32_t order, uint32_t alignment);

}  // namespace pxkt_bench
