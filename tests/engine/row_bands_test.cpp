/*
 * Checks how a frame's lines are cut into bands and run on a pool of threads. The planner turns a
 * height, an even-lines flag and a thread count into a task count and lines per band; the runner
 * gives each band its own view of source and destination, and the last band takes what is left
 * over. The execution tests use a band function that writes a value derived from each line and
 * records where its band started, so both bytes and offsets can be checked. Further tests cover
 * items shared out over lines and several callers at once.
 */
#include "engine/row_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/worker_pool.h"

namespace {

using pxkt::PlanRowBands;
using pxkt::RunInRowBands;

struct PlanCase {
  uint32_t height;
  bool even;
  uint32_t threads;
  uint32_t tasks;
  uint32_t lines;
};

TEST(RowBandPlan, DividesLinesAsTheWorkedExamples) {
  // Lines per band are the height divided by the threads, rounded down, then up to an even number
  // where asked: 1080 / 16 gives 67 and becomes 68. For 12 lines on 8 threads, 1 becomes 2 and the
  // eighth band would start at 14, so seven remain, the last starting at 12. With 1 line on 4
  // threads the quotient is 0 and the last band gets the line.
  const PlanCase cases[] = {
      {1080, false, 8, 8, 135},
      {1080, true, 12, 12, 90},
      {1080, true, 16, 16, 68},
      {1, false, 4, 4, 0},
      {1080, false, 1, 1, 1080},
      // Even bands on a small frame: 8 threads, 12 lines would start the last band past the
      // end, so the task count drops until every band starts inside the frame.
      {12, true, 8, 7, 2},
      {7, true, 8, 8, 0},
      {2, true, 8, 1, 2},
  };
  for (const PlanCase& c : cases) {
    const pxkt::BandLayout layout = PlanRowBands(c.height, c.even, c.threads);
    EXPECT_EQ(layout.tasks, c.tasks) << c.height << " " << c.threads;
    EXPECT_EQ(layout.linesPerBand, c.lines) << c.height << " " << c.threads;
  }
}

TEST(RowBandPlan, EveryLineIsCoveredExactlyOnce) {
  for (uint32_t height = 0; height < 70; ++height) {
    for (uint32_t threads = 1; threads <= 17; ++threads) {
      for (bool even : {false, true}) {
        const pxkt::BandLayout layout = PlanRowBands(height, even, threads);
        // One check is enough for coverage, because bands follow each other without gaps and the
        // last one runs to the end of the frame. A start equal to the height is allowed and means
        // an empty last band.
        const uint64_t startOfLast = static_cast<uint64_t>(layout.tasks - 1) * layout.linesPerBand;
        ASSERT_LE(startOfLast, height) << height << " " << threads << " " << even;
        if (even && layout.tasks > 1) {
          ASSERT_EQ(layout.linesPerBand % 2, 0u);
        }
      }
    }
  }
}

TEST(RowBandPlan, TheDefaultPlanLeavesNoBandEmpty) {
  // Two bands per hardware thread, but never more bands than lines (or line pairs).
  const uint32_t threads = pxkt::HardwareThreads();
  for (uint32_t height = 1; height <= 2200; ++height) {
    for (bool even : {false, true}) {
      // A thread count of 0 asks for the default plan. Its last band must start strictly below the
      // height, a tighter rule than for the explicit counts above.
      const pxkt::BandLayout layout = PlanRowBands(height, even, 0);
      ASSERT_GE(layout.tasks, 1u);
      EXPECT_LE(layout.tasks, 2 * threads) << height;
      if (layout.tasks == 1) continue;
      ASSERT_GE(layout.linesPerBand, even ? 2u : 1u) << height << " " << even;
      ASSERT_LT(uint64_t{layout.tasks - 1} * layout.linesPerBand, height) << height << " " << even;
    }
  }
  EXPECT_EQ(PlanRowBands(1080, false, 0).tasks, std::min(2 * threads, 1080u));
}

// The two sizes follow different rules: destinationSize reaches from the band's start to the end
// of the frame, while sourceSize covers the band's own lines only.
struct BandRecord {
  uint32_t firstLine;
  uint32_t lines;
  uint64_t destinationOffset;
  uint64_t destinationSize;
  uint64_t sourceSize;
};

// A band function of the test's own: it writes its line numbers into the destination and
// records where its band started.
class LineWriter {
 public:
  LineWriter(const uint8_t* sourceBase, uint8_t* destinationBase, uint32_t lineBytes,
             uint32_t width, uint32_t pixelBytes)
      : sourceBase_(sourceBase),
        destinationBase_(destinationBase),
        lineBytes_(lineBytes),
        width_(width),
        pixelBytes_(pixelBytes) {}

