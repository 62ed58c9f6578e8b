#include "platform/worker_pool.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace pxkt {

namespace {

class WorkerPool {
 public:
  explicit WorkerPool(unsigned threads) {
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
  }

  ~WorkerPool() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
  }

  void Post(std::function<void()> task) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      queue_.push_back(std::move(task));
    }
    wake_.notify_one();
  }

  bool HasWorkers() const { return !workers_.empty(); }

 private:
  void Work() {
    for (;;) {
      std::function<void()> task;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (queue_.empty()) return;
        task = std::move(queue_.front());
        queue_.pop_front();
      }
      task();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

WorkerPool& Pool() {
  // One thread per hardware thread minus the caller's own.
  static WorkerPool pool(HardwareThreads() - 1);
  return pool;
}

}  // namespace

unsigned HardwareThreads() {
  const unsigned n = std::thread::hardware_concurrency();
  return n < 1 ? 1 : n;
}

void RunTasks(std::function<void()>* tasks, size_t count) {
  if (count == 0) return;
  WorkerPool& pool = Pool();
  if (count == 1 || !pool.HasWorkers()) {
    for (size_t i = 0; i < count; ++i) tasks[i]();
    return;
  }
  std::mutex mutex;
  std::condition_variable done;
  size_t remaining = count - 1;
  for (size_t i = 1; i < count; ++i) {
    pool.Post([&, i] {
      tasks[i]();
      std::lock_guard<std::mutex> lock(mutex);
      if (--remaining == 0) done.notify_one();
    });
  }
  tasks[0]();
  std::unique_lock<std::mutex> lock(mutex);
  done.wait(lock, [&] { return remaining == 0; });
}

}  // namespace pxkt
