#include "platform/worker_pool.h"

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace pxkt {

namespace {

// How long a worker keeps looking for the next job before it sleeps, and how long a caller spins
// for its job's last part before it sleeps: back-to-back calls (a frame sequence) then never
// pay for a wake-up, and an idle pool costs nothing.
constexpr std::chrono::microseconds kSpinTime(200);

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

// Sleeping on a 32-bit word until it changes. Linux parks the thread on the word itself, so a
// wake-up takes no lock that the woken threads would then queue for.
static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
                  std::atomic<uint32_t>::is_always_lock_free,
              "a sleeping word is a plain 32-bit word");

#if defined(__linux__)
void SleepWhileEqual(std::atomic<uint32_t>& word, uint32_t value) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr,
          nullptr, 0);
}

void WakeSleepers(std::atomic<uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
}
#else
std::mutex gSleepMutex;
std::condition_variable gSleepCondition;

void SleepWhileEqual(std::atomic<uint32_t>& word, uint32_t value) {
  std::unique_lock<std::mutex> lock(gSleepMutex);
  while (word.load() == value) gSleepCondition.wait(lock);
}

void WakeSleepers(std::atomic<uint32_t>&, int) {
  { std::lock_guard<std::mutex> lock(gSleepMutex); }
  gSleepCondition.notify_all();
}
#endif

// Set on the pool's own threads, and on a caller while its job runs: a job started from inside a
// job runs on its own thread rather than waiting for a pool that is waiting for it.
thread_local bool tInsideJob = false;

using Body = void (*)(void*, size_t);

// One part's claim, on a line of its own so that claims do not contend.
struct alignas(64) Claim {
  std::atomic<bool> taken{false};
};

// One job at a time: callers take turns. Every thread first claims the parts numbered like
// itself, so that repeated jobs over the same data (frames in cache) keep each part on the core
// that held it last time, then takes any part left; parts are claimed without a lock.
class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this, i] { Work(i + 1); });
  }

  ~WorkerPool() {
    stopping_.store(true);
    epoch_.fetch_add(2);
    WakeSleepers(epoch_, INT_MAX);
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
    helpersWanted_ = count - 1 < workers_.size() ? static_cast<int>(count - 1) : INT_MAX;
    done_.store(0, std::memory_order_relaxed);
    // An odd epoch opens the job; the fields above are published with it. The caller wakes one
    // sleeper and that one wakes the rest, so the caller starts on its own part at once.
    epoch_.fetch_add(1);
    if (sleepers_.load() != 0) WakeSleepers(epoch_, 1);
    TakeParts(0);
    const uint32_t parts = static_cast<uint32_t>(count);
    if (!SpinUntil([&] { return done_.load(std::memory_order_acquire) == parts; })) {
      callerSleeping_.store(true);
      for (uint32_t done; (done = done_.load()) != parts;) SleepWhileEqual(done_, done);
      callerSleeping_.store(false);
    }
    // Close the job, then wait for threads still inside it to leave before its slot is reused.
    epoch_.fetch_add(1);
    while (inside_.load() != 0) std::this_thread::yield();
    tInsideJob = false;
  }

 private:
  // Parts self, self + P, self + 2P... (P threads in all) first, then whatever is left.
  void TakeParts(size_t self) {
    const size_t count = count_;
    const size_t stride = workers_.size() + 1;
    for (size_t i = self; i < count; i += stride) TakePart(i, count);
    for (size_t k = 0, i = self % count; k < count; ++k, i = i + 1 < count ? i + 1 : 0) {
      TakePart(i, count);
    }
  }

  void TakePart(size_t i, size_t count) {
    Claim& claim = claims_[i];
    if (claim.taken.load(std::memory_order_relaxed) ||
        claim.taken.exchange(true, std::memory_order_acquire)) {
      return;
    }
    body_(context_, i);
    if (done_.fetch_add(1) + 1 == count && callerSleeping_.load()) WakeSleepers(done_, 1);
  }

  // Waits for a job other than `seen` to open (an odd epoch), or for the pool to stop: spins a
  // while, then sleeps. True when it slept.
  bool NextJob(uint32_t& seen) {
    uint32_t now = seen;
    const auto ready = [&] {
      now = epoch_.load();
      return (now != seen && (now & 1u) != 0) || stopping_.load();
    };
    bool slept = false;
    if (!SpinUntil(ready)) {
      sleepers_.fetch_add(1);
      while (!ready()) SleepWhileEqual(epoch_, now);
      sleepers_.fetch_sub(1);
      slept = true;
    }
    seen = now;
    return slept;
  }

  void Work(unsigned self) {
    tInsideJob = true;
    uint32_t seen = epoch_.load();
    for (;;) {
      const bool slept = NextJob(seen);
      if (stopping_.load()) return;
      // Entering announces this thread before it reads the job; if the job closed meanwhile,
      // it leaves without touching it.
      inside_.fetch_add(1);
      if (epoch_.load() == seen) {
        // The first sleeper woken passes the wake-up on to the others the job can use.
        if (slept && sleepers_.load() != 0) WakeSleepers(epoch_, helpersWanted_);
        TakeParts(self);
      }
      inside_.fetch_sub(1);
    }
  }

  std::mutex turn_;
  std::unique_ptr<Claim[]> claims_;
  size_t claimCapacity_ = 0;
  Body body_ = nullptr;
  void* context_ = nullptr;
  size_t count_ = 0;
  int helpersWanted_ = 0;
  alignas(64) std::atomic<uint32_t> epoch_{0};
  alignas(64) std::atomic<uint32_t> done_{0};
  alignas(64) std::atomic<unsigned> inside_{0};
  alignas(64) std::atomic<unsigned> sleepers_{0};
  std::atomic<bool> stopping_{false};
  std::atomic<bool> callerSleeping_{false};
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
  // A job's parts are counted in 32 bits; no caller comes near that.
  if (count == 1 || tInsideJob || count > UINT32_MAX || !Pool().HasWorkers()) {
    for (size_t i = 0; i < count; ++i) body(context, i);
    return;
  }
  Pool().Run(count, body, context);
}

void RunTasks(std::function<void()>* tasks, size_t count) {
  RunIndexed(count, &RunFunction, tasks);
}

}  // namespace pxkt
