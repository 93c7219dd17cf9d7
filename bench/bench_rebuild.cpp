// Medium rebuild timings: the whole-grid fill and redraw of a table of the
// largest surfaces a project file can hold (sizes of 3.4e38 cells), first
// one surface of each type at a time for each thread count, then a full
// table of 1022 of them mixed, at several positions, angles and priority
// rules, with all threads.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "bench.h"
#include "core/workers.h"
#include "engine/region.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"

namespace kelp {

// Returns the steady clock in seconds.
static double rebuildNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Puts a surface of the largest size into a slot: kind 0..3 = circle, plane, mirror, triangle.
static void putLargestSurface(int slot, int kind, float x, float y, float angle, int priority) {
  static const char* names[4] = {"surface circulaire", "surface plane", "surface parabolique", "surface triangulaire"};
  static const int last[4] = {9, 8, 4, 6};
  const float big = 3.4e38f;
  setObjectTypeName(slot, names[kind]);
  setObjectKind(slot, "objet");
  scene.objectLastParam[slot] = last[kind];
  for (int k = 0; k < kParamCount; ++k) objectParam(k, slot) = 0.0f;
  objectParam(0, slot) = x, objectParam(1, slot) = y;
  objectParam(2, slot) = big, objectParam(3, slot) = big, objectParam(4, slot) = angle;
  if (kind == 0) objectParam(5, slot) = 0.25f, objectParam(6, slot) = 1.0f, objectParam(7, slot) = 3.0f;
  if (kind == 0) objectParam(8, slot) = static_cast<float>(priority), objectParam(9, slot) = 0.0f;
  if (kind == 1) objectParam(5, slot) = 0.25f, objectParam(6, slot) = 1.0f, objectParam(8, slot) = static_cast<float>(priority);
  if (kind == 3) objectParam(5, slot) = 0.5f, objectParam(6, slot) = static_cast<float>(priority);
}

// Returns the median seconds of the fill and rebuild of the current table.
static double timeRebuild(int rounds) {
  std::vector<double> t;
  for (int r = 0; r < rounds; ++r) {
    const double t0 = rebuildNow();
    resetIndexMap();
    rebuildMedium();
    t.push_back(rebuildNow() - t0);
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

// Fills the table with 1022 of the largest surfaces of mixed types, places, angles and rules.
static void putFullTable() {
  unsigned seed = 12345;
  auto next = [&](float range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<float>((seed >> 8) % 65536u) / 65536.0f * range;
  };
  for (int slot = 1; slot <= kMaxObjects; ++slot)
    putLargestSurface(slot, slot % 4, next(10240), next(7168), next(360), slot % 3);
  scene.objectCount = kMaxObjects;
}

// Times the rebuild of the largest surfaces alone and of a full table of them.
void benchRebuild(int rounds, const int threadCounts[3]) {
  static const char* labels[4] = {"circle", "plane", "mirror", "triangle"};
  std::printf("\nmedium rebuild (fill and redraw) of surfaces of size 3.4e38, median s\n");
  std::printf("%-26s", "table");
  for (int t = 0; t < 3; ++t) std::printf(" %6d thr s", threadCounts[t]);
  std::printf("\n");
  for (int kind = 0; kind < 4; ++kind) {
    scene.objectCount = 1;
    putLargestSurface(1, kind, 5000.5f, 3300.5f, 30.0f, 0);
    std::printf("one %-22s", labels[kind]);
    for (int t = 0; t < 3; ++t) {
      startWorkers(threadCounts[t]);
      std::printf(" %12.4f", timeRebuild(rounds));
    }
    std::printf("\n");
  }
  startWorkers(threadCounts[0]);
  putFullTable();
  std::printf("full table of 1022, %2d thr %12.3f\n", threadCounts[0], timeRebuild(1));
  startWorkers(0);
}

}  // namespace kelp
