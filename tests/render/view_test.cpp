// Tests of the repaint: the view clamp per zoom level, the cell mapping of
// each zoom level, the colour rules of the five modes, levels that are not
// numbers or overflow, and the cached object overlay.
#include <cmath>
#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <utility>

#include "engine/field.h"
#include "engine/region.h"
#include "render/palette.h"
#include "render_support.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {
namespace {

using View = RenderTest;

// Sets a cell of the plane the repaint reads.
void setCell(int row, int col, float v) { newestPlane()[cellIndex(row, col)] = v; }

// Selects a colour mode and zoom level with the view at (x, y).
void showMode(int mode, int zoom, float x, float y) {
  scene.colourMode = mode;
  buildPalette();
  scene.zoomLevel = zoom;
  scene.viewX = x;
  scene.viewY = y;
}

TEST_F(View, OriginIsClampedPerZoomLevel) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    int zoom;
    float x, y, clampedX, clampedY;
    int col, row;
  };
  const Case cases[] = {
      {0, 9000, -5, 8958, 2, 8958, 2},        {1, 9598.7f, 6806.5f, 9598, 6806, 9598, 6806},
      {1, 100.75f, 200.25f, 100.75f, 200.25f, 100, 200}, {-1, 1e30f, 1e30f, 7679, 5727, 7679, 5727},
      {-1, 1.5f, 1.9f, 2, 2, 2, 2},          {0, nan, nan, 2, 2, 2, 2},
  };
  for (const Case& c : cases) {
    scene.zoomLevel = c.zoom;
    scene.viewX = c.x;
    scene.viewY = c.y;
    renderView();
    EXPECT_EQ(scene.viewX, c.clampedX) << c.zoom << " " << c.x;
    EXPECT_EQ(scene.viewY, c.clampedY) << c.zoom << " " << c.y;
    EXPECT_EQ(view.viewColInt, c.col);
    EXPECT_EQ(view.viewRowInt, c.row);
  }
}

TEST_F(View, LastColumnAndRowShownAreTheLastInteriorCells) {
  // Mode 2 paints a positive amplitude red; mark column 10237 and row 7165.
  const int zooms[3] = {1, 0, -1};
  for (int zoom : zooms) {
    showMode(2, zoom, 1e9f, 1e9f);
    renderView();
    const int col0 = view.viewColInt, row0 = view.viewRowInt;
    for (int r = row0; r <= 7165; ++r) setCell(r, 10237, 0.1f);
    for (int c = col0; c <= 10237; ++c) setCell(7165, c, 0.1f);
    renderView();
    EXPECT_NE(viewPixel(1279, 300), 0u) << zoom;
    EXPECT_EQ(viewPixel(1277, 300), 0u) << zoom;
    EXPECT_NE(viewPixel(600, 719), 0u) << zoom;
    EXPECT_EQ(viewPixel(600, 717), 0u) << zoom;
    for (int r = row0; r <= 7165; ++r) setCell(r, 10237, 0);
    for (int c = col0; c <= 10237; ++c) setCell(7165, c, 0);
  }
}

TEST_F(View, ZoomOneDrawsEachCellAsATwoByTwoBlock) {
  showMode(2, 1, 1000, 2000);
  for (int r = 2000; r < 2360; ++r)
    for (int c = 1000; c < 1640; ++c) setCell(r, c, 0.3f * std::sin(0.37f * r + 0.11f * c));
  renderView();
  for (int y = 0; y < 720; y += 2)
    for (int x = 0; x < 1280; x += 2) {
      const float v = newestPlane()[cellIndex(2000 + y / 2, 1000 + x / 2)];
      const uint32_t expected = ampEntry(static_cast<int>(std::nearbyint(2000.0 * v)));
      ASSERT_EQ(viewPixel(x, y), expected) << x << "," << y;
      ASSERT_EQ(viewPixel(x + 1, y), expected);
      ASSERT_EQ(viewPixel(x, y + 1), expected);
      ASSERT_EQ(viewPixel(x + 1, y + 1), expected);
    }
}

