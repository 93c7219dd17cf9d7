// The raster primitives: the segment walk and its border clamp, the
// priority rule, the index profiles, slot order and where new objects land.
#include "scene/medium.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "../support.h"
#include "core/workers.h"
#include "engine/tiles.h"
#include "engine/field.h"
#include "engine/region.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "scene/surfaces.h"

namespace kelp {
namespace {

float indexAt(int row, int col) { return indexMap[cellIndex(row, col)]; }

// Sets an unrotated frame at a grid cell with a value and rule.
void frameAt(float x, float y, float value, int mode) {
  rasterOriginX = x, rasterOriginY = y;
  rasterCos = 1.0f, rasterSin = 0.0f;
  rasterValue = value;
  priorityMode = mode;
}

// Counts the cells of a rectangle that differ from the background.
int drawnCells(int r0, int r1, int c0, int c1) {
  int n = 0;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c) n += indexAt(r, c) != scene.indexFill;
  return n;
}

TEST(MediumRaster, EmptyTableLeavesTheFillAndAsksForARedraw) {
  freshProgram();
  view.redrawAll = 0;
  const uint64_t before = hashPlane(indexMap, 3000, 3100, 5000, 5100);
  rebuildMedium();
  EXPECT_EQ(view.redrawAll, 1);
  EXPECT_EQ(hashPlane(indexMap, 3000, 3100, 5000, 5100), before);
}

TEST(MediumRaster, ZeroLengthSegmentPlotsOneBlock) {
  freshProgram();
  frameAt(1000, 1000, 0.5f, kPriorityOff);
  drawSegment(0.2f, -0.3f, 0.2f, -0.3f);
  EXPECT_EQ(drawnCells(990, 1010, 990, 1010), 4);
  EXPECT_EQ(indexAt(1001, 1001), 0.5f * scene.reactionBase);
}

TEST(MediumRaster, RotatedFrameMapsLocalAxes) {
  freshProgram();
  frameAt(2000, 2000, 0.5f, kPriorityOff);
  rasterCos = 0.0f, rasterSin = 1.0f;  // 90 degrees: u points up, v points right
  drawSegment(10, 0, 10, 0);
  drawSegment(0, 20, 0, 20);
  EXPECT_NE(indexAt(1990, 2000), scene.indexFill);
  EXPECT_NE(indexAt(2000, 2020), scene.indexFill);
}

struct OffGridCase {
  const char* name;
  float ua, va, ub, vb;
  int row, col;        // a cell the walk must reach
  int rowOut, colOut;  // a cell it must not reach
};

TEST(MediumRaster, WalksOffTheGridFollowTheBorder) {
  const OffGridCase cases[] = {
      // starts 52 columns left of the grid: starts at column 2 and keeps its 70 steps
      {"starts off the left", -50, 100, 20, 100, 100, 72, 100, 74},
      {"runs off the right", 10200, 500, 10300, 500, 500, 10238, 501, 10200 - 1},
      {"runs off the bottom", 100, 7150, 110, 7200, 7166, 110, 7140, 100},
      {"starts above the top", 300, -40, 300, 10, 2, 300, 54, 300},
  };
  for (const OffGridCase& c : cases) {
    SCOPED_TRACE(c.name);
    freshProgram();
    // nothing lands outside columns 2..10238 and rows 2..7166
    const int edgeRow = c.row < 7166 ? c.row : 7166, edgeCol = c.col < 10238 ? c.col : 10238;
    const float above = indexAt(1, edgeCol), right = indexAt(edgeRow, 10239), below = indexAt(7167, edgeCol);
    frameAt(0, 0, 0.0f, kPriorityOff);
    drawSegment(c.ua, c.va, c.ub, c.vb);
    EXPECT_EQ(indexAt(c.row, c.col), 0.0f);
    EXPECT_EQ(indexAt(c.rowOut, c.colOut), scene.indexFill);
    EXPECT_EQ(indexAt(1, edgeCol), above);
    EXPECT_EQ(indexAt(edgeRow, 10239), right);
    EXPECT_EQ(indexAt(7167, edgeCol), below);
  }
}

struct PriorityCase {
  const char* name;
  float before;  // index already in the cell
  float drawn;      // index drawn
  int mode;
  float expected;
};

TEST(MediumRaster, PriorityRuleAgainstTheCell) {
  const PriorityCase cases[] = {
      {"Off replaces", 1.0f, 1.5f, kPriorityOff, 1.5f},
      {"If < lower", 1.0f, 0.5f, kPriorityIfLower, 0.5f},
      {"If < higher", 1.0f, 1.2f, kPriorityIfLower, 1.0f},
      {"If < equal", 1.0f, 1.0f, kPriorityIfLower, 1.0f},
      {"If > index 1 over background", 1.0f, 1.0f, kPriorityIfGreater, 1.0f},
      {"If > lower", 1.0f, 0.5f, kPriorityIfGreater, 1.0f},
      {"If > over an object", 0.3f, 0.5f, kPriorityIfGreater, 0.5f},
      {"If < over an object", 0.3f, 0.5f, kPriorityIfLower, 0.3f},
  };
  freshProgram();
  for (const PriorityCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (int r = 500; r <= 501; ++r)
      for (int col = 500; col <= 501; ++col) indexMap[cellIndex(r, col)] = c.before * scene.reactionBase;
    frameAt(500, 500, c.drawn, c.mode);
    drawSegment(0, 0, 0, 0);
    EXPECT_EQ(indexAt(500, 500), c.expected * scene.reactionBase);
    EXPECT_EQ(indexAt(501, 501), c.expected * scene.reactionBase);
  }
}

// Puts a small uniform plane layer in a slot.
void putLayer(int slot, float index, int priority) {
  scene.objectCount = slot > scene.objectCount ? slot : scene.objectCount;
  setObjectTypeName(slot, "surface plane");
  setObjectKind(slot, "objet");
  const float params[] = {4000, 3000, 40, 20, 0, index, index, 1, static_cast<float>(priority)};
  for (int k = 0; k <= 8; ++k) objectParam(k, slot) = params[k];
  scene.objectLastParam[slot] = 8;
}

// Exchanges two slots as the order commands do.
void swapSlots(int a, int b) {
  std::swap(scene.objectTypeName[a], scene.objectTypeName[b]);
  std::swap(scene.objectKind[a], scene.objectKind[b]);
  for (int k = 0; k < kParamCount; ++k) std::swap(objectParam(k, a), objectParam(k, b));
}

TEST(MediumRaster, SlotOrderDecidesWithOffButNotWithIfLower) {
  const int rules[] = {kPriorityOff, kPriorityIfLower};
  for (int rule : rules) {
    SCOPED_TRACE(rule);
    freshProgram();
    putLayer(1, 0.3f, rule);
    putLayer(2, 0.6f, rule);
    resetIndexMap();
    rebuildMedium();
    const float first = indexAt(2995, 4000);
    swapSlots(1, 2);
    resetIndexMap();
    rebuildMedium();
    const float second = indexAt(2995, 4000);
    if (rule == kPriorityOff) {
      EXPECT_FLOAT_EQ(first, 0.6f * scene.reactionBase);
      EXPECT_FLOAT_EQ(second, 0.3f * scene.reactionBase);
    } else {
      EXPECT_FLOAT_EQ(first, 0.3f * scene.reactionBase);
      EXPECT_FLOAT_EQ(second, 0.3f * scene.reactionBase);
    }
  }
}

TEST(MediumRaster, ObjectsScaleByTheBaseNotByTheBackground) {
  freshProgram();
  scene.indexFill = 0.5f * scene.reactionBase;
  putLayer(1, 0.8f, kPriorityOff);
  resetIndexMap();
  rebuildMedium();
  EXPECT_FLOAT_EQ(indexAt(2995, 4000), 0.8f * scene.reactionBase);
  EXPECT_EQ(indexAt(3100, 4000), 0.5f * scene.reactionBase);
}

// A surface of a table used to compare rebuilds: its type, place and parameters from 2 on.
struct TableSurface {
  const char* type;
  float x, y;
  std::vector<float> params;
};

// Large and small surfaces of every type, across and off the grid. The
// plane in slot 6 covers every row above 3000, so there whatever the objects
// before it wrote is replaced; of those, the ones of index 0 put the field at rest.
std::vector<TableSurface> mixedTable() {
  return {
      {"surface circulaire", 5000.5f, 3300.5f, {3000, 3000, 30, 0.25f, 1, 3, 0, 0}},
      {"surface circulaire", 2000, 1500, {300, 180, 10, 0.2f, 0.9f, 1, 2, 1}},
      {"surface circulaire", -3000, 9000, {20000, 5000, 17, 0.1f, 0.6f, 2, 1, 0}},
      {"surface circulaire", 6000, 2000, {900, 700, 0, 0, 0, 0, 0, 0}},
      {"surface parabolique", 5000, 1500, {1e8f, 1e8f, 200}},
      {"surface plane", 5000, 3000, {3.4e38f, 3.4e38f, 0, 0.3f, 0.8f, 0, 0}},
      {"surface plane", 8000, 6000, {400, 300, 45, 0.5f, 0.5f, 1, 1}},
      {"surface parabolique", 300, 7000, {256, 128, 300}},  // runs off the bottom left corner
      {"surface triangulaire", 4000, 4000, {4000, 6000, 250, 0.4f, 1}},
      {"surface triangulaire", 10200, 100, {800, 2400, 10, 0.7f, 0}},  // starts off the top right
      {"surface circulaire", 9000, 3000, {2500, 2500, 0, 0, 1, 3, 2, 0}},
      {"surface plane", 8000, 4000, {40000, 600, 20, 0.2f, 0.9f, 1, 0}},  // runs along the side columns
      {"surface triangulaire", 5000, 3000, {30000, 1200, 95, 0.45f, 0}},   // runs along the top and bottom rows
      // steep chords of 1000 cells that start above the grid and go on from its border
      {"surface circulaire", -29000, 100, {30000, 30000, 0, 0.3f, 0.7f, 1, 0, 0}},
      // lines that all end at the far-off limit, so they repeat one another, with values rising line by line
      {"surface plane", 3000, 5000, {3.4e38f, 600, 30, 0.2f, 0.9f, 1, 0}},
      // rings whose chords lie beyond the left (then the right) side and run down it across the
      // top rows, where under "If <" with values rising outwards (under "If >" with values falling)
      // the innermost ring, far from the grid, decides each cell
      {"surface circulaire", -3000, 30, {3200, 3200, 0, 0.2f, 0.9f, 1, 1, 0}},
      {"surface circulaire", 13240, 30, {3200, 3200, 0, 0.9f, 0.2f, 1, 2, 0}},
  };
}

// Surfaces of the largest size a file holds at scattered places, angles and rules.
std::vector<TableSurface> largestTable() {
  static const char* types[4] = {"surface circulaire", "surface plane", "surface parabolique", "surface triangulaire"};
  std::vector<TableSurface> table;
  unsigned seed = 7;
  auto next = [&](float range) { return (seed = seed * 1103515245u + 12345u, float((seed >> 8) % 4096u) / 4096.0f * range); };
  for (int i = 0; i < 8; ++i) {
    const float x = next(10240), y = next(7168), angle = next(360), rule = float(i % 3);
    std::vector<float> p{3.4e38f, 3.4e38f, angle};
    if (i % 4 == 0) p.insert(p.end(), {0.25f, 1, 3, rule, 0});
    if (i % 4 == 1) p.insert(p.end(), {0.25f, 1, 0, rule});
    if (i % 4 == 3) p.insert(p.end(), {0.5f, rule});
    table.push_back({types[i % 4], x, y, p});
  }
  return table;
}

// Hashes the bits of a whole plane, eight bytes at a time in four lanes.
uint64_t hashWhole(const float* plane) {
  uint64_t lane[4] = {1, 2, 3, 4};
  const size_t words = kPlaneCells / 2;
  for (size_t i = 0; i < words; i += 4)
    for (int k = 0; k < 4; ++k) {
      uint64_t bits;
      std::memcpy(&bits, plane + 2 * (i + k), 8);
      lane[k] = (lane[k] ^ bits) * 0x9E3779B97F4A7C15ull;
      lane[k] ^= lane[k] >> 29;
    }
  return lane[0] ^ (lane[1] * 3) ^ (lane[2] * 5) ^ (lane[3] * 7);
}

// What a rebuild leaves: the bits of the index map and of both field planes, and whether the tiles were told.
struct RebuildResult {
  uint64_t index, fieldA, fieldB;
  bool tilesUpToDate;
};

// Draws the table's objects one by one in slot order, each over what the
// ones before it left and outside a rebuild, so none can leave out what a
// later one replaces, a chord that misses a band, or a line that repeats the one before.
void rebuildOneAtATime() {
  for (int slot = 1; slot <= scene.objectCount; ++slot) drawSurface(slot);
}

// Rebuilds a table on the given number of threads over a field in motion
// (drawn whole, or one object at a time) and returns what it left.
RebuildResult rebuildTable(const std::vector<TableSurface>& table, int threads, bool oneAtATime) {
  freshProgram();
  startWorkers(threads);
  for (const TableSurface& t : table) {
    const int slot = placeObject(t.type, "objet", t.x, t.y);
    for (size_t k = 0; k < t.params.size(); ++k) objectParam(static_cast<int>(k) + 2, slot) = t.params[k];
    scene.objectLastParam[slot] = static_cast<int>(t.params.size()) + 1;
  }
  for (int r = 2; r < kGridRows - 2; r += 3)
    for (int c = 2; c < kGridCols - 2; c += 7) fieldA[cellIndex(r, c)] = 0.5f, fieldB[cellIndex(r, c)] = -0.25f;
  resetIndexMap();
  // Cells at 0 before the rebuild, as a drag leaves a mirror's old place outside the view.
  for (int r = 1000; r <= 1600; ++r)
    for (int c = 0; c < kGridCols; ++c) indexMap[cellIndex(r, c)] = 0.0f;
  refreshStaleTiles();
  oneAtATime ? rebuildOneAtATime() : rebuildMedium();
  // Every tile the rebuild changed must have been marked: summarising all of them again changes nothing.
  refreshStaleTiles();
  std::vector<uint8_t> flags(&tilePlainFlag[0][0], &tilePlainFlag[0][0] + sizeof tilePlainFlag);
  std::vector<float> kept(&tileIndex[0][0], &tileIndex[0][0] + kTileGridRows * kTileGridCols);
  markAllMapsChanged();
  refreshStaleTiles();
  bool upToDate = std::equal(flags.begin(), flags.end(), &tilePlainFlag[0][0]);
  for (int t = 0; t < kTileGridRows * kTileGridCols; ++t)
    if (flags[t] != 0 && std::memcmp(&kept[t], &tileIndex[0][0] + t, 4) != 0) upToDate = false;
  RebuildResult result{hashWhole(indexMap), hashWhole(fieldA), hashWhole(fieldB), upToDate};
  startWorkers(0);
  return result;
}

// A box of cells, rows and columns inclusive.
struct CellBox {
  int row0 = kGridRows, row1 = -1, col0 = kGridCols, col1 = -1;
};

// The segment walk as the rule states it: 2 x 2 blocks from the first end,
// the running position held to columns 2..10237 and rows 2..7165 at every
// block. Returns the box of the cells it wrote.
CellBox walkByTheRule(int xa, int ya, int xb, int yb, float value, int mode) {
  int x = xa, y = ya;
  CellBox box;
  const float w = value * scene.reactionBase;
  auto plot = [&] {
    x = std::clamp(x, 2, 10237), y = std::clamp(y, 2, 7165);
    box.row0 = std::min(box.row0, y), box.row1 = std::max(box.row1, y + 1);
    box.col0 = std::min(box.col0, x), box.col1 = std::max(box.col1, x + 1);
    for (int r = y; r <= y + 1; ++r)
      for (int c = x; c <= x + 1; ++c) {
        float& cell = indexMap[cellIndex(r, c)];
        if (mode == kPriorityOff || (mode == kPriorityIfLower && w < cell) || (mode == kPriorityIfGreater && w > cell)) cell = w;
        if (cell == 0.0f) fieldA[cellIndex(r, c)] = fieldB[cellIndex(r, c)] = kFieldFloor;
      }
  };
  int dx = xb - xa, dy = yb - ya;
  const int sx = dx > 0 ? 1 : -1, sy = dy > 0 ? 1 : -1;
  dx = std::abs(dx), dy = std::abs(dy);
  plot();
  const bool alongX = dx > dy;
  const int major = alongX ? dx : dy, minor = alongX ? dy : dx;
  int e = static_cast<int>(std::nearbyint(major * 0.5));
  for (int i = 0; i < major; ++i) {
    (alongX ? x : y) += alongX ? sx : sy;
    e += minor;
    if (e >= major) e -= major, (alongX ? y : x) += alongX ? sy : sx;
    plot();
  }
  return box;
}

// Fills a box of the index map with three values in a pattern, and of the field planes with motion.
void patternedMedium(const CellBox& b) {
  const float values[3] = {0.0f, 0.6f * scene.reactionBase, 1.2f * scene.reactionBase};
  for (int r = b.row0; r <= b.row1; ++r)
    for (int c = b.col0; c <= b.col1; ++c) {
      indexMap[cellIndex(r, c)] = values[(7 * r + c) % 3];
      fieldA[cellIndex(r, c)] = 0.5f, fieldB[cellIndex(r, c)] = -0.25f;
    }
}

// Hashes a box of the index map and of both field planes.
uint64_t hashBox(const CellBox& b) {
  return hashPlane(indexMap, b.row0, b.row1, b.col0, b.col1) ^ hashPlane(fieldA, b.row0, b.row1, b.col0, b.col1) * 3 ^
         hashPlane(fieldB, b.row0, b.row1, b.col0, b.col1) * 5;
}

struct RuleWalkCase {
  const char* name;
  int xa, ya, xb, yb;
};

TEST(MediumRaster, WalksAlongTheBorderWriteWhatTheRuleWrites) {
  // Runs along a border are written as spans; every cell must get what the
  // rule's blocks give it, under each priority rule, and cells of index 0 rest.
  const RuleWalkCase cases[] = {
      {"crosses the top, then runs along it", 50, 300, 9000, -4000},
      {"crosses the bottom steeply, then runs along it", 5000, 7100, 5100, 9000},
      {"starts off the left side", -300, 500, 400, 3000},
      {"runs into the top left corner", 20, 20, -500, -700},
      {"reaches the bottom, then the right side", 3, 5000, 15000, 7200},
      {"held at the right side from its start", 10230, 10, 10300, 7000},
      {"crosses the right side, then runs up it", 10000, 7000, 12000, 1000},
      {"along the top row itself", 9000, 2, 40, 2},
  };
  freshProgram();
  for (const RuleWalkCase& c : cases)
    for (int mode : {kPriorityOff, kPriorityIfLower, kPriorityIfGreater})
      for (float value : {0.0f, 0.9f, 1.5f}) {
        SCOPED_TRACE(testing::Message() << c.name << ", rule " << mode << ", value " << value);
        // The rule's box, widened so that a cell written outside it shows.
        CellBox box = walkByTheRule(c.xa, c.ya, c.xb, c.yb, value, mode);
        box = {std::max(0, box.row0 - 40), std::min(kGridRows - 1, box.row1 + 40), std::max(0, box.col0 - 40),
               std::min(kGridCols - 1, box.col1 + 40)};
        patternedMedium(box);
        walkByTheRule(c.xa, c.ya, c.xb, c.yb, value, mode);
        const uint64_t expected = hashBox(box);
        patternedMedium(box);
        frameAt(0, 0, value, mode);
        drawSegment(static_cast<float>(c.xa), static_cast<float>(c.ya), static_cast<float>(c.xb), static_cast<float>(c.yb));
        EXPECT_EQ(hashBox(box), expected);
      }
}

TEST(MediumRaster, RebuildOnManyThreadsLeavesWhatOneThreadLeaves) {
  // Each thread draws the objects into its own band of rows, leaving out
  // what a later object replaces there; the cells, the field put at rest and
  // the tiles marked must come out as one thread drawing every object in turn leaves them.
  for (const auto& table : {mixedTable(), largestTable()}) {
    SCOPED_TRACE(table.size());
    const RebuildResult one = rebuildTable(table, 1, true);
    EXPECT_TRUE(one.tilesUpToDate);
    for (int threads : {1, 3, 8}) {
      SCOPED_TRACE(threads);
      const RebuildResult many = rebuildTable(table, threads, false);
      EXPECT_EQ(many.index, one.index);
      EXPECT_EQ(many.fieldA, one.fieldA);
      EXPECT_EQ(many.fieldB, one.fieldB);
      EXPECT_TRUE(many.tilesUpToDate);
    }
  }
}

TEST(MediumRaster, RebuildMarksEveryTileItChangesHoweverLittleOfIt) {
  // Rows 1000..1600 hold index 0 before each rebuild, so every cell drawn
  // there changes; drawn blocks are 2 x 2 cells.
  struct Case {
    const char* what;
    std::vector<TableSurface> table;
  };
  const Case cases[] = {
      {"a line of blocks at columns 5119 and 5120: one column in each of two tiles",
       {{"surface plane", 5119, 1300, {0, 100, 0, 0.5f, 0.5f, 0, 0}}}},
      {"a line of blocks at rows 1279 and 1280: the last row of a tile row and the first of the next",
       {{"surface plane", 3000, 1279, {600, 0, 0, 0.5f, 0.5f, 0, 0}}}},
      {"objects a later covering one replaces but across a tile row's edge",
       {{"surface plane", 3000, 1250, {200, 100, 0, 0.5f, 0.5f, 0, 0}},
        {"surface plane", 4607, 1311, {100, 40, 0, 0.7f, 0.7f, 0, 0}},
        {"surface plane", 5000, 1150, {20000, 260, 0, 0.3f, 0.3f, 0, 0}}}},  // Off: covers rows 1020..1280
  };
  for (const Case& c : cases) EXPECT_TRUE(rebuildTable(c.table, 3, false).tilesUpToDate) << c.what;
}

struct ProfileCase {
  int variation;
  float f, a, b, expected;
};

TEST(MediumRaster, ProfilesAndTheNearestValidOne) {
  const ProfileCase cases[] = {
      {kProfileSinus, 0.5f, 0.2f, 1.0f, 0.2f + 0.8f * 0.70710678f},
      {kProfileLinear, 0.25f, 0.2f, 1.0f, 0.4f},
      {kProfileSquare, 0.5f, 0.0f, 1.0f, 0.25f},
      {kProfileExp, 1.0f, 0.25f, 1.0f, 1.0f},
      {kProfileExp, 0.0f, 0.0f, 1.0f, 0.049787068f},
      {kProfileLinear, 0.5f, 1.0f, 0.0f, 0.5f},
      {7, 0.0f, 0.0f, 1.0f, 0.049787068f},   // hand-edited: drawn as "Exp"
      {-2, 0.5f, 0.2f, 1.0f, 0.2f + 0.8f * 0.70710678f},  // drawn as "Sinus"
  };
  for (const ProfileCase& c : cases) {
    SCOPED_TRACE(c.variation);
    EXPECT_NEAR(profileIndex(c.f, c.a, c.b, c.variation), c.expected, 1e-6);
  }
}

TEST(MediumRaster, NewObjectsLandBesideTheViewCentre) {
  freshProgram();
  const struct {
    int zoom;
    float x, y;
  } cases[] = {{-1, 1000 + 1342, 2000 + 718}, {0, 1000 + 703, 2000 + 359}, {1, 1383, 2179}};
  for (const auto& c : cases) {
    scene.zoomLevel = c.zoom;
    scene.viewX = 1000.25f, scene.viewY = 2000.25f;
    placeNewObject(5);
    EXPECT_EQ(objectParam(0, 5), c.x);
    EXPECT_EQ(objectParam(1, 5), c.y);
  }
  scene.zoomLevel = 3;
  objectParam(0, 5) = 7;
  placeNewObject(5);
  EXPECT_EQ(objectParam(0, 5), 7);
}

}  // namespace
}  // namespace kelp
