// Repaint timings: every colour mode at every zoom level with the thread
// counts of the step timings, each as milliseconds and as a fraction of the
// full-grid step with the same threads, plus the repaint with the cached
// object overlay blended over the field. Medians over the rounds.
#include <algorithm>
#include <string>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench.h"
#include "core/workers.h"
#include "render/palette.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {

// Returns the steady clock in seconds.
static double benchNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Returns the median seconds of one repaint over rounds of five repaints each.
static double timeRepaint(int rounds) {
  std::vector<double> times;
  renderView();  // a first repaint builds the overlay when it is due
  for (int r = 0; r < rounds; ++r)
    for (int k = 0; k < 5; ++k) {
      double t0 = benchNow();
      renderView();
      times.push_back(benchNow() - t0);
    }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Times the repaint of every colour mode at every zoom level for each thread count.
void benchRepaint(int rounds, const int threadCounts[3], const double fullStepSeconds[3]) {
  static const int zooms[3] = {1, 0, -1};
  double worst[3] = {0, 0, 0};
  int slowerRows = 0, rowCount = 0;  // rows where the most threads repaint slower than fewer do
  std::printf("\nrepaint of the view (1280 x 720), median ms and ms / full-grid step ms\n");
  std::printf("%-8s %-5s", "mode", "zoom");
  for (int t = 0; t < 3; ++t) std::printf("   %3d thr: ms  ratio", threadCounts[t]);
  std::printf("\n");
  for (int overlay = 0; overlay <= 1; ++overlay)
    for (int mode = 0; mode <= 4; ++mode)
      for (int z : zooms) {
        if (overlay == 1 && mode != 2) continue;
        scene.colourMode = mode;
        buildPalette();
        scene.zoomLevel = z;
        scene.drawObjects = overlay;
        std::printf("%-8s %-5d", overlay ? "2+ovl" : std::to_string(mode).c_str(), z);
        double ms[3];
        for (int t = 0; t < 3; ++t) {
          startWorkers(threadCounts[t]);
          double s = timeRepaint(rounds);
          ms[t] = s;
          double ratio = s / fullStepSeconds[t];
          worst[t] = std::max(worst[t], ratio);
          std::printf("   %10.3f %6.4f", s * 1e3, ratio);
        }
        ++rowCount;
        if (ms[0] > std::min(ms[1], ms[2])) ++slowerRows;
        std::printf("%s\n", ms[0] > std::min(ms[1], ms[2]) ? "   slower with more threads" : "");
      }
  scene.drawObjects = 0;
  std::printf("repaints slower with %d threads than with fewer: %d of %d\n", threadCounts[0], slowerRows, rowCount);
  std::printf("slowest repaint / full-grid step:");
  for (int t = 0; t < 3; ++t) std::printf("  %d thr %.4f", threadCounts[t], worst[t]);
  std::printf("   (target below 0.1)\n");
  startWorkers(0);
}

}  // namespace kelp