TEST_F(View, ZoomMinusOneSamplesEverySecondColumnAndRow) {
  // Each of the four parities of (row, column) gets its own level.
  const float values[2][2] = {{0.05f, 0.1f}, {0.15f, 0.2f}};
  for (int r = 0; r < 1450; ++r)
    for (int c = 0; c < 2570; ++c) setCell(r, c, values[r % 2][c % 2]);
  struct Case {
    float x, y;
    int rowParity, colParity;
  };
  const Case cases[] = {{2, 2, 0, 0}, {3, 2, 0, 1}, {2, 3, 1, 0}, {3.9f, 3.5f, 1, 1}};
  for (const Case& c : cases) {
    showMode(2, -1, c.x, c.y);
    renderView();
    const uint32_t expected =
        ampEntry(static_cast<int>(std::nearbyint(0.7 * 2000.0 * values[c.rowParity][c.colParity])));
    bool all = true;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) all = all && viewPixel(x, y) == expected;
    EXPECT_TRUE(all) << c.x << "," << c.y << " first pixel " << std::hex << viewPixel(0, 0);
  }
}

TEST_F(View, ModeZeroTintsGreyByAmplitudeIndexAndDamping) {
  struct Case {
    float v, indexShare, damping;
    uint32_t expected;
  };
  const Case cases[] = {
      {0, 1, 1, 0x808080},       {1.0f, 1, 1, 0xFCFCFC},   {-1.0f, 1, 1, 0x040404},
      {0, 0.5f, 1, 0x805252},    {0.01f, 1, 1, 0x888888},  {0, 1, 0.5f, 0x606080},
      {0.01f, 1, 0.5f, 0x686888}, {1.0f, 0.5f, 1, 0xFCFCFC}, {-1.0f, 0.5f, 0.5f, 0x040404},
  };
  showMode(0, 0, 4000, 3000);
  for (const Case& c : cases) {
    const size_t i = cellIndex(3100, 4100);
    newestPlane()[i] = c.v;
    indexMap[i] = scene.reactionBase * c.indexShare;
    dampingMap[i] = c.damping;
    renderView();
    EXPECT_EQ(viewPixel(100, 100), c.expected) << c.v << " " << c.indexShare << " " << c.damping;
  }
  // A plain, undamped medium with a zero field is grey everywhere.
  newestPlane()[cellIndex(3100, 4100)] = 0;
  indexMap[cellIndex(3100, 4100)] = scene.reactionBase;
  dampingMap[cellIndex(3100, 4100)] = 1;
  const int zooms[3] = {1, 0, -1};
  for (int zoom : zooms) {
    showMode(0, zoom, 4000, 3000);
    renderView();
    bool grey = true;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) grey = grey && viewPixel(x, y) == 0x808080;
    EXPECT_TRUE(grey) << zoom;
  }
}

// Mode 0 of one cell written out: the tinted grey of its amplitude, index and damping.
uint32_t tintWrittenOut(float v, float k, float d) {
  auto clamp = [](double x, double lo, double hi) { return std::min(x > lo ? x : lo, hi); };
  const double a = std::nearbyint(clamp(static_cast<double>(scene.brightness[0]) * v, -1073741824.0, 1073741824.0));
  const bool damped = d < scene.dampingFill;
  const double b = damped ? (a - 63.0) + 63.0 * d : (a - 91.0) + 91.0 * k / scene.reactionBase;
  const uint32_t ai = static_cast<uint32_t>(static_cast<int32_t>(clamp(a, -124.0, 124.0)));
  const uint32_t bi = static_cast<uint32_t>(static_cast<int32_t>(std::nearbyint(clamp(b, -124.0, 124.0))));
  return 0x808080u + ai * (damped ? 0x000001u : view.tintUnitA) + bi * (damped ? 0x010100u : view.tintUnitB);
}

