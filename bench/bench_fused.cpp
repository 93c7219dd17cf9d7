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
// threads, its outputs in folder.
double timeRun(int threads, int steps, const std::string& folder) {
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);  // a fresh folder: run.json is never taken
  const std::filesystem::path kept = std::filesystem::current_path();
  runBatch({"--quiet", "--threads", std::to_string(threads), "four_corners", "--steps", std::to_string(steps), "--out",
            folder});
  std::filesystem::current_path(kept);
  return lastRunStepSeconds / steps;
}

}  // namespace

void benchFusedRun(int rounds, int allThreads, void (*oneBand)()) {
  const int counts[2] = {allThreads, 2};
  // KELP_BENCH_RUN_STEPS sets the run's length (160 by default).
  const int kSteps = std::getenv("KELP_BENCH_RUN_STEPS") ? std::max(1, std::atoi(std::getenv("KELP_BENCH_RUN_STEPS"))) : 160;
  const std::string folder = (std::filesystem::temp_directory_path() / "kelp_bench_run").string();
  std::printf("\nfour_corners in kelp-run, %d steps from the start, seconds per step, and the one-band step of the "
              "same field\n", kSteps);
  std::printf("%-8s %12s %12s %16s %16s\n", "threads", "one band s", "run s", "one band/run", "(spread)");
  for (int t : counts) {
    std::vector<double> one, run, ratio;
    for (int round = 0; round < rounds; ++round) {
      run.push_back(timeRun(t, kSteps, folder));
      startWorkers(t);  // the run's field, now covering the grid
      timeOneBand(oneBand);
      one.push_back(timeOneBand(oneBand));
      ratio.push_back(one.back() / run.back());
    }
    std::printf("%-8d %12.4f %12.4f %16.3f  %6.3f-%6.3f\n", t, middle(one), middle(run), middle(ratio),
                *std::min_element(ratio.begin(), ratio.end()), *std::max_element(ratio.begin(), ratio.end()));
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  startWorkers(0);
}

void benchFused(int rounds, int allThreads, void (*oneBand)()) {
  const int counts[2] = {allThreads, 2};
  const int stripLimit = std::getenv("KELP_FUSED_STRIP") ? std::atoi(std::getenv("KELP_FUSED_STRIP")) : 0;
  fusedStripLimit = stripLimit;
  if (std::getenv("KELP_TMP_LOOP")) {  // TEMP profiling loop: KELP_TMP_VARIANTS="a,b,c,d;a,b,c,d"
    const int k = std::atoi(std::getenv("KELP_TMP_LOOP"));
    std::vector<std::vector<int>> variants;
    std::string spec = std::getenv("KELP_TMP_VARIANTS") ? std::getenv("KELP_TMP_VARIANTS") : "";
    for (size_t at = 0; at <= spec.size();) {
      size_t end = spec.find(';', at);
      if (end == std::string::npos) end = spec.size();
      std::vector<int> v(tmpKnob, tmpKnob + 8);
      std::string part = spec.substr(at, end - at);
      int i = 0;
      for (size_t p = 0; p <= part.size() && !part.empty() && i < 8; ++i) {
        size_t e = part.find(',', p);
        if (e == std::string::npos) e = part.size();
        v[i] = std::atoi(part.substr(p, e - p).c_str());
        p = e + 1;
      }
      variants.push_back(v);
      at = end + 1;
    }
    const int rounds2 = std::getenv("KELP_TMP_ROUNDS") ? std::atoi(std::getenv("KELP_TMP_ROUNDS")) : 8;
    startWorkers(allThreads);
    for (int w = 0; w < 2; ++w) timeFused(k), timeOneBand(oneBand);
    std::vector<std::vector<double>> t(variants.size()), g(variants.size());
    std::vector<double> o;
    for (int r = 0; r < rounds2; ++r) {
      o.push_back(timeOneBand(oneBand));
      for (size_t i = 0; i < variants.size(); ++i) {
        std::copy(variants[i].begin(), variants[i].end(), tmpKnob);
        double best = 1e9;
        for (int rep = 0; rep < 3; ++rep) best = std::min(best, timeFused(k));
        t[i].push_back(best);
        g[i].push_back(o.back() / best);
      }
    }
    std::printf("threads %d k=%d one band median %.5f\n", allThreads, k, middle(o));
    for (size_t i = 0; i < variants.size(); ++i)
      std::printf("variant %zu (%d,%d,%d,%d,%d,%d): fused %.5f  one/fused %.3f (%.3f-%.3f)\n", i, variants[i][0], variants[i][1],
                  variants[i][2], variants[i][3], variants[i][4], variants[i][5], middle(t[i]), middle(g[i]),
                  *std::min_element(g[i].begin(), g[i].end()), *std::max_element(g[i].begin(), g[i].end()));
    std::exit(0);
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
