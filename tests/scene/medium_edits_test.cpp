// The medium after the user's edits: copy, delete and the order commands
// clicked on the toolbar, moves and turns made with the mouse in the view,
// and the coefficient dialogs, each leave both maps as a fresh rebuild of
// the table would make them.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../support.h"
#include "../ui/script.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/resets.h"
#include "ui/defaults.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

// Screen pixel of a cell with the view centred at zoom 0.
int screenX(float x) { return static_cast<int>(x) - 4481; }
int screenY(float y) { return static_cast<int>(y) - 3225 + 53; }

struct Maps {
  uint64_t index, damping;
  bool operator==(const Maps& o) const { return index == o.index && damping == o.damping; }
};

// Hashes both maps over the whole grid.
Maps hashMaps() {
  return {hashPlane(indexMap, 0, kGridRows - 1, 0, kGridCols - 1), hashPlane(dampingMap, 0, kGridRows - 1, 0, kGridCols - 1)};
}

// Both maps as a fresh rebuild of the table makes them; the maps are left so.
Maps freshRebuild() {
  resetIndexMap();
  rebuildMedium();
  resetDampingMap();
  skipBorderFrame = 0;
  rebuildDamping();
  return hashMaps();
}

class MediumEdits : public ::testing::Test {
 protected:
  // A plane wider than the view under an overlapping circle, a long attenuation band and a source.
  void SetUp() override {
    freshProgram();
    scene.zoomLevel = 0;
    centreView();
    scene.lastZoomLevel = scene.zoomLevel;
    lastMouseWheel = 0;
    headlessSetClockTick(0.001);
    loadToolbar();
    putObject(kPlaneSurfaceType, 5100, 3580, {{PlaneSurface::kWidth, 3000}, {PlaneSurface::kLength, 800}});
    putObject(kCircularSurfaceType, 5300, 3600, {{CircularSurface::kInsideIndex, 0.5f}});
    putObject(kAttenuationAreaType, 5000, 3400, {{AttenuationArea::kWidth, 3000}});
    putObject(kPointSourceType, 5600, 3500);
    before = freshRebuild();
  }
  void TearDown() override {
    scene.dopplerVc = 0;
    scene.dopplerSpeed = 0;
  }
  void poll(const std::vector<ScriptStep>& steps) {
    headlessReset();
    headlessScript(steps);
    pollInput();
  }
  // Clicks a toolbar button through the poll.
  void click(int button, const std::string& typed = "") {
    const int x = 24 * button + 24;
    std::vector<ScriptStep> steps = {at(x, 34, 1), at(x, 34, 0)};
    if (!typed.empty()) steps.push_back(at(x, 34, 0, typed));
    poll(steps);
  }
  // Expects the maps changed by the edit and equal to a fresh rebuild.
  void expectRebuilt(const std::string& what) {
    const Maps after = hashMaps();
    EXPECT_FALSE(after == before) << what << ": the edit changed the medium";
    const Maps fresh = freshRebuild();
    EXPECT_EQ(after.index, fresh.index) << what << ": IndexMap";
    EXPECT_EQ(after.damping, fresh.damping) << what << ": DampingMap";
  }
  Maps before{};
};

TEST_F(MediumEdits, ToolbarEditsLeaveTheMapsAsRebuilt) {
  struct Case {
    const char* what;
    int current;
    std::vector<int> selected;
    int button;
  };
  const Case cases[] = {
      {"copy of a surface and an area", 1, {3}, 19},
      {"delete of a surface and an area", 1, {3}, 20},
      {"plane forward over the circle", 1, {}, 37},
      {"circle back under the plane", 2, {}, 38},
  };
  for (const Case& c : cases) {
    SetUp();
    scene.currentObject = c.current;
    for (int s : c.selected) scene.objectSelected[s] = 1;
    click(c.button);
    expectRebuilt(c.what);
  }
}

TEST_F(MediumEdits, MouseMovesAndTurnsLeaveTheMapsAsRebuiltOnRelease) {
  struct Case {
    const char* what;
    float x, y;   // the grabbed object's handle
    int buttons;  // 1 moves, 2 turns
  };
  const Case cases[] = {
      {"plane moved", 5100, 3580, 1},
      {"area moved", 5000, 3400, 1},
      {"plane turned", 5100, 3580, 2},
      {"area turned", 5000, 3400, 2},
  };
  for (const Case& c : cases) {
    SetUp();
    const int hx = screenX(c.x), hy = screenY(c.y);
    // The poll reads the mouse twice before the view handles the press.
    std::vector<ScriptStep> steps = {at(hx, hy, c.buttons), at(hx, hy, c.buttons)};
    if (c.buttons == 1) {
      steps.push_back(at(hx + 60, hy + 30, 1));
      steps.push_back(at(hx + 90, hy + 40, 1));
      steps.push_back(at(hx + 90, hy + 40, 0));
    } else {
      steps.push_back(at(hx, hy, 2));
      steps.push_back(at(hx, hy, 0));
    }
    poll({at(hx, hy, 0), at(hx, hy, 0)});
    poll(steps);
    expectRebuilt(c.what);
  }
}

