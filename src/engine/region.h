// The active region that the sweep covers, its reset from the sources and
// its growth with the waves; the rectangular fills of the field planes and
// the two maps; the absorbing border; the medium-wide coefficients. The
// resets that re-arm the sources or follow the view are in scene/resets.h.
#pragma once

namespace kelp {

struct ActiveRegion {
  int colMin = 5086;  // first swept column, >= 3
  int colMax = 5150;  // last swept column, <= 10236
  int rowMin = 3550;  // first swept row, >= 3
  int rowMax = 3614;  // last swept row, <= 7164
};

struct SourceBounds {
  int colMin = 100000;   // 100000 while empty
  int colMax = -100000;  // -100000 while empty
  int rowMin = 100000;
  int rowMax = -100000;
};

struct FillArea {
  int areaRowMin = 0;  // inclusive rows and columns of the next fill
  int areaRowMax = 0;
  int areaColMin = 0;
  int areaColMax = 0;
};

constexpr int kRegionColLow = 3;
constexpr int kRegionColHigh = 10236;
constexpr int kRegionRowLow = 3;
constexpr int kRegionRowHigh = 7164;
constexpr float kDopplerScale = 0.50096f;  // v/c to cells per step

extern ActiveRegion activeRegion;
extern SourceBounds sourceBounds;
extern int boundsMode;       // 1 while the sources only record the cells they would write
extern FillArea fillArea;

// Columns the sweep covers from the region's first: the region's, in whole
// blocks of four (0 when it has none).
inline int sweptColumns(const ActiveRegion& g) {
  return g.colMax >= g.colMin ? ((g.colMax - g.colMin) / 4 + 1) * 4 : 0;
}

// The growth rule: each side whose line, 32 cells inside it, holds field
// off the floor moves out by 32 cells, within the grid. off(side, line,
// from, to) tells it of a side (0 top, 1 bottom: row line, columns
// [from, to]; 2 left, 3 right: column line, rows [from, to]).
template <class Off>
void growRegionWhere(ActiveRegion& g, Off off) {
  const int a0 = g.colMin + 32, a1 = g.colMax - 32;
  const int b0 = g.rowMin + 32, b1 = g.rowMax - 32;
  if (a0 <= a1) {
    if (off(0, b0, a0, a1)) g.rowMin = b0 - 64;
    if (off(1, b1, a0, a1)) g.rowMax = b1 + 64;
  }
  if (b0 <= b1) {
    if (off(2, a0, b0, b1)) g.colMin = a0 - 64;
    if (off(3, a1, b0, b1)) g.colMax = a1 + 64;
  }
  g.colMin = g.colMin > kRegionColLow ? g.colMin : kRegionColLow;
  g.colMax = g.colMax < kRegionColHigh ? g.colMax : kRegionColHigh;
  g.rowMin = g.rowMin > kRegionRowLow ? g.rowMin : kRegionRowLow;
  g.rowMax = g.rowMax < kRegionRowHigh ? g.rowMax : kRegionRowHigh;
}

// Widens each side of the region where the field 32 cells inside it has left the floor.
void growRegion();

// Widens the region so that the patch around a written point lies past its growth bands.
void coverWrittenPatch(int cx, int cy);

// Selects the whole grid, rows 0..7165 and columns 0..10237.
void selectWholeGrid();
// Selects the active region, clamped.
void selectActiveArea();
// Clamps the fill area to rows 2..7165 and columns 2..10237.
void clampArea();

// Writes the field floor into both field planes over the area and resets the run.
void clearField();
// Writes a value into the IndexMap over the area (the scene's indexFill).
void fillIndexMap(float value);
// Writes a value into the DampingMap over the area (the scene's dampingFill).
void fillDampingMap(float value);
// Resets both field planes and both maps over the area in one pass.
void fillAllPlanes(float index, float damping);
// Makes the border frame of a kind (engine/pml.h) and writes its 128 rings
// into the DampingMap: the damping ramp, or the plain medium's damping
// inside a frozen outer ring for the matched layer.
void applyAbsorbingBorder(int kind, float plainDamping);
// Resets the run: step counter, simulation time, start time.
void resetRun();

}  // namespace kelp
