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
std::vector<ActiveRegion>* runRegionTrace = nullptr;
bool runGrowthInPass = true;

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

// A line the region's growth looks at, 32 cells inside a side that can
// move: a row (horizontal) or a column of the grid, at, whose cells
// [core0, core1] the growth reads now, and [lo, core0) and (core1, hi] once
// the sides at its ends have moved out. A pass that may see the region grow
// notes, for each of its steps that writes plane A (the plane the growth
// reads), which of the three parts hold a cell off the floor.
struct GrowthLine {
  bool horizontal;
  int at, lo, core0, core1, hi;
};
enum { kLowPart = 1, kCorePart = 2, kHighPart = 4 };
GrowthLine growthLines[4];  // the top, bottom, left and right sides' lines
bool lineWatched[4] = {};   // a line is watched when its side can move
bool watchingGrowth = false;
std::atomic<int> lineParts[kMaxFusedSteps][4];

// The parts of a line's cells [from, to] that hold a cell off the floor.
int partsOff(const GrowthLine& l, const float* plane, int from, int to) {
  int parts = 0;
  for (int i = from; i <= to; ++i) {
    const float v = l.horizontal ? plane[cellIndex(l.at, i)] : plane[cellIndex(i, l.at)];
    if (v != kFieldFloor) parts |= i < l.core0 ? kLowPart : i > l.core1 ? kHighPart : kCorePart;
  }
  return parts;
}

// Notes the watched lines' parts off the floor among the cells of step s handed on in plane A.
void noteGrowthLines(int s, const float* plane, int row0, int row1, int col0, int count) {
  for (int i = 0; i < 4; ++i) {
    if (!lineWatched[i]) continue;
    const GrowthLine& l = growthLines[i];
    int parts = 0;
    if (l.horizontal && row0 <= l.at && l.at <= row1)
      parts = partsOff(l, plane, std::max(l.lo, col0), std::min(l.hi, col0 + count - 1));
    else if (!l.horizontal && col0 <= l.at && l.at < col0 + count)
      parts = partsOff(l, plane, std::max(l.lo, row0), std::min(l.hi, row1));
    if (parts != 0) lineParts[s][i].fetch_or(parts, std::memory_order_relaxed);
  }
}

