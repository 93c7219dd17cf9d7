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
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/resets.h"

namespace kelp {

// Returns the steady clock in seconds.
static double rebuildNow() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Puts a surface of the largest size into a slot: kind 0..3 = circle, plane, mirror, triangle.
static void putLargestSurface(int slot, int kind, float x, float y, float angle, int priority) {
  static const ObjectTypeId types[4] = {kCircularSurfaceType, kPlaneSurfaceType, kParabolicMirrorType,
                                        kTriangularSurfaceType};
  const ObjectType& type = kObjectTypes[types[kind]];
  const float big = 3.4e38f;
  setObjectTypeName(slot, type.typeName);
  setObjectKind(slot, type.kind);
  scene.objectLastParam[slot] = type.lastParam;
  for (int k = 0; k < kParamCount; ++k) objectParam(k, slot) = 0.0f;
  objectParam(kParamX, slot) = x, objectParam(kParamY, slot) = y;
  // Every surface has its two sizes and its angle first.
  objectParam(CircularSurface::kXRadius, slot) = big, objectParam(CircularSurface::kYRadius, slot) = big;
  objectParam(CircularSurface::kInclin, slot) = angle;
  if (kind == 0) {
    objectParam(CircularSurface::kInsideIndex, slot) = 0.25f, objectParam(CircularSurface::kOutsideIndex, slot) = 1.0f;
    objectParam(CircularSurface::kVariation, slot) = 3.0f;
    objectParam(CircularSurface::kPriority, slot) = static_cast<float>(priority);
    objectParam(CircularSurface::kHalfCircle, slot) = 0.0f;
  }
  if (kind == 1) {
    objectParam(PlaneSurface::kInsideIndex, slot) = 0.25f, objectParam(PlaneSurface::kOutsideIndex, slot) = 1.0f;
    objectParam(PlaneSurface::kPriority, slot) = static_cast<float>(priority);
  }
  if (kind == 3) {
    objectParam(TriangularSurface::kIndex, slot) = 0.5f;
    objectParam(TriangularSurface::kPriority, slot) = static_cast<float>(priority);
  }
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
void benchRebuild(int rounds, const int threadCounts[3], bool tableOnly) {
  static const char* labels[4] = {"circle", "plane", "mirror", "triangle"};
  std::printf("\nmedium rebuild (fill and redraw) of surfaces of size 3.4e38, median s\n");
  if (tableOnly) {
    putFullTable();
    for (int t = 0; t < 3; ++t) {
      startWorkers(threadCounts[t]);
      std::printf("full table of 1022, %2d thr %12.3f\n", threadCounts[t], timeRebuild(rounds));
    }
    startWorkers(0);
    return;
  }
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
