// The fast paths build their lanes and tables on first use; callers on many threads at once must
// all get the plain results.
#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "convert/x86/fast_path_compare.h"
#include "engine/converter_registry.h"

namespace pxkt_test {
namespace {

// Converts the same random frames twice, first with one thread per job all started together, then
// one at a time with the fast paths switched off, and expects equal result codes and bytes. The
// frames and output buffers are all made before the first thread starts, and nothing in the test
// converts earlier. Threads share the registry, jobs and sources for reading, while each writes
// just its own output buffer and its own slot of the result codes.
struct Job {
  pxkt::FormatKeyPair key;
  uint32_t colorimetry;
  uint8_t fullRange;
};

// Converts a random frame with the fast paths on, from each thread at once; the plain results
// are taken afterwards, on one thread.
TEST(FastPathsConcurrent, FirstCallsFromManyThreadsGiveThePlainResults) {
  using namespace ColorFormat;
  namespace S = Sampling;
  namespace K = Packing;
  namespace O = PixelOrder;
  namespace A = Alignment;
  const pxkt::FormatKey rgb8 = KeyOf(8, {RGB, S::Sampling444, K::Packed, O::RGB, A::LSB});
  const pxkt::FormatKey rgb10 = KeyOf(10, {RGB, S::Sampling444, K::Packed, O::RGB, A::LSB});
  const pxkt::FormatKey uyvy = KeyOf(8, {YCbCr, S::Sampling422, K::Packed, O::CbY0CrY1, A::LSB});
  const pxkt::FormatKey i420 = KeyOf(8, {YCbCr, S::Sampling420, K::Planar, O::YCbCr, A::LSB});
  std::vector<Job> jobs;
  for (uint32_t colorimetry : {1u, 2u, 3u}) {
    for (uint8_t fullRange : {uint8_t{0}, uint8_t{1}}) {
      jobs.push_back({{uyvy, rgb8}, colorimetry, fullRange});
      jobs.push_back({{rgb8, i420}, colorimetry, fullRange});
    }
  }
  // Makes 13 jobs: 3 colorimetries x 2 ranges x 2 conversions, plus this RGB depth change.
  jobs.push_back({{rgb8, rgb10}, 1, 1});
  const pxkt::ConverterRegistry registry = pxkt::ConverterRegistry::Build();
  const Geometry g{256, 16};
  std::vector<GuardedBuffer> sources, fast;
  for (size_t i = 0; i < jobs.size(); ++i) {
    const PXKT_ImageParameters sp =
        Params(g.width, g.height, jobs[i].key.source, jobs[i].colorimetry, jobs[i].fullRange);
    sources.emplace_back(FrameBytes(sp), 0);
    FillRandom(sources.back().data(), sources.back().size(), static_cast<uint32_t>(i));
    const PXKT_ImageParameters dp =
        Params(g.width, g.height, jobs[i].key.destination, jobs[i].colorimetry, jobs[i].fullRange);
    // Both vectors must be complete before threads start, since growing one later could move
    // buffers that running threads refer to.
    fast.emplace_back(FrameBytes(dp), 0);
  }
  const auto run = [&](size_t i, GuardedBuffer& out) {
    const Job& job = jobs[i];
    const PXKT_ImageParameters sp =
        Params(g.width, g.height, job.key.source, job.colorimetry, job.fullRange);
    const PXKT_ImageParameters dp =
        Params(g.width, g.height, job.key.destination, job.colorimetry, job.fullRange);
    PXKT_Image destination = ImageOver(dp, out);
    return (*registry.FindConversion(job.key.source, job.key.destination))(
        ImageOver(sp, sources[i]), destination);
  };
  std::vector<int32_t> codes(jobs.size(), -100);
  std::vector<std::thread> threads;
  for (size_t i = 0; i < jobs.size(); ++i) {
    // The index is captured by value because the loop goes on changing it while threads run.
    threads.emplace_back([&, i] { codes[i] = run(i, fast[i]); });
  }
  // The switch below is shared by all threads, so flipping it before every join could send a late
  // conversion down the plain path.
  for (std::thread& t : threads) t.join();
  FastPathsOn restore;
  pxkt::SetFastPathsEnabled(false);
  for (size_t i = 0; i < jobs.size(); ++i) {
    GuardedBuffer plain(fast[i].size(), 0);
    EXPECT_EQ(run(i, plain), codes[i]) << "job " << i;
    EXPECT_TRUE(plain.Bytes() == fast[i].Bytes()) << "job " << i;
  }
}

}  // namespace
}  // namespace pxkt_test