  int32_t operator()(const PXKT_Image& source, PXKT_Image& destination) {
    const uint32_t first = static_cast<uint32_t>((source.data - sourceBase_) / lineBytes_);
    {
      // Bands on several threads append to the same vector. The rows written below need no lock,
      // since each band has its own.
      std::lock_guard<std::mutex> lock(mutex_);
      records_.push_back({first, source.height,
                          static_cast<uint64_t>(destination.data - destinationBase_),
                          destination.size, source.size});
    }
    for (uint32_t y = 0; y < source.height; ++y) {
      for (uint32_t x = 0; x < width_ * pixelBytes_; ++x) {
        destination.data[static_cast<uint64_t>(y) * width_ * pixelBytes_ + x] =
            static_cast<uint8_t>(source.data[static_cast<uint64_t>(y) * lineBytes_] + 1);
      }
    }
    // The result is decided after the rows are written, so a failing band still leaves its lines
    // filled in. The initial failLine_ of -1 matches no band.
    return (failLine_ >= 0 && static_cast<uint32_t>(failLine_) >= first &&
            static_cast<uint32_t>(failLine_) < first + source.height)
               ? -7
               : 0;
  }

  void FailOnBandHolding(int32_t line) { failLine_ = line; }
  std::vector<BandRecord> Records() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<BandRecord> r = records_;
    std::sort(r.begin(), r.end(),
              [](const BandRecord& a, const BandRecord& b) { return a.firstLine < b.firstLine; });
    return r;
  }

 private:
  const uint8_t* sourceBase_;
  uint8_t* destinationBase_;
  uint32_t lineBytes_, width_, pixelBytes_;
  int32_t failLine_ = -1;
  std::mutex mutex_;
  std::vector<BandRecord> records_;
};

struct Frames {
  std::vector<uint8_t> source, destination;
  PXKT_Image s{}, d{};
  // Line y carries y modulo 256 in its first byte. Both images point into this object's own
  // vectors, so a copied Frames would still refer to the original's storage.
  Frames(uint32_t width, uint32_t height, uint32_t lineBytes, uint32_t pixelBytes) {
    source.resize(static_cast<size_t>(lineBytes) * height);
    for (uint32_t y = 0; y < height; ++y) source[static_cast<size_t>(y) * lineBytes] = uint8_t(y);
    destination.assign(static_cast<size_t>(width) * height * pixelBytes, 0);
    s.width = d.width = width;
    s.height = d.height = height;
    s.data = source.data();
    s.size = source.size();
    d.data = destination.data();
    d.size = destination.size();
  }
};

TEST(RowBandExecution, BandsStartWhereTheirLinesStart) {
  const uint32_t width = 4, height = 1080, lineBytes = 8, pixelBytes = 6;
  Frames f(width, height, lineBytes, pixelBytes);
  LineWriter writer(f.source.data(), f.destination.data(), lineBytes, width, pixelBytes);
  // The writer holds a mutex and cannot be copied, so the runner gets a lambda that refers to it,
  // and the records all land in one object.
  auto band = [&writer](const PXKT_Image& s, PXKT_Image& d) { return writer(s, d); };
  ASSERT_EQ(RunInRowBands(band, f.s, f.d, lineBytes, pixelBytes, false, 8), 0);
  const std::vector<BandRecord> records = writer.Records();
  ASSERT_EQ(records.size(), 8u);
  for (uint32_t i = 0; i < 8; ++i) {
    EXPECT_EQ(records[i].firstLine, i * 135);
    EXPECT_EQ(records[i].lines, 135u);
    EXPECT_EQ(records[i].destinationOffset, uint64_t{i} * 135 * width * pixelBytes);
    EXPECT_EQ(records[i].destinationSize, f.destination.size() - records[i].destinationOffset);
    EXPECT_EQ(records[i].sourceSize, uint64_t{135} * lineBytes);
  }
  for (uint32_t y = 0; y < height; ++y) {
    EXPECT_EQ(f.destination[static_cast<size_t>(y) * width * pixelBytes], uint8_t(y + 1));
  }
}

TEST(RowBandExecution, EvenBandsLeaveTheRemainderToTheLastBand) {
  const uint32_t width = 2, height = 1080, lineBytes = 4, pixelBytes = 3;
  Frames f(width, height, lineBytes, pixelBytes);
  LineWriter writer(f.source.data(), f.destination.data(), lineBytes, width, pixelBytes);
  auto band = [&writer](const PXKT_Image& s, PXKT_Image& d) { return writer(s, d); };
  ASSERT_EQ(RunInRowBands(band, f.s, f.d, lineBytes, pixelBytes, true, 16), 0);
  const std::vector<BandRecord> records = writer.Records();
  ASSERT_EQ(records.size(), 16u);
  // With 68 lines a band, band 14 starts at 14 x 68 = 952 and band 15 at 1020, which leaves it 60
  // lines.
  EXPECT_EQ(records[14].firstLine, 952u);
  EXPECT_EQ(records[15].firstLine, 1020u);
  EXPECT_EQ(records[15].lines, 60u);
}