TEST_F(MediumEdits, CoefficientDialogsRedrawWithTheObjectsAndClearTheMovingField) {
  struct Case {
    const char* what;
    int button;
    const char* answer;
  };
  const Case cases[] = {
      {"reaction coefficient", 42, "0.5\r"},
      {"attenuation coefficient", 43, "0.9\r"},
  };
  for (const Case& c : cases) {
    SetUp();
    click(c.button, c.answer);
    expectRebuilt(c.what);
  }
  // The Doppler dialog leaves the maps and restarts the run with the sources drifting.
  SetUp();
  fieldA[cellIndex(3580, 5100)] = 0.3f;
  loop.simTime = 40;
  loop.dopplerShift = 25;  // the sources have drifted for a while
  activeRegion = {3, 10236, 3, 7164};  // and the region has grown to the whole grid
  click(44, "0.5\r");
  EXPECT_TRUE(hashMaps() == before);
  EXPECT_EQ(fieldA[cellIndex(3580, 5100)], kFieldFloor) << "the moving field is cleared";
  EXPECT_EQ(loop.simTime, 0.0f);
  EXPECT_EQ(loop.dopplerShift, 0.0f) << "the sources start again from their places";
  // The region is recomputed around the one source at (5600, 3500): 128 cells beyond what it writes.
  EXPECT_GT(activeRegion.colMin, 5600 - 140);
  EXPECT_LT(activeRegion.colMin, 5600 - 127);
  EXPECT_GT(activeRegion.colMax, 5600 + 127);
  EXPECT_LT(activeRegion.colMax, 5600 + 140);
  EXPECT_GT(activeRegion.rowMin, 3500 - 140);
  EXPECT_LT(activeRegion.rowMin, 3500 - 127);
  EXPECT_GT(activeRegion.rowMax, 3500 + 127);
  EXPECT_LT(activeRegion.rowMax, 3500 + 140);
  EXPECT_FLOAT_EQ(scene.dopplerSpeed, kDopplerScale * 0.5f);
}

TEST_F(MediumEdits, BandLongerThanTheGridIsHeldToIt) {
  // Each orientation's band is longer than the grid in its direction: its zero
  // line freezes the grid from edge to edge, and no cell beyond the edge (nor,
  // by running over, at the start of the next row) is written.
  struct Case {
    float inclination;
    int zeroRow, zeroCol;  // the zero line: a row, or -1 and a column
  };
  const Case cases[] = {{0, 3336, -1}, {180, 3465, -1}, {90, -1, 4936}, {270, -1, 5065}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inclination);
    freshProgram();
    putObject(kAttenuationAreaType, 5000, 3400,
              {{AttenuationArea::kWidth, 30000}, {AttenuationArea::kInclin, c.inclination}});
    const bool alongColumns = c.zeroCol < 0;
    std::vector<size_t> outside;
    if (alongColumns) {
      for (int r : {c.zeroRow, c.zeroRow + 1, c.zeroRow + 127, c.zeroRow + 128})
        for (int col : {0, 1, 10238, 10239}) outside.push_back(cellIndex(r, col));
    } else {
      for (int r : {0, 1, 7166, 7167}) outside.push_back(cellIndex(r, c.zeroCol));
    }
    resetDampingMap();
    for (size_t cell : outside) dampingMap[cell] = 0.5f;  // a mark no drawing leaves
    rebuildDamping();
    for (int i : {2, 130, 5000, 7165, 10237}) {
      if (alongColumns) {
        EXPECT_EQ(dampingMap[cellIndex(c.zeroRow, i)], 0.0f) << "column " << i;
      } else if (i <= 7165) {
        EXPECT_EQ(dampingMap[cellIndex(i, c.zeroCol)], 0.0f) << "row " << i;
      }
    }
    for (size_t n = 0; n < outside.size(); ++n) EXPECT_EQ(dampingMap[outside[n]], 0.5f) << "outside cell " << n;
  }
}

}  // namespace
}  // namespace kelp
