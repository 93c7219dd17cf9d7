// The worker pool. Threads wait on a generation counter; the caller
// publishes a task and a range, wakes them, does the first share itself and
// waits for the others. Shares are contiguous so each thread streams its own
// rows of the planes.
#include "core/workers.h"

#include <cstdlib>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kelp {

static std::vector<std::thread> pool;     // threads besides the caller
static std::mutex poolMutex;
static std::condition_variable wakeCv;    // workers wait here for a task
static std::condition_variable doneCv;    // the caller waits here
static long generation = 0;               // bumped once per published task
static bool stopping = false;
static RowTask currentTask = nullptr;
static int taskBegin = 0, taskEnd = 0;
static int shareCount = 1;                // shares of the current task
static int sharesLeft = 0;                // shares of other threads not done

// Runs share k of the current task.
static void runShare(RowTask task, int begin, int end, int shares, int k) {
  long span = end - begin;
  int lo = begin + static_cast<int>(span * k / shares);
  int hi = begin + static_cast<int>(span * (k + 1) / shares);
  if (lo < hi) task(lo, hi);
}

// Waits for tasks and runs this thread's share of each.
static void workerLoop(int index, long seen) {
  for (;;) {
    RowTask task;
    int begin, end, shares;
    {
      std::unique_lock<std::mutex> lock(poolMutex);
      wakeCv.wait(lock, [&] { return stopping || generation != seen; });
      if (stopping) return;
      seen = generation;
      task = currentTask;
      begin = taskBegin;
      end = taskEnd;
      shares = shareCount;
    }
    if (index < shares) runShare(task, begin, end, shares, index);
    std::lock_guard<std::mutex> lock(poolMutex);
    if (--sharesLeft == 0) doneCv.notify_one();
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

// Starts the pool with the given number of threads in all.
void startWorkers(int threads) {
  // The threads are joined before the pool's statics go away at exit.
  static bool joinAtExit = (std::atexit(stopWorkers), true);
  (void)joinAtExit;
  stopWorkers();
  if (threads <= 0) threads = static_cast<int>(std::thread::hardware_concurrency());
  if (threads < 1) threads = 1;
  // New threads start from the current generation, so no old task runs again.
  for (int i = 1; i < threads; ++i) pool.emplace_back(workerLoop, i, generation);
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
    sharesLeft = static_cast<int>(pool.size());
    ++generation;
  }
  wakeCv.notify_all();
  runShare(task, begin, end, shares, 0);
  std::unique_lock<std::mutex> lock(poolMutex);
  doneCv.wait(lock, [] { return sharesLeft == 0; });
}

}  // namespace kelp