TEST(RowBandExecution, OneLineOnFourThreadsGoesToTheLastBand) {
  Frames f(3, 1, 12, 6);
  LineWriter writer(f.source.data(), f.destination.data(), 12, 3, 6);
  auto band = [&writer](const PXKT_Image& s, PXKT_Image& d) { return writer(s, d); };
  ASSERT_EQ(RunInRowBands(band, f.s, f.d, 12, 6, false, 4), 0);
  const std::vector<BandRecord> records = writer.Records();
  // Three of the four planned bands are empty and never reach the band function.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].firstLine, 0u);
  EXPECT_EQ(records[0].lines, 1u);
  EXPECT_EQ(f.destination[0], 1);
}

TEST(RowBandExecution, AFailingBandGivesFailedAndTheOthersStillRun) {
  const uint32_t width = 2, height = 64, lineBytes = 4, pixelBytes = 3;
  Frames f(width, height, lineBytes, pixelBytes);
  LineWriter writer(f.source.data(), f.destination.data(), lineBytes, width, pixelBytes);
  writer.FailOnBandHolding(20);
  auto band = [&writer](const PXKT_Image& s, PXKT_Image& d) { return writer(s, d); };
  // The band's own -7 is not passed on.
  EXPECT_EQ(RunInRowBands(band, f.s, f.d, lineBytes, pixelBytes, false, 4), -5);
  for (uint32_t y = 0; y < height; ++y) {
    EXPECT_EQ(f.destination[static_cast<size_t>(y) * width * pixelBytes], uint8_t(y + 1));
  }
}

TEST(RowBandExecution, SingleTaskEqualsADirectCall) {
  const uint32_t width = 5, height = 33, lineBytes = 7, pixelBytes = 3;
  Frames banded(width, height, lineBytes, pixelBytes);
  Frames direct(width, height, lineBytes, pixelBytes);
  LineWriter a(banded.source.data(), banded.destination.data(), lineBytes, width, pixelBytes);
  LineWriter b(direct.source.data(), direct.destination.data(), lineBytes, width, pixelBytes);
  auto band = [&a](const PXKT_Image& s, PXKT_Image& d) { return a(s, d); };
  ASSERT_EQ(RunInRowBands(band, banded.s, banded.d, lineBytes, pixelBytes, false, 1), 0);
  ASSERT_EQ(b(direct.s, direct.d), 0);
  EXPECT_EQ(banded.destination, direct.destination);
}

// Items shared out over lines: each item goes to exactly one band, every band's share is one
// stretch, and the shares follow the lines (counts below, at and above the line count; more
// bands than lines).
TEST(RowBandShares, EveryItemGoesToExactlyOneBand) {
  struct ShareCase {
    uint64_t total, height;
    uint32_t tasks;
  };
  const ShareCase cases[] = {{0, 5, 3}, {1, 1, 4},     {3, 7, 4},
                             {7, 7, 3}, {1001, 23, 7}, {2 * 1080 * 960, 1080, 0},
                             {5, 2, 9}};
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.total) + " items on " + std::to_string(c.height) +
                 " lines, tasks " + std::to_string(c.tasks));
    // The vector is sized once because atomics cannot be moved, as growing it would require.
    // Atomic counts stay right even if two bands were given the same item.
    std::vector<std::atomic<uint32_t>> seen(c.total);
    std::mutex mutex;
    std::vector<std::pair<uint64_t, uint64_t>> shares;
    // The override keeps its value after the run, so the old one is saved and put back for the
    // tests that follow.
    const uint32_t before = pxkt::RowBandTaskOverride();
    pxkt::RowBandTaskOverride() = c.tasks;
    pxkt::RunInShareBands(c.total, c.height, [&](uint64_t first, uint64_t count) {
      for (uint64_t i = first; i < first + count; ++i) seen[i].fetch_add(1);
      const std::lock_guard<std::mutex> lock(mutex);
      shares.emplace_back(first, count);
    });
    pxkt::RowBandTaskOverride() = before;
    for (uint64_t i = 0; i < c.total; ++i) ASSERT_EQ(seen[i].load(), 1u) << "item " << i;
    for (const auto& share : shares) EXPECT_GT(share.second, 0u) << "an empty share was run";
    // A frame of at least as many lines as bands really is cut.
    if (c.tasks > 1 && c.height >= c.tasks && c.total >= c.height) {
      // In the table, {7, 7, 3} and {1001, 23, 7} are the cases that get here.
      EXPECT_GT(shares.size(), 1u);
    }
  }
}

TEST(RowBandConcurrency, ManyCallersShareThePool) {
  // Each caller has its own frames and writer in every round. Errors from the six threads go into
  // one atomic, which is read only after all of them are joined.
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([&failures] {
      for (int round = 0; round < 20; ++round) {
        Frames f(4, 50, 4, 3);
        LineWriter writer(f.source.data(), f.destination.data(), 4, 4, 3);
        auto band = [&writer](const PXKT_Image& s, PXKT_Image& d) { return writer(s, d); };
        if (RunInRowBands(band, f.s, f.d, 4, 3, false, 0) != 0) ++failures;
        for (uint32_t y = 0; y < 50; ++y) {
          if (f.destination[static_cast<size_t>(y) * 12] != uint8_t(y + 1)) ++failures;
        }
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
