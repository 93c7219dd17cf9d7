// The runner's fused steps. The first step of a pass drives the sources as
// usual; for each later step the time, the drift and the sources advance
// with the sources noting their writes instead of making them, which they
// can as long as no trigger looks at the field: the pass stops short of the
// first step whose trigger would. Each step's writes are sorted by row, in
// their own order within a row, and the pass's hook makes them in the plane
// of the step before, cell by cell as the wavefront hands the cells on,
// after reading the probes of that step there.
#include "run/fused_steps.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "core/loop.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/scene.h"
#include "scene/sources.h"

namespace kelp {

int runStepsPerPass = kMaxFusedSteps;
int runFuseFromThreads = 2;
long runFusedPasses = 0;
long runFusedStepsDone = 0;

namespace {

// A probe read of a step: its cell and where the value goes.
struct ProbeRead {
  int row, col;
  float* value;
};

// What the hook of the current pass works from; set before the pass.
std::vector<SourceWrite> stepWrites[kMaxFusedSteps];  // step i's writes, sorted by row
std::vector<int> stepWriteRows[kMaxFusedSteps];       // their rows, for the search
std::vector<ProbeRead> stepProbes[kMaxFusedSteps];    // step i's probe reads inside the region
int passStepCount = 0;

// Reads the probes of step s and makes the writes of step s + 1 among the cells handed on.
void readAndWrite(int s, float* plane, int row0, int row1, int col0, int count) {
  for (const ProbeRead& p : stepProbes[s])
    if (row0 <= p.row && p.row <= row1 && col0 <= p.col && p.col < col0 + count)
      *p.value = plane[cellIndex(p.row, p.col)];
  if (s + 1 >= passStepCount) return;
  const std::vector<int>& rows = stepWriteRows[s + 1];
  const std::vector<SourceWrite>& writes = stepWrites[s + 1];
  for (size_t i = std::lower_bound(rows.begin(), rows.end(), row0) - rows.begin(); i < rows.size() && rows[i] <= row1;
       ++i) {
    const int col = static_cast<int>(writes[i].cell % kGridCols);
    if (col0 <= col && col < col0 + count) applySourceWrite(plane, writes[i]);
  }
}

// The loop's values a step changes, and the sources' trigger states.
struct StepState {
  long stepCount;
  int parity;
  float simTime, dopplerShift;
  std::vector<float> triggers;  // slots 1 .. objectCount
};

StepState saveState() {
  StepState s{loop.stepCount, sweep.parity, loop.simTime, loop.dopplerShift, {}};
  const int slots = std::clamp(static_cast<int>(scene.objectCount), 0, kSlotCount - 1);
  s.triggers.assign(triggerState[1], triggerState[1] + static_cast<size_t>(slots) * kSubSources);
  return s;
}

void restoreState(const StepState& s) {
  loop.stepCount = s.stepCount, sweep.parity = s.parity, loop.simTime = s.simTime, loop.dopplerShift = s.dopplerShift;
  if (!s.triggers.empty()) std::memcpy(triggerState[1], s.triggers.data(), s.triggers.size() * sizeof(float));
}

// A look for the field off the floor that resets write near a line the
// region's growth watches: the nearest distance from a row (horizontal) or
// a column of the grid, within reach cells of it, at which either plane
// holds such a cell, in the inclusive rectangle [r0, r1] x [c0, c1]
// (clamped to the grid); reach + 1 when every cell there is at the floor.
struct FloorLook {
  bool horizontal;
  int line, reach, r0, r1, c0, c1;
  std::atomic<int> nearest;
};
FloorLook floorLooks[4];
int floorLookCount = 0;

// Whether cells [c0, c1] of a row of a plane are all at the floor.
bool atFloor(const float* p, int c0, int c1) {
  bool off = false;
  for (int c = c0; c <= c1; ++c) off |= p[c] != kFieldFloor;
  return !off;
}

// Looks at rows [begin, end) for every look; the threads share the rows.
void lookForField(int begin, int end) {
  for (int i = 0; i < floorLookCount; ++i) {
    FloorLook& l = floorLooks[i];
    int nearest = l.nearest.load(std::memory_order_relaxed);
    for (int r = std::max(begin, l.r0); r <= std::min(end - 1, l.r1); ++r) {
      if (l.horizontal && std::abs(r - l.line) >= nearest) continue;
      for (const float* plane : {fieldA, fieldB}) {
        const float* p = plane + cellIndex(r, 0);
        if (l.horizontal) {
          if (!atFloor(p, l.c0, l.c1)) nearest = std::abs(r - l.line);
        } else if (!atFloor(p, l.c0, l.c1)) {
          for (int c = l.c0; c <= l.c1; ++c)
            if (p[c] != kFieldFloor) nearest = std::min(nearest, std::abs(c - l.line));
        }
      }
    }
    for (int seen = l.nearest.load(std::memory_order_relaxed);
         nearest < seen && !l.nearest.compare_exchange_weak(seen, nearest, std::memory_order_relaxed);) {
    }
  }
}

// Adds a look (see FloorLook).
void addFloorLook(bool horizontal, int line, int reach, int r0, int r1, int c0, int c1) {
  FloorLook& l = floorLooks[floorLookCount++];
  l.horizontal = horizontal, l.line = line, l.reach = reach;
  l.r0 = std::max(r0, 0), l.r1 = std::min(r1, kGridRows - 1);
  l.c0 = std::max(c0, 0), l.c1 = std::min(c1, kGridCols - 1);
  l.nearest.store(reach + 1, std::memory_order_relaxed);
}

// The most steps, up to steps, after none of which the region's growth
// changes anything: a side already at the grid's edge cannot move, and the
// others move only when the field leaves the floor on a line 32 cells
// inside them. A cell and its old value at the floor, with every cell the
// rule reads, stay there, so a line stays at the floor for as many steps
// as the field is at the floor within twice that many cells of it (the
// rule's reach is two cells a step).
int stepsGrowthStill(int steps) {
  const ActiveRegion& g = activeRegion;
  const int a0 = g.colMin + 32, a1 = g.colMax - 32, b0 = g.rowMin + 32, b1 = g.rowMax - 32;
  const int d = 2 * steps;
  floorLookCount = 0;
  if (a0 <= a1) {
    if (g.rowMin != kRegionRowLow) addFloorLook(true, b0, d, b0 - d, b0 + d, a0 - d, a1 + d);
    if (g.rowMax != kRegionRowHigh) addFloorLook(true, b1, d, b1 - d, b1 + d, a0 - d, a1 + d);
  }
  if (b0 <= b1) {
    if (g.colMin != kRegionColLow) addFloorLook(false, a0, d, b0 - d, b1 + d, a0 - d, a0 + d);
    if (g.colMax != kRegionColHigh) addFloorLook(false, a1, d, b0 - d, b1 + d, a1 - d, a1 + d);
  }
  int nearest = d + 1;
  if (floorLookCount > 0) {
    int first = kGridRows, last = -1;
    for (int i = 0; i < floorLookCount; ++i)
      first = std::min(first, floorLooks[i].r0), last = std::max(last, floorLooks[i].r1);
    // The columns' looks read a few cells of thousands of rows, each from memory: the threads share them.
    if (first <= last) runOnWorkers(lookForField, first, last + 1);
    for (int i = 0; i < floorLookCount; ++i) nearest = std::min(nearest, floorLooks[i].nearest.load());
  }
  // The field off the floor nearest cells away reaches the line after (nearest + 1) / 2 steps.
  return std::min(steps, (nearest - 1) / 2);
}

// Whether a source's write lies within d cells of a line the growth looks at, on a side that can move.
bool nearGrowthLine(const SourceWrite& w, int d) {
  const ActiveRegion& g = activeRegion;
  const int r = static_cast<int>(w.cell / kGridCols), c = static_cast<int>(w.cell % kGridCols);
  auto near = [d](int v, int line) { return v >= line - d && v <= line + d; };
  return (g.rowMin != kRegionRowLow && near(r, g.rowMin + 32)) || (g.rowMax != kRegionRowHigh && near(r, g.rowMax - 32)) ||
         (g.colMin != kRegionColLow && near(c, g.colMin + 32)) || (g.colMax != kRegionColHigh && near(c, g.colMax - 32));
}

// Counts the step and moves time and drift on, as the main loop's step does first.
void startStep() {
  ++loop.stepCount;
  sweep.parity ^= 1;
  loop.simTime += loop.timeStep;
  loop.dopplerShift += scene.dopplerSpeed;
}

}  // namespace

int advanceStepsFused(int steps, const std::vector<ProbeCell>& probes, std::vector<FusedStepReads>& reads) {
  steps = std::min(steps, std::min(runStepsPerPass, kMaxFusedSteps));
  if (steps < 2 || workerCount() < runFuseFromThreads || !canFuseSteps() || scene.observerEnabled == 1 ||
      boundsMode == 1)
    return 0;
  const ActiveRegion& g = activeRegion;
  const ActiveRegion start = g;
  const int startParity = sweep.parity;
  steps = stepsGrowthStill(steps);
  if (steps < 2) return 0;
  reads.assign(static_cast<size_t>(steps), FusedStepReads{});
  SourceWriteLog log;
  int fused = 0;
  for (; fused < steps; ++fused) {
    const StepState before = saveState();
    startStep();
    log.writes.clear();
    log.fieldLooked = false;
    sourceWriteLog = &log;
    injectSources();
    sourceWriteLog = nullptr;
    bool near = false;
    for (const SourceWrite& w : log.writes) near |= nearGrowthLine(w, 2 * steps + 2);
    if (log.fieldLooked || near || g.colMin != start.colMin || g.colMax != start.colMax || g.rowMin != start.rowMin ||
        g.rowMax != start.rowMax) {
      restoreState(before);
      activeRegion = start;
      break;
    }
    std::vector<SourceWrite>& w = stepWrites[fused];
    w = log.writes;
    std::stable_sort(w.begin(), w.end(), [](const SourceWrite& x, const SourceWrite& y) {
      return x.cell / kGridCols < y.cell / kGridCols;
    });
    stepWriteRows[fused].clear();
    for (const SourceWrite& x : w) stepWriteRows[fused].push_back(static_cast<int>(x.cell / kGridCols));
    reads[fused].stepCount = loop.stepCount, reads[fused].simTime = loop.simTime;
    probeCellsNow(probes, reads[fused].where);
  }
  if (fused == 0) return 0;  // the first step's trigger looks at the field, or its source moves the region
  // The first step's writes go into the plane the first step reads, as it stands.
  float* firstPlane = (startParity ^ 1) == 0 ? fieldA : fieldB;
  for (const SourceWrite& w : stepWrites[0]) applySourceWrite(firstPlane, w);
  reads.resize(static_cast<size_t>(fused));
  if (fused == 1) {  // the next step cannot be worked out ahead: this one is swept alone
    advanceField();
    const float* plane = newestPlane();
    for (const auto& [col, row] : reads[0].where) reads[0].values.push_back(plane[cellIndex(row, col)]);
    return 1;
  }
  // The swept columns: the region's, in whole blocks of four.
  const int colEnd = g.colMin + ((g.colMax - g.colMin) / 4 + 1) * 4;
  for (int i = 0; i < fused; ++i) {
    stepProbes[i].clear();
    reads[i].values.assign(reads[i].where.size(), 0.0f);
    // Cells the sweep does not reach hold what their plane held before the pass.
    const float* plane = ((startParity ^ 1 ^ (i + 1)) & 1) == 0 ? fieldA : fieldB;
    for (size_t p = 0; p < reads[i].where.size(); ++p) {
      const auto [col, row] = reads[i].where[p];
      if (g.rowMin <= row && row <= g.rowMax && g.colMin <= col && col < colEnd)
        stepProbes[i].push_back(ProbeRead{row, col, &reads[i].values[p]});
      else
        reads[i].values[p] = plane[cellIndex(row, col)];
    }
  }
  passStepCount = fused;
  const StepState after{loop.stepCount, sweep.parity, loop.simTime, loop.dopplerShift, {}};
  sweep.parity = startParity;  // the pass turns the planes itself, once a step
  advanceFieldSteps(fused, readAndWrite);
  ++runFusedPasses;
  runFusedStepsDone += fused;
  loop.stepCount = after.stepCount, loop.simTime = after.simTime, loop.dopplerShift = after.dopplerShift;
  for (int i = 0; i < fused; ++i) stepWrites[i].clear(), stepProbes[i].clear();
  return fused;
}

}  // namespace kelp

