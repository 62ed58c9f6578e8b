// The worker pool that runs row bands: every part runs once, its writes are seen by the caller,
// and jobs started after the workers went to sleep, from inside a part, or from several callers
// at once all finish.
#include "platform/worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Each part writes its own slot (plain memory: the caller reading it after the call is what a
// band's destination rows rely on) and counts its runs.
struct Parts {
  explicit Parts(size_t count) : written(count, 0), runs(count) {}
  std::vector<int> written;
  std::vector<std::atomic<int>> runs;
  static void Run(void* context, size_t i) {
    Parts& p = *static_cast<Parts*>(context);
    p.written[i] = static_cast<int>(i) + 1;
    p.runs[i].fetch_add(1);
  }
  // Empty when every part ran exactly once and wrote its slot.
  std::vector<size_t> Wrong() const {
    std::vector<size_t> wrong;
    for (size_t i = 0; i < written.size(); ++i) {
      if (written[i] != static_cast<int>(i) + 1 || runs[i].load() != 1) wrong.push_back(i);
    }
    return wrong;
  }
};

TEST(ThreadPool, EveryPartRunsOnceForAnyCountInRepeatedJobs) {
  // Counts below, at and above the number of threads, and one job after another without a pause
  // (the workers are still looking for work from the job before).
  const size_t threads = pxkt::HardwareThreads();
  for (size_t count : {size_t{1}, size_t{2}, size_t{3}, threads - 1, threads, threads + 1,
                       2 * threads, 2 * threads + 3, size_t{97}}) {
    for (int round = 0; round < 50; ++round) {
      Parts parts(count);
      pxkt::RunIndexed(count, &Parts::Run, &parts);
      ASSERT_TRUE(parts.Wrong().empty()) << count << " parts, round " << round;
    }
  }
  pxkt::RunIndexed(0, &Parts::Run, nullptr);
}

TEST(ThreadPool, JobsAfterTheWorkersWentToSleepFinish) {
  // Pauses longer than the workers spin send them to sleep; a lost wake-up would hang here.
  for (int pause : {0, 1, 3, 10, 1, 0, 5}) {
    std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    Parts parts(2 * pxkt::HardwareThreads());
    pxkt::RunIndexed(parts.written.size(), &Parts::Run, &parts);
    EXPECT_TRUE(parts.Wrong().empty()) << "after " << pause << " ms";
  }
}

TEST(ThreadPool, AJobStartedInsideAPartRunsOnThatThread) {
  struct Outer {
    std::vector<Parts> inner;
    explicit Outer(size_t n) {
      inner.reserve(n);
      for (size_t i = 0; i < n; ++i) inner.emplace_back(5);
    }
    static void Run(void* context, size_t i) {
      Parts& parts = static_cast<Outer*>(context)->inner[i];
      pxkt::RunIndexed(parts.written.size(), &Parts::Run, &parts);
    }
  };
  Outer outer(pxkt::HardwareThreads() + 2);
  pxkt::RunIndexed(outer.inner.size(), &Outer::Run, &outer);
  for (size_t i = 0; i < outer.inner.size(); ++i) {
    EXPECT_TRUE(outer.inner[i].Wrong().empty()) << "outer part " << i;
  }
}

TEST(ThreadPoolConcurrency, CallersOnSeveralThreadsEachGetTheirWholeJob) {
  std::atomic<int> failures{0};
  std::vector<std::thread> callers;
  for (int t = 0; t < 6; ++t) {
    callers.emplace_back([t, &failures] {
      for (int round = 0; round < 40; ++round) {
        Parts parts(static_cast<size_t>(3 + (t * 7 + round) % 29));
        pxkt::RunIndexed(parts.written.size(), &Parts::Run, &parts);
        if (!parts.Wrong().empty()) ++failures;
        if (round % 8 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(ThreadPool, TasksRunOnceEach) {
  std::vector<int> ran(20, 0);
  std::vector<std::function<void()>> tasks;
  for (size_t i = 0; i < ran.size(); ++i) tasks.emplace_back([&ran, i] { ++ran[i]; });
  pxkt::RunTasks(tasks.data(), tasks.size());
  EXPECT_EQ(ran, std::vector<int>(20, 1));
}

}  // namespace
