#include "platform/worker_pool.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pxkt {

namespace {

// How long a worker keeps looking for the next job before it sleeps, and how long a caller spins
// for its job's last part before it sleeps: back-to-back calls (a frame sequence) then never
// pay for a wake-up, and an idle pool costs nothing.
constexpr std::chrono::microseconds kSpinTime(100);

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

// Spins until done() holds or the spin time is over; true when done() held.
template <typename Done>
bool SpinUntil(Done&& done) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = Clock::now() + kSpinTime;
  for (;;) {
    for (int i = 0; i < 64; ++i) {
      if (done()) return true;
      CpuRelax();
    }
    if (Clock::now() >= end) return done();
  }
}

// Set on the pool's own threads, and on a caller while its job runs: a job started from inside a
// job runs on its own thread rather than waiting for a pool that is waiting for it.
thread_local bool tInsideJob = false;

using Body = void (*)(void*, size_t);

// One part's claim, on a line of its own so that claims do not contend.
struct alignas(64) Claim {
  std::atomic<bool> taken{false};
};

// One job at a time: callers take turns. Every thread first claims the part with its own
// number, so that repeated jobs over the same data (frames in cache) keep each part on the core
// that held it last time, then takes any part left; parts are claimed without a lock.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this, i] { Work(i + 1); });
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(sleepMutex_);
      stopping_.store(true);
      epoch_.fetch_add(2);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  bool HasWorkers() const { return !workers_.empty(); }

  void Run(size_t count, Body body, void* context) {
    std::lock_guard<std::mutex> turn(turn_);
    tInsideJob = true;
    if (count > claimCapacity_) {
      claims_.reset(new Claim[count]);
      claimCapacity_ = count;
    }
    for (size_t i = 0; i < count; ++i) claims_[i].taken.store(false, std::memory_order_relaxed);
    body_ = body;
    context_ = context;
    count_ = count;
    done_.store(0, std::memory_order_relaxed);
    // An odd epoch opens the job; the fields above are published with it.
    epoch_.fetch_add(1);
    if (sleepers_.load() != 0) {
      { std::lock_guard<std::mutex> lock(sleepMutex_); }
      // Sleepers beyond the parts left for them would only wake to find nothing.
      if (count - 1 >= workers_.size()) {
        wake_.notify_all();
      } else {
        for (size_t i = 1; i < count; ++i) wake_.notify_one();
      }
    }
    TakeParts(0);
    if (!SpinUntil([this] { return done_.load(std::memory_order_acquire) == count_; })) {
      std::unique_lock<std::mutex> lock(doneMutex_);
      callerSleeping_.store(true);
      doneCv_.wait(lock, [this] { return done_.load() == count_; });
      callerSleeping_.store(false);
    }
    // Close the job, then wait for threads still inside it to leave before its slot is reused.
    epoch_.fetch_add(1);
    while (inside_.load() != 0) std::this_thread::yield();
    tInsideJob = false;
  }

 private:
  void TakeParts(size_t first) {
    const size_t count = count_;
    const size_t start = first % count;
    for (size_t k = 0; k < count; ++k) {
      const size_t i = start + k < count ? start + k : start + k - count;
      Claim& claim = claims_[i];
      if (claim.taken.load(std::memory_order_relaxed) ||
          claim.taken.exchange(true, std::memory_order_acquire)) {
        continue;
      }
      body_(context_, i);
      if (done_.fetch_add(1) + 1 == count && callerSleeping_.load()) {
        { std::lock_guard<std::mutex> lock(doneMutex_); }
        doneCv_.notify_one();
      }
    }
  }

  // Waits for a job other than `seen` to open (an odd epoch), or for the pool to stop: spins a
  // while, then sleeps.
  uint64_t NextJob(uint64_t seen) {
    uint64_t now = seen;
    const auto ready = [&] {
      now = epoch_.load(std::memory_order_acquire);
      return (now != seen && (now & 1u) != 0) || stopping_.load(std::memory_order_relaxed);
    };
    if (SpinUntil(ready)) return now;
    std::unique_lock<std::mutex> lock(sleepMutex_);
    sleepers_.fetch_add(1);
    wake_.wait(lock, [&] {
      now = epoch_.load();
      return (now != seen && (now & 1u) != 0) || stopping_.load();
    });
    sleepers_.fetch_sub(1);
    return now;
  }

  void Work(unsigned self) {
    tInsideJob = true;
    uint64_t seen = epoch_.load();
    for (;;) {
      seen = NextJob(seen);
      if (stopping_.load()) return;
      // Entering announces this thread before it reads the job; if the job closed meanwhile,
      // it leaves without touching it.
      inside_.fetch_add(1);
      if (epoch_.load() == seen) TakeParts(self);
      inside_.fetch_sub(1);
    }
  }

  std::mutex turn_;
  std::unique_ptr<Claim[]> claims_;
  size_t claimCapacity_ = 0;
  Body body_ = nullptr;
  void* context_ = nullptr;
  size_t count_ = 0;
  alignas(64) std::atomic<uint64_t> epoch_{0};
  alignas(64) std::atomic<size_t> done_{0};
  alignas(64) std::atomic<unsigned> inside_{0};
  alignas(64) std::atomic<unsigned> sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::mutex sleepMutex_;
  std::condition_variable wake_;
  std::atomic<bool> callerSleeping_{false};
  std::mutex doneMutex_;
  std::condition_variable doneCv_;
  std::vector<std::thread> workers_;
};

WorkerPool& Pool() {
  // One thread per hardware thread minus the caller's own.
  static WorkerPool pool(HardwareThreads() - 1);
  return pool;
}

void RunFunction(void* tasks, size_t i) { static_cast<std::function<void()>*>(tasks)[i](); }

}  // namespace

unsigned HardwareThreads() {
  // Asked once: the library's count does not follow later changes of the process's CPUs.
  static const unsigned n = [] {
    const unsigned reported = std::thread::hardware_concurrency();
    return reported < 1 ? 1u : reported;
  }();
  return n;
}

void RunIndexed(size_t count, void (*body)(void*, size_t), void* context) {
  if (count == 0) return;
  if (count == 1 || tInsideJob) {
    for (size_t i = 0; i < count; ++i) body(context, i);
    return;
  }
  WorkerPool& pool = Pool();
  if (!pool.HasWorkers()) {
    for (size_t i = 0; i < count; ++i) body(context, i);
    return;
  }
  pool.Run(count, body, context);
}

void RunTasks(std::function<void()>* tasks, size_t count) {
  RunIndexed(count, &RunFunction, tasks);
}

}  // namespace pxkt
