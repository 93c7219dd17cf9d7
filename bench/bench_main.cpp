// The benchmark: seconds per full-grid step of the sweep with all threads,
// 2 threads and 1 thread, against a plain single-threaded reference loop of
// the same cell rule and against the memory roofline (a loop that streams
// the sweep's 20 bytes per cell: reads C, P, K, D and writes P). Rounds are
// interleaved and medians printed, since the machine is shared and noisy.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench.h"
#include "core/defaults.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "platform/platform.h"

using namespace kelp;

namespace {

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The cell rule written plainly, four cells at a time, no vectors or threads.
void referenceStep() {
  const float* cur = currentPlane();
  float* dst = destinationPlane();
  const size_t w = kGridCols;
  for (int r = activeRegion.rowMin; r <= activeRegion.rowMax; ++r)
    for (int c = activeRegion.colMin; c <= activeRegion.colMax; c += 4)
      for (int j = 0; j < 4; ++j) {
        size_t i = cellIndex(r, c + j);
        double cc = cur[i];
        double l = 16.0 * (((static_cast<double>(cur[i - w]) + cur[i - 1]) + cur[i + 1]) + cur[i + w]) - 60.0 * cc;
        l -= cur[i - 2 * w];
        l -= cur[i - 2];
        l -= cur[i + 2];
        l -= cur[i + 2 * w];
        dst[i] = static_cast<float>(((static_cast<double>(indexMap[i]) * l - dst[i]) + cc) * dampingMap[i] + cc);
      }
}

// Streams C, P, K and D and writes P over rows [begin, end) of the region.
void rooflineRows(int begin, int end) {
  const float* cur = currentPlane();
  float* dst = destinationPlane();
  const int c0 = activeRegion.colMin, n = ((activeRegion.colMax - c0) / 4 + 1) * 4;
  for (int r = begin; r < end; ++r) {
    size_t i0 = cellIndex(r, c0);
    for (int c = 0; c < n; ++c) {
      size_t i = i0 + c;
      dst[i] = (cur[i] + dst[i]) + (indexMap[i] + dampingMap[i]);
    }
  }
}

void rooflineStep() { runOnWorkers(rooflineRows, activeRegion.rowMin, activeRegion.rowMax + 1); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Times one call of a step function after setting the thread count.
double timeStep(void (*step)(), int threads) {
  startWorkers(threads);
  parity ^= 1;
  double t0 = now();
  step();
  return now() - t0;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  const int cores = static_cast<int>(std::thread::hardware_concurrency());
  allocatePlanes();
  openScreen(kScreenWidth, kScreenHeight, kPageCount, "KELP bench");
  headlessReset();
  startWorkers(0);
  resetDefaults();
  resetAll();
  applyAbsorbingBorder();
  activeRegion = ActiveRegion{kRegionColLow, kRegionColHigh, kRegionRowLow, kRegionRowHigh};
  // A disturbance so the planes hold ordinary numbers, not only the floor.
  for (int r = 3000; r < 3100; ++r)
    for (int c = 5000; c < 5100; ++c) fieldA[cellIndex(r, c)] = 0.5f;

  const int counts[3] = {cores, 2, 1};
  std::vector<double> ours[3], roof[3], ref;
  for (int k = 0; k < 3; ++k) timeStep(advanceField, counts[k]);  // warm the pages
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < 3; ++k) {
      ours[k].push_back(timeStep(advanceField, counts[k]));
      roof[k].push_back(timeStep(rooflineStep, counts[k]));
    }
    ref.push_back(timeStep(referenceStep, 1));
  }
  const double refTime = median(ref);
  std::printf("KELP benchmark: full-grid step (%d x %d cells), %d cores, median of %d rounds\n",
              activeRegion.colMax - activeRegion.colMin + 1, activeRegion.rowMax - activeRegion.rowMin + 1, cores,
              rounds);
  std::printf("reference loop, 1 thread: %.4f s\n", refTime);
  std::printf("%-10s %12s %12s %16s %16s\n", "threads", "step s", "roofline s", "roofline/step", "reference/step");
  for (int k = 0; k < 3; ++k) {
    double o = median(ours[k]), r = median(roof[k]);
    std::printf("%-10d %12.4f %12.4f %16.3f %16.3f\n", counts[k], o, r, r / o, refTime / o);
  }
  double stepSeconds[3] = {median(ours[0]), median(ours[1]), median(ours[2])};
  benchRepaint(rounds, counts, stepSeconds);
  return 0;
}