// Reads the probes of step s and makes the writes of step s + 1 among the cells handed on.
void readAndWrite(int s, float* plane, int row0, int row1, int col0, int count) {
  if (watchingGrowth && plane == fieldA) noteGrowthLines(s, plane, row0, row1, col0, count);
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

// Runs the looks added, the threads sharing their rows (the columns' looks
// read a few cells of thousands of rows, each from memory).
void runFloorLooks() {
  int first = kGridRows, last = -1;
  for (int i = 0; i < floorLookCount; ++i)
    first = std::min(first, floorLooks[i].r0), last = std::max(last, floorLooks[i].r1);
  if (first <= last) runOnWorkers(lookForField, first, last + 1);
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
  runFloorLooks();
  int nearest = d + 1;
  for (int i = 0; i < floorLookCount; ++i) nearest = std::min(nearest, floorLooks[i].nearest.load());
  // The field off the floor nearest cells away reaches the line after (nearest + 1) / 2 steps.
  return std::min(steps, (nearest - 1) / 2);
}

// Region g with every side moved out as a growth moves it (a side at the grid's edge stays).
ActiveRegion movedOut(const ActiveRegion& g) {
  return ActiveRegion{std::max(g.colMin - 32, kRegionColLow), std::min(g.colMax + 32, kRegionColHigh),
                      std::max(g.rowMin - 32, kRegionRowLow), std::min(g.rowMax + 32, kRegionRowHigh)};
}

// Sets the growth lines of region g.
void setGrowthLines(const ActiveRegion& g) {
  const int a0 = g.colMin + 32, a1 = g.colMax - 32, b0 = g.rowMin + 32, b1 = g.rowMax - 32;
  // Where each line's ends go when the side there moves out.
  const ActiveRegion out = movedOut(g);
  const int a0out = out.colMin + 32, a1out = out.colMax - 32, b0out = out.rowMin + 32, b1out = out.rowMax - 32;
  growthLines[0] = GrowthLine{true, b0, a0out, a0, a1, a1out};
  growthLines[1] = GrowthLine{true, b1, a0out, a0, a1, a1out};
  growthLines[2] = GrowthLine{false, a0, b0out, b0, b1, b1out};
  growthLines[3] = GrowthLine{false, a1, b0out, b0, b1, b1out};
  lineWatched[0] = g.rowMin != kRegionRowLow;
  lineWatched[1] = g.rowMax != kRegionRowHigh;
  lineWatched[2] = g.colMin != kRegionColLow;
  lineWatched[3] = g.colMax != kRegionColHigh;
}

// Whether the region may grow inside a pass: the cells a growth would add
// to the sweep, with every cell they read, are at the floor in both planes,
// so the steps that would sweep them after the growth leave them there, and
// a pass that does not sweep them gives the same field. (The cells of the
// region near its sides stay at the floor too: the field reaches them no
// sooner than 14 steps after it reaches a line 32 cells inside.) Worked out
// once for each region; cells outside the region change only when it grows.
ActiveRegion quietRegion{-1, -1, -1, -1};
bool quietAround = false;

bool regionMayGrowInPass() {
  const ActiveRegion& g = activeRegion;
  if (g.colMin == quietRegion.colMin && g.colMax == quietRegion.colMax && g.rowMin == quietRegion.rowMin &&
      g.rowMax == quietRegion.rowMax)
    return quietAround;
  quietRegion = g;
  quietAround = false;
  if (g.colMax - g.colMin < 64 || g.rowMax - g.rowMin < 64) return false;  // lines ahead of each other: step by step
  // The region as it would be with every side that can move moved out, and two cells more.
  const ActiveRegion out = movedOut(g);
  const int c0 = out.colMin - 2, c1 = out.colMax + 2, r0 = out.rowMin - 2, r1 = out.rowMax + 2;
  // Rectangles looked at as columns c0..c1 at distance < width + 1 from their first column.
  floorLookCount = 0;
  auto look = [](int ra, int rb, int ca, int cb) { addFloorLook(false, ca, cb - ca + 1, ra, rb, ca, cb); };
  if (g.rowMin != kRegionRowLow) look(r0, g.rowMin + 2, c0, c1);
  if (g.rowMax != kRegionRowHigh) look(g.rowMax - 2, r1, c0, c1);
  if (g.colMin != kRegionColLow) look(r0, r1, c0, g.colMin + 2);
  if (g.colMax != kRegionColHigh) look(r0, r1, g.colMax - 2, c1);
  runFloorLooks();
  quietAround = true;
  for (int i = 0; i < floorLookCount; ++i) quietAround &= floorLooks[i].nearest.load() > floorLooks[i].reach;
  return quietAround;
}

// The region after steps steps of a pass from region g, each followed by
// one growth as growRegion makes it, from the parts of the lines the pass
// noted; parts[s] is what plane A held on the lines after step s. A side
// that moved cannot move again in the pass: its new line lies 32 cells
// further out, which the field, two cells a step, does not reach in eight.
ActiveRegion grownInPass(ActiveRegion g, const int (*parts)[4], int steps) {
  const ActiveRegion start = g;
  auto sideOf = [](const ActiveRegion& r, int i) {
    return i == 0 ? r.rowMin : i == 1 ? r.rowMax : i == 2 ? r.colMin : r.colMax;
  };
  for (int s = 0; s < steps; ++s) {
    if (runRegionTrace && s > 0) runRegionTrace->push_back(g);
    const ActiveRegion before = g;
    // Whether line i, on a side not yet moved, holds a cell off the floor along its cells [from, to] now.
    growRegionWhere(g, [&](int i, int, int from, int to) {
      if (!lineWatched[i] || sideOf(before, i) != sideOf(start, i)) return false;
      const GrowthLine& l = growthLines[i];
      const int p = parts[s][i];
      return (p & kCorePart) != 0 || ((p & kLowPart) != 0 && from < l.core0) || ((p & kHighPart) != 0 && to > l.core1);
    });
  }
  if (runRegionTrace && steps > 0) runRegionTrace->push_back(g);
  return g;
}

// Whether a source's write lies within d cells of a line the growth looks at, on a side that can move.
bool nearGrowthLine(const SourceWrite& w, int d) {
  const ActiveRegion& g = activeRegion;
  const int r = static_cast<int>(w.cell / kGridCols), c = static_cast<int>(w.cell % kGridCols);
  auto near = [d](int v, int line) { return v >= line - d && v <= line + d; };
  return (g.rowMin != kRegionRowLow && near(r, g.rowMin + 32)) || (g.rowMax != kRegionRowHigh && near(r, g.rowMax - 32)) ||
         (g.colMin != kRegionColLow && near(c, g.colMin + 32)) || (g.colMax != kRegionColHigh && near(c, g.colMax - 32));
}

// Whether step i of a pass that starts at parity startParity writes plane A
// (the planes take turns: the step reads the one it does not write).
bool stepWritesA(int startParity, int i) { return ((startParity ^ i) & 1) == 0; }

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
  // Where the cells around the region are quiet, the pass follows the
  // region's growth step by step; else it stops short of any growth.
  const bool growInPass = runGrowthInPass && regionMayGrowInPass();
  if (!growInPass) {
    steps = stepsGrowthStill(steps);
    if (steps < 2) return 0;
  }
  reads.assign(static_cast<size_t>(steps), FusedStepReads{});
  const int colEnd = g.colMin + sweptColumns(g);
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
    for (const SourceWrite& w : log.writes) {
      near |= nearGrowthLine(w, 2 * steps + 2);
      // A later step's writes are made as the pass hands on their cells, so they must lie where it sweeps.
      const int r = static_cast<int>(w.cell / kGridCols), c = static_cast<int>(w.cell % kGridCols);
      near |= fused > 0 && !(g.rowMin <= r && r <= g.rowMax && g.colMin <= c && c < colEnd);
    }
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
  float* firstPlane = stepWritesA(startParity, 0) ? fieldB : fieldA;
  for (const SourceWrite& w : stepWrites[0]) applySourceWrite(firstPlane, w);
  reads.resize(static_cast<size_t>(fused));
  if (fused == 1) {  // the next step cannot be worked out ahead: this one is swept alone
    advanceField();
    const float* plane = newestPlane();
    for (const auto& [col, row] : reads[0].where) reads[0].values.push_back(plane[cellIndex(row, col)]);
    return 1;
  }
  for (int i = 0; i < fused; ++i) {
    stepProbes[i].clear();
    reads[i].values.assign(reads[i].where.size(), 0.0f);
    // Cells the sweep does not reach hold what their plane held before the pass.
    const float* plane = stepWritesA(startParity, i) ? fieldA : fieldB;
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
  if (growInPass) {
    setGrowthLines(start);
    for (int i = 0; i < fused; ++i)
      for (auto& p : lineParts[i]) p.store(0, std::memory_order_relaxed);
  }
  // What plane A holds on the lines before the pass, as the growth after a first step that writes plane B reads it.
  int before[4] = {};
  if (growInPass && !stepWritesA(startParity, 0))
    for (int i = 0; i < 4; ++i)
      if (lineWatched[i]) before[i] = partsOff(growthLines[i], fieldA, growthLines[i].lo, growthLines[i].hi);
  watchingGrowth = growInPass;
  advanceFieldSteps(fused, readAndWrite);
  watchingGrowth = false;
  if (growInPass) {
    // After a step that writes plane B, plane A holds what it held after the step before.
    int parts[kMaxFusedSteps][4];
    for (int i = 0; i < fused; ++i)
      for (int l = 0; l < 4; ++l)
        parts[i][l] = stepWritesA(startParity, i) ? lineParts[i][l].load(std::memory_order_relaxed)
                      : i == 0                    ? before[l]
                                                  : parts[i - 1][l];
    // The growth after the last step is the runner's own, from the planes as they are.
    activeRegion = grownInPass(start, parts, fused - 1);
  } else if (runRegionTrace) {
    runRegionTrace->insert(runRegionTrace->end(), static_cast<size_t>(fused - 1), start);
  }
  ++runFusedPasses;
  runFusedStepsDone += fused;
  loop.stepCount = after.stepCount, loop.simTime = after.simTime, loop.dopplerShift = after.dopplerShift;
  for (int i = 0; i < fused; ++i) stepWrites[i].clear(), stepProbes[i].clear();
  return fused;
}

}  // namespace kelp

