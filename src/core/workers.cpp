// The worker pool. The caller publishes a task and a range by bumping a
// generation counter, does the first share itself and waits for the others.
// Shares are contiguous so each thread streams its own rows of the planes.
// A sweep hands out a band every few hundred microseconds, so idle threads
// first spin on the counter for a short while and only then sleep on a
// condition variable; the caller waits for the last share the same way.
#include "core/workers.h"

#include <sched.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace kelp {

static std::vector<std::thread> pool;     // threads besides the caller
static std::mutex poolMutex;
static std::condition_variable wakeCv;    // workers sleep here for a task
static std::condition_variable doneCv;    // the caller sleeps here for the last share
static std::atomic<long> generation{0};   // bumped once per published task
static std::atomic<bool> stopping{false};
static RowTask currentTask = nullptr;     // written before generation is bumped
static int taskBegin = 0, taskEnd = 0;
static int shareCount = 1;                // shares of the current task
static std::atomic<int> sharesLeft{0};    // shares of other threads not done

// How long an idle thread spins before it sleeps.
constexpr auto kSpinTime = std::chrono::microseconds(100);

// Runs share k of the current task.
static void runShare(RowTask task, int begin, int end, int shares, int k) {
  long span = end - begin;
  int lo = begin + static_cast<int>(span * k / shares);
  int hi = begin + static_cast<int>(span * (k + 1) / shares);
  if (lo < hi) task(lo, hi);
}

// Spins until a condition holds or the spin time is over; true when it holds.
template <class Condition>
static bool spinFor(Condition holds) {
  const auto until = std::chrono::steady_clock::now() + kSpinTime;
  for (int i = 0;; ++i) {
    if (holds()) return true;
    if ((i & 63) == 63) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::yield();  // give way when there are more threads than cores
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

// Waits for tasks and runs this thread's share of each.
static void workerLoop(int index, long seen) {
  for (;;) {
    auto published = [&] { return stopping.load() || generation.load(std::memory_order_acquire) != seen; };
    if (!spinFor(published)) {
      std::unique_lock<std::mutex> lock(poolMutex);
      wakeCv.wait(lock, published);
    }
    if (stopping.load()) return;
    seen = generation.load(std::memory_order_acquire);
    if (index < shareCount) runShare(currentTask, taskBegin, taskEnd, shareCount, index);
    if (sharesLeft.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      std::lock_guard<std::mutex> lock(poolMutex);
      doneCv.notify_one();
    }
  }
}

// Stops and joins every thread of the pool.
void stopWorkers() {
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    stopping = true;
  }
  wakeCv.notify_all();
  for (auto& t : pool) t.join();
  pool.clear();
  stopping = false;
}

// Returns the number of cores this process may run on.
int usableCores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return static_cast<int>(std::thread::hardware_concurrency());
}

// Starts the pool with the given number of threads in all.
void startWorkers(int threads) {
  // The threads are joined before the pool's statics go away at exit.
  static bool joinAtExit = (std::atexit(stopWorkers), true);
  (void)joinAtExit;
  stopWorkers();
  if (threads <= 0) threads = usableCores();
  if (threads < 1) threads = 1;
  // New threads start from the current generation, so no old task runs again.
  for (int i = 1; i < threads; ++i) pool.emplace_back(workerLoop, i, generation.load());
}

// Returns the number of threads sharing a task, the caller included.
int workerCount() { return static_cast<int>(pool.size()) + 1; }

// Runs a task over a range of rows on all threads and waits for it.
void runOnWorkers(RowTask task, int begin, int end) {
  if (end <= begin) return;
  int shares = workerCount();
  if (end - begin < shares) shares = end - begin;
  if (shares <= 1 || pool.empty()) {
    task(begin, end);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(poolMutex);
    currentTask = task;
    taskBegin = begin;
    taskEnd = end;
    shareCount = shares;
    sharesLeft.store(static_cast<int>(pool.size()), std::memory_order_relaxed);
    generation.fetch_add(1, std::memory_order_release);
  }
  wakeCv.notify_all();
  runShare(task, begin, end, shares, 0);
  auto done = [] { return sharesLeft.load(std::memory_order_acquire) == 0; };
  if (!spinFor(done)) {
    std::unique_lock<std::mutex> lock(poolMutex);
    doneCv.wait(lock, done);
  }
}

}  // namespace kelp
