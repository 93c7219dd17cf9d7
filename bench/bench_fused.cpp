// "kelp_bench N fused": seconds per step of passes of 2, 4 and 8 fused steps
// over the full grid against the sweep run as one band (the step's own
// memory-bound floor), with all threads and with 2, in the plain medium and
// with every tile through the full update. The variants take turns round by
// round; medians are printed with the spread of the rounds' speed-ups.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/fused.h"
#include "engine/tiles.h"
#include "run/fused_steps.h"
#include "run/run_batch.h"

namespace kelp {
namespace {

double clockNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double middle(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

constexpr int kFusedCounts[] = {2, 4, 8};

// Seconds of one pass of steps fused steps, per step.
double timeFused(int steps) {
  const double t0 = clockNow();
  advanceFieldSteps(steps);
  return (clockNow() - t0) / steps;
}

// Seconds of one step swept as one band.
double timeOneBand(void (*oneBand)()) {
  sweep.parity ^= 1;
  const double t0 = clockNow();
  oneBand();
  return clockNow() - t0;
}

// Seconds per step of kelp-run on four_corners, steps steps with threads
// threads and at most perPass steps to a pass, its outputs in folder.
double timeRun(int threads, int perPass, int steps, const std::string& folder) {
  const int keptPerPass = runStepsPerPass, keptFrom = runFuseFromThreads;
  runStepsPerPass = perPass;
  runFuseFromThreads = 1;  // fused with any number of threads, to compare
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // a fresh folder: run.json is never taken
  const std::filesystem::path kept = std::filesystem::current_path();
  runBatch({"--quiet", "--threads", std::to_string(threads), "four_corners", "--steps", std::to_string(steps), "--out",
            folder});
  std::filesystem::current_path(kept);
  runStepsPerPass = keptPerPass, runFuseFromThreads = keptFrom;
  return lastRunStepSeconds / steps;
}

}  // namespace

void benchFusedRun(int rounds, int allThreads, void (*oneBand)()) {
  const int counts[2] = {allThreads, 2};
  // KELP_BENCH_RUN_STEPS sets the run's length (160 by default).
  const int kSteps = std::getenv("KELP_BENCH_RUN_STEPS") ? std::max(1, std::atoi(std::getenv("KELP_BENCH_RUN_STEPS"))) : 160;
  const std::string folder = (std::filesystem::temp_directory_path() / "kelp_bench_run").string();
  std::printf("\nfour_corners in kelp-run, %d steps from the start, seconds per step: one step a pass, up to %d fused, "
              "and the one-band step of the same field\n", kSteps, kMaxFusedSteps);
  std::printf("%-8s %12s %12s %12s %16s %16s %16s\n", "threads", "one band s", "run 1/pass s", "run fused s",
              "run 1/run fused", "one band/fused", "(spread)");
  for (int t : counts) {
    std::vector<double> one, plain, fused, gain, ratio;
    long fusedSteps = 0;
    for (int round = 0; round < rounds; ++round) {
      plain.push_back(timeRun(t, 1, kSteps, folder));
      const long before = runFusedStepsDone;
      fused.push_back(timeRun(t, kMaxFusedSteps, kSteps, folder));
      fusedSteps = runFusedStepsDone - before;
      startWorkers(t);  // the run's field, now covering the grid
      timeOneBand(oneBand);
      one.push_back(timeOneBand(oneBand));
      gain.push_back(plain.back() / fused.back());
      ratio.push_back(one.back() / fused.back());
    }
    std::printf("%-8d %12.4f %12.4f %12.4f %16.3f %16.3f  %6.3f-%6.3f\n", t, middle(one), middle(plain), middle(fused),
                middle(gain), middle(ratio), *std::min_element(ratio.begin(), ratio.end()),
                *std::max_element(ratio.begin(), ratio.end()));
    std::printf("(%ld of the %d steps swept in fused passes)\n", fusedSteps, kSteps);
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  startWorkers(0);
}

void benchFused(int rounds, int allThreads, void (*oneBand)()) {
  const int counts[2] = {allThreads, 2};
  const int stripLimit = std::getenv("KELP_FUSED_STRIP") ? std::atoi(std::getenv("KELP_FUSED_STRIP")) : 0;
  fusedStripLimit = stripLimit;
  // KELP_FUSED_STRIPS="1024,512" compares strip widths for passes of 8 steps
  // with all threads, round by round, and stops there.
  if (const char* widths = std::getenv("KELP_FUSED_STRIPS")) {
    std::vector<int> w;
    for (const char* p = widths; *p;) {
      w.push_back(std::atoi(p));
      while (*p && *p != ',') ++p;
      if (*p == ',') ++p;
    }
    startWorkers(allThreads);
    std::vector<double> one;
    std::vector<std::vector<double>> gain(w.size());
    for (int round = 0; round < rounds; ++round) {
      one.push_back(timeOneBand(oneBand));
      for (size_t i = 0; i < w.size(); ++i) {
        fusedStripLimit = w[i];
        gain[i].push_back(one.back() / timeFused(8));
      }
    }
    std::printf("%d threads, one band %.4f s\n", allThreads, middle(one));
    for (size_t i = 0; i < w.size(); ++i)
      std::printf("strips of %5d columns: one band/fused %.3f  %6.3f-%6.3f\n", w[i], middle(gain[i]),
                  *std::min_element(gain[i].begin(), gain[i].end()), *std::max_element(gain[i].begin(), gain[i].end()));
    fusedStripLimit = 0;
    startWorkers(0);
    return;
  }
  std::printf("\nfused steps: passes of k steps over the full grid, seconds per step, against the one-band step\n");
  for (int fast = 1; fast >= 0; --fast) {
    sweepFastPath = fast;
    std::printf("\n%s\n", fast ? "plain medium (absorbing border only)" : "plain medium, every tile through the full update");
    std::printf("%-8s %12s %6s %12s %18s %16s\n", "threads", "one band s", "k", "fused s", "one band/fused", "(spread)");
    for (int t : counts) {
      startWorkers(t);
      for (int w = 0; w < 2; ++w) {
        timeOneBand(oneBand);
        for (int k : kFusedCounts) timeFused(k);
      }
      std::vector<double> one, fused[3], gain[3];
      for (int round = 0; round < rounds; ++round) {
        one.push_back(timeOneBand(oneBand));
        for (int i = 0; i < 3; ++i) {
          fused[i].push_back(timeFused(kFusedCounts[i]));
          gain[i].push_back(one.back() / fused[i].back());
        }
      }
      for (int i = 0; i < 3; ++i)
        std::printf("%-8d %12.4f %6d %12.4f %18.3f  %6.3f-%6.3f\n", t, middle(one), kFusedCounts[i], middle(fused[i]),
                    middle(gain[i]), *std::min_element(gain[i].begin(), gain[i].end()),
                    *std::max_element(gain[i].begin(), gain[i].end()));
      std::printf("(%d bands of rows by %d strips of columns in the last pass)\n", fusedBandCount(), fusedStripCount());
    }
  }
  sweepFastPath = 1;
  fusedStripLimit = 0;
  startWorkers(0);
}

}  // namespace kelp
