// The worker pool. The caller publishes a task by storing its number in the
// claim word, and then it and the workers claim the task's shares from that
// word one at a time; the caller returns when every claimed share is done,
// so a thread that wakes late finds nothing left and is not waited for.
// Shares are contiguous so each thread streams its own rows of the planes.
// A sweep hands out a band every few hundred microseconds, so idle threads
// spin on the claim word for a while (longer while tasks come close
// together) and only then sleep on a futex; the caller wakes only as many
// sleepers as the task has shares for.
#include "core/workers.h"

#include <linux/futex.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

namespace kelp {

static std::vector<std::thread> pool;  // threads besides the caller
static std::atomic<bool> stopping{false};

// The task being shared: written by the caller before it publishes the
// task's number, read by a thread only once it has claimed a share of it
// (the task cannot end before that share is done).
static RowTask jobTask = nullptr;
static int jobBegin = 0, jobEnd = 0;

// The claim word: the task's number in the high half, its shares and the
// next share to claim in the low half.
alignas(64) static std::atomic<uint64_t> claimWord{0};
alignas(64) static std::atomic<int> sharesDone{0};     // shares of the current task finished
alignas(64) static std::atomic<int> callerAsleep{0};   // 1 while the caller sleeps on sharesDone
alignas(64) static std::atomic<int> wakeWord{0};       // bumped to wake sleeping workers
alignas(64) static std::atomic<int> sleepers{0};       // workers asleep or about to sleep on wakeWord
static uint32_t taskNumber = 0;

// How long an idle thread spins before it sleeps: while tasks come close
// together, as the bands of a sweep do, longer than the input poll between
// two bands, so workers stay awake for the whole step; after a single task,
// such as the repaint of a paused run, only briefly.
constexpr auto kSpinTime = std::chrono::microseconds(1000);
constexpr auto kShortSpinTime = std::chrono::microseconds(100);
constexpr auto kCloseTasks = std::chrono::microseconds(2000);

static uint64_t packClaim(uint32_t task, int shares, int next) {
  return uint64_t{task} << 32 | static_cast<uint64_t>(shares) << 16 | static_cast<uint64_t>(next);
}
static uint32_t taskOf(uint64_t w) { return static_cast<uint32_t>(w >> 32); }
static int sharesOf(uint64_t w) { return static_cast<int>((w >> 16) & 0xffff); }
static int nextOf(uint64_t w) { return static_cast<int>(w & 0xffff); }

// Sleeps while the futex word holds the value.
static void futexWait(std::atomic<int>& word, int value) {
  syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAIT_PRIVATE, value, nullptr, nullptr, 0);
}
// Wakes up to count threads sleeping on the futex word.
static void futexWake(std::atomic<int>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<int*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Spins until a condition holds or the spin time is over; true when it holds.
template <class Condition>
static bool spinFor(Condition holds, std::chrono::microseconds time = kSpinTime) {
  const auto until = std::chrono::steady_clock::now() + time;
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

// Claims and runs shares of the task numbered task until none is left.
static void runShares(uint32_t task) {
  uint64_t w = claimWord.load(std::memory_order_acquire);
  for (;;) {
    if (taskOf(w) != task || nextOf(w) >= sharesOf(w)) return;
    if (!claimWord.compare_exchange_weak(w, w + 1, std::memory_order_acq_rel, std::memory_order_acquire)) continue;
    const int shares = sharesOf(w), k = nextOf(w);
    const long span = jobEnd - jobBegin;
    const int lo = jobBegin + static_cast<int>(span * k / shares);
    const int hi = jobBegin + static_cast<int>(span * (k + 1) / shares);
    if (lo < hi) jobTask(lo, hi);
    if (sharesDone.fetch_add(1) + 1 == shares && callerAsleep.load() != 0)
      futexWake(sharesDone, 1);
    w = claimWord.load(std::memory_order_acquire);
  }
}

// Waits for tasks and runs the shares it can claim of each.
static void workerLoop(uint32_t seen) {
  auto lastTask = std::chrono::steady_clock::now() - kCloseTasks;
  bool close = false;  // whether the last two tasks came close together
  for (;;) {
    auto published = [&] {
      return stopping.load(std::memory_order_relaxed) || taskOf(claimWord.load(std::memory_order_acquire)) != seen;
    };
    if (!spinFor(published, close ? kSpinTime : kShortSpinTime)) {
      const int ticket = wakeWord.load();
      sleepers.fetch_add(1);
      if (!published()) futexWait(wakeWord, ticket);
      sleepers.fetch_sub(1);
      continue;
    }
    if (stopping.load()) return;
    const auto now = std::chrono::steady_clock::now();
    close = now - lastTask < kCloseTasks;
    lastTask = now;
    seen = taskOf(claimWord.load(std::memory_order_acquire));
    runShares(seen);
  }
}

// Stops and joins every thread of the pool.
void stopWorkers() {
  stopping = true;
  wakeWord.fetch_add(1);
  futexWake(wakeWord, INT_MAX);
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
  // New threads start from the current task, so no old task runs again.
  for (int i = 1; i < threads; ++i) pool.emplace_back(workerLoop, taskNumber);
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
  jobTask = task;
  jobBegin = begin;
  jobEnd = end;
  sharesDone.store(0, std::memory_order_relaxed);
  ++taskNumber;
  claimWord.store(packClaim(taskNumber, shares, 0));
  if (sleepers.load() > 0) {
    wakeWord.fetch_add(1);
    futexWake(wakeWord, shares - 1);
  }
  runShares(taskNumber);
  auto done = [&] { return sharesDone.load(std::memory_order_acquire) == shares; };
  if (spinFor(done)) return;
  callerAsleep.store(1);
  for (int seen; (seen = sharesDone.load()) != shares;) futexWait(sharesDone, seen);
  callerAsleep.store(0);
}

}  // namespace kelp