TEST_F(View, ModeZeroPixelsFollowTheTintRuleAtEveryZoom) {
  // Random amplitudes, indices and dampings over every cell any zoom level
  // shows from (4000, 3000), with a few that are not numbers or overflow.
  std::mt19937 gen(11);
  std::uniform_real_distribution<float> amplitude(-0.2f, 0.2f), share(0.0f, 2.0f), unit(0.0f, 1.0f);
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -3e38f};
  for (int r = 3000; r < 3000 + 2 * 720; ++r)
    for (int c = 4000; c < 4000 + 2 * 1280; ++c) {
      const size_t i = cellIndex(r, c);
      newestPlane()[i] = amplitude(gen);
      indexMap[i] = scene.reactionBase * share(gen);
      dampingMap[i] = unit(gen) < 0.5f ? 1.0f : unit(gen);
      if (gen() % 97 == 0) newestPlane()[i] = odd[gen() % 3];
      if (gen() % 89 == 0) indexMap[i] = odd[gen() % 3];
    }
  struct Case {
    int zoom, cellsPerPixel;
  };
  for (const Case& k : {Case{1, 0}, Case{0, 1}, Case{-1, 2}}) {
    showMode(0, k.zoom, 4000, 3000);
    renderView();
    int differing = 0;
    for (int y = 0; y < 720; ++y)
      for (int x = 0; x < 1280; ++x) {
        const int r = 3000 + (k.zoom == 1 ? y / 2 : k.cellsPerPixel * y);
        const int c = 4000 + (k.zoom == 1 ? x / 2 : k.cellsPerPixel * x);
        const size_t i = cellIndex(r, c);
        differing += viewPixel(x, y) != tintWrittenOut(newestPlane()[i], indexMap[i], dampingMap[i]);
      }
    EXPECT_EQ(differing, 0) << "zoom " << k.zoom;
  }
}

TEST_F(View, LevelsThatAreNoNumberOrOverflowTakeAPaletteEnd) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  const float big = std::numeric_limits<float>::max();
  // Amplitude modes: marked ends show which end a cell took.
  showMode(1, 0, 4000, 3000);
  ampPalette[paletteMin + kAmpPaletteHalf] = 0x111111;
  ampPalette[paletteMax + kAmpPaletteHalf] = 0x222222;
  struct Case {
    float v;
    uint32_t amplitude, power;
  };
  const Case cases[] = {{nan, 0x111111, 0x000000}, {inf, 0x222222, 0xFFFFFF}, {-inf, 0x111111, 0xFFFFFF},
                        {big, 0x222222, 0xFFFFFF}, {-big, 0x111111, 0xFFFFFF}, {0.0f, 0x000000, 0x000000},
                        {0.5f, 0x222222, 0xFFFFFF}, {-0.5f, 0x111111, 0xFFFFFF}};
  for (const Case& c : cases) {
    setCell(3100, 4100, c.v);
    renderView();
    EXPECT_EQ(viewPixel(100, 100), c.amplitude) << c.v;
  }
  // Power mode 3: the sum at zoom 1 includes the centre cell.
  showMode(3, 1, 4000, 3000);
  for (const Case& c : cases) {
    setCell(3100, 4100, c.v);
    renderView();
    EXPECT_EQ(viewPixel(200, 200), c.power) << c.v;
  }
  // Mode 0 saturates at the lowest level for a cell that is no number.
  showMode(0, 0, 4000, 3000);
  setCell(3100, 4100, nan);
  renderView();
  EXPECT_EQ(viewPixel(100, 100), 0x040404u);
}

// The view cells (row, column offsets from the view origin) lit by one cell.
std::set<std::pair<int, int>> litCells(int zoom) {
  std::set<std::pair<int, int>> lit;
  const int step = zoom == -1 ? 2 : 1, cell = zoom == 1 ? 2 : 1;
  for (int y = 0; y < 720; y += cell)
    for (int x = 0; x < 1280; x += cell)
      if (viewPixel(x, y) != 0) lit.insert({step * (y / cell), step * (x / cell)});
  return lit;
}

