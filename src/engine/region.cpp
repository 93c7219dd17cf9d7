// The active region's growth, the area fills, the absorbing border and the
// medium-wide coefficients' values. The fills write 32-cell blocks from the area's
// first column on, so the last block of a row may run into the first cells
// of the next row; the grid's rows are split over the worker pool.
#include "engine/region.h"

#include <algorithm>
#include <cmath>

#include "core/defaults.h"
#include "core/loop.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/tiles.h"
#include "platform/platform.h"

namespace kelp {

ActiveRegion activeRegion;
SourceBounds sourceBounds;
int boundsMode = 0;              // 0 or 1
FillArea fillArea;

// Resets the run: step counter, simulation time and the start of the run's clock.
void resetRun() {
  loop.simTime = 0.0f;
  loop.stepCount = 0;
  loop.runStartTime = static_cast<float>(clockSeconds());
}

// Whether a field value has left the floor that resets write: outside the
// waves every cell holds exactly that, and the sweep keeps it there, so the
// first trace of a wave, however weak, moves the side before it reaches it.
static inline bool beyondThreshold(float v) { return v != kFieldFloor; }

// Whether any cell of row r, columns c0..c1, of plane A has left the floor.
static bool rowBeyond(int r, int c0, int c1) {
  const float* p = fieldA + cellIndex(r, 0);
  bool hit = false;
  for (int c = c0; c <= c1; ++c) hit |= beyondThreshold(p[c]);
  return hit;
}

// Whether any cell of column c, rows r0..r1, of plane A has left the floor.
static bool columnBeyond(int c, int r0, int r1) {
  for (int r = r0; r <= r1; ++r)
    if (beyondThreshold(fieldA[cellIndex(r, c)])) return true;
  return false;
}

// One growth pass of the region.
void growRegion() {
  growRegionWhere(activeRegion, [](int side, int line, int from, int to) {
    return side < 2 ? rowBeyond(line, from, to) : columnBeyond(line, from, to);
  });
}

// Widens the region where a source writes close to or past a side: the
// patch must lie inside the growth bands, or its wave would reach the side
// unseen. A source faster than the growth is followed this way.
void coverWrittenPatch(int cx, int cy) {
  ActiveRegion& g = activeRegion;
  if (cx - 2 <= g.colMin + 32) g.colMin = std::max(kRegionColLow, cx - 66);
  if (cx + 2 >= g.colMax - 32) g.colMax = std::min(kRegionColHigh, cx + 66);
  if (cy - 2 <= g.rowMin + 32) g.rowMin = std::max(kRegionRowLow, cy - 66);
  if (cy + 2 >= g.rowMax - 32) g.rowMax = std::min(kRegionRowHigh, cy + 66);
}

// Selects the whole grid.
void selectWholeGrid() { fillArea = FillArea{0, 7165, 0, 10237}; }

// Clamps the fill area to the grid's interior.
void clampArea() {
  fillArea.areaColMin = std::max(fillArea.areaColMin, 2);
  fillArea.areaRowMin = std::max(fillArea.areaRowMin, 2);
  fillArea.areaColMax = std::min(fillArea.areaColMax, 10237);
  fillArea.areaRowMax = std::min(fillArea.areaRowMax, 7165);
}

// Selects the active region.
void selectActiveArea() {
  fillArea = FillArea{activeRegion.rowMin, activeRegion.rowMax, activeRegion.colMin, activeRegion.colMax};
  clampArea();
}

// What the rows of the current fill write; set before the workers run.
static float* fillPlanes[4];
static float fillValues[4];
static int fillPlaneCount = 0;

// Fills rows [begin, end) of the area in 32-cell blocks.
static void fillRows(int begin, int end) {
  const int c0 = fillArea.areaColMin, c1 = fillArea.areaColMax;
  for (int r = begin; r < end; ++r) {
    const size_t rowStart = cellIndex(r, 0);
    for (int c = c0; c <= c1; c += 32)
      for (int p = 0; p < fillPlaneCount; ++p) std::fill_n(fillPlanes[p] + rowStart + c, 32, fillValues[p]);
  }
}

// Runs the prepared fill over the area's rows.
static void runFill() {
  const FillArea& f = fillArea;
  if (f.areaColMax < f.areaColMin) return;
  runOnWorkers(fillRows, f.areaRowMin, f.areaRowMax + 1);
  bool field = false;
  for (int p = 0; p < fillPlaneCount; ++p) field |= fillPlanes[p] == fieldA || fillPlanes[p] == fieldB;
  // The layer's memory follows the field: a cleared cell remembers nothing.
  if (field) clearLayerMemory(f.areaRowMin, f.areaRowMax, f.areaColMin, f.areaColMax + 31);
  bool maps = false;
  for (int p = 0; p < fillPlaneCount; ++p) maps |= fillPlanes[p] == indexMap || fillPlanes[p] == dampingMap;
  if (!maps) return;
  // The last block of a row may run 31 cells on, into the first cells of the next row.
  markMapsChanged(f.areaRowMin, f.areaRowMax, f.areaColMin, f.areaColMax + 31);
  markMapsChanged(f.areaRowMin + 1, f.areaRowMax + 1, 0, 31);
}

// Prepares one plane and its value for the next fill.
static void fillWith(float* plane, float value) {
  fillPlanes[fillPlaneCount] = plane;
  fillValues[fillPlaneCount] = value;
  ++fillPlaneCount;
}

// Writes the field floor into both field planes over the area.
void clearField() {
  fillPlaneCount = 0;
  fillWith(fieldA, kFieldFloor);
  fillWith(fieldB, kFieldFloor);
  runFill();
  resetRun();
}

// Writes a value into the IndexMap over the area.
void fillIndexMap(float value) {
  fillPlaneCount = 0;
  fillWith(indexMap, value);
  runFill();
}

// Writes a value into the DampingMap over the area.
void fillDampingMap(float value) {
  fillPlaneCount = 0;
  fillWith(dampingMap, value);
  runFill();
}

// Resets both field planes and both maps over the area in one pass.
void fillAllPlanes(float index, float damping) {
  fillPlaneCount = 0;
  fillWith(fieldA, kFieldFloor);
  fillWith(fieldB, kFieldFloor);
  fillWith(indexMap, index);
  fillWith(dampingMap, damping);
  runFill();
}

// Writes the border frame as 128 concentric rings.
void applyAbsorbingBorder(int kind, float plainDamping) {
  setBorderKind(kind);
  markMapsChanged(2, 129, 2, 10237);
  markMapsChanged(7038, 7165, 2, 10237);
  markMapsChanged(2, 7165, 2, 129);
  markMapsChanged(2, 7165, 10110, 10237);
  for (int i = 0; i < 128; ++i) {
    const float v = borderKind == kBorderPml ? (i == 0 ? 0.0f : plainDamping) : dampingRamp[i];
    std::fill(dampingMap + cellIndex(2 + i, 2 + i), dampingMap + cellIndex(2 + i, 10237 - i) + 1, v);
    std::fill(dampingMap + cellIndex(7165 - i, 2 + i), dampingMap + cellIndex(7165 - i, 10237 - i) + 1, v);
    for (int r = 2 + i; r <= 7165 - i; ++r) {
      dampingMap[cellIndex(r, 2 + i)] = v;
      dampingMap[cellIndex(r, 10237 - i)] = v;
    }
  }
}

}  // namespace kelp