TEST_F(View, PowerSumsReadTheCellsOfTheirZoomLevel) {
  struct Case {
    int zoom;
    std::set<std::pair<int, int>> lit;  // sampled cells (row, column) around the lit cell at (0, 0)
    uint32_t colour;                    // mode 3 at gain 10000, amplitude 0.1
  };
  // A lone cell is seen by the cells whose sums include it: the offsets negated.
  const Case cases[] = {
      {1, {{0, 0}, {0, 1}, {0, -1}, {-1, 0}}, 0x520000},
      {0, {{1, 0}, {0, 1}, {0, -1}, {-1, 0}}, 0x520000},
      {-1, {{2, 1}, {2, -1}, {0, 1}, {0, -1}, {-2, 1}, {-2, -1}}, 0x1E0000},
  };
  for (const Case& c : cases) {
    // Cell (3100, 4101) lies at an even row and an odd column offset from the
    // origin (3000, 4000), so at zoom -1 only the sums of even-offset cells
    // that reach it by an odd column step see it.
    showMode(3, c.zoom, 4000, 3000);
    setCell(3100, 4101, 0.1f);
    renderView();
    std::set<std::pair<int, int>> expected;
    for (auto [dr, dc] : c.lit) expected.insert({100 + dr, 101 + dc});
    EXPECT_EQ(litCells(c.zoom), expected) << c.zoom;
    const int cell = c.zoom == 1 ? 2 : 1, step = c.zoom == -1 ? 2 : 1;
    auto [r, col] = *expected.begin();
    EXPECT_EQ(viewPixel(cell * col / step, cell * r / step), c.colour) << c.zoom;
    setCell(3100, 4101, 0);
  }
}

TEST_F(View, HalfZoomPowerPixelsAreTheirTwelveCellSums) {
  // A random field over the whole view; each pixel against its sum written out.
  showMode(3, -1, 4000, 3000);
  scene.brightness[3] = 400;
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  for (int r = 2998; r < 3000 + 2 * 720 + 2; ++r)
    for (int c = 3998; c < 4000 + 2 * 1280 + 2; ++c) setCell(r, c, dist(gen));
  renderView();
  const float* plane = newestPlane();
  auto sq = [&](int r, int c) {
    const double v = plane[cellIndex(r, c)];
    return v * v;
  };
  const int offsets[12][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 0}, {-1, 2}, {0, -1},
                              {0, 1},   {1, -2}, {1, 0},   {1, 2},  {2, -1}, {2, 1}};
  const double high = std::min(paletteMax, kPowerPaletteSize - 1);
  int differing = 0;
  for (int y = 0; y < 720; y += 7)
    for (int x = 0; x < 1280; x += 3) {
      const int r = 3000 + 2 * y, c = 4000 + 2 * x;
      double sum = sq(r + offsets[0][0], c + offsets[0][1]) + sq(r + offsets[1][0], c + offsets[1][1]);
      for (int k = 2; k < 12; ++k) sum += sq(r + offsets[k][0], c + offsets[k][1]);
      const double level = std::nearbyint(std::min(std::max(0.3 * 400 * sum, 0.0), high));
      differing += viewPixel(x, y) != powerPalette[static_cast<int>(level)];
    }
  EXPECT_EQ(differing, 0);
}

TEST_F(View, AmplitudeModesUsePaletteEndsBeyondTheRange) {
  showMode(1, 0, 4000, 3000);
  renderView();
  EXPECT_EQ(viewPixel(10, 10), 0u);
  setCell(3010, 4010, 10.0f);
  setCell(3010, 4011, -10.0f);
  setCell(3010, 4012, 0.1f);
  renderView();
  EXPECT_EQ(viewPixel(10, 10), 0xFFFFFFu);
  EXPECT_EQ(viewPixel(11, 10), 0xFFFFFFu);
  EXPECT_EQ(viewPixel(12, 10), 0xC80000u);
}

}  // namespace
}  // namespace kelp
