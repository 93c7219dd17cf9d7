// The view's mouse handling: the pointer's cell and readout, hovering the
// handles, the selection rectangle and the pointer held to the view.
#include "ui/mouse.h"

#include <gtest/gtest.h>

#include "core/pointer.h"
#include "script.h"
#include "../render/render_support.h"
#include "../support.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"
#include "ui/defaults.h"
#include "ui/poll.h"

namespace kelp {
namespace {

// Drives the view's mouse handling from a scripted pointer and checks the globals it leaves
// behind: the cell under the pointer, the status texts, the selection flags and the rubber band
// state. The tests of hovering and dragging place objects, queue steps with headlessScript and
// call handleViewMouse, and a drag takes its further steps inside that one call. The fixture
// resets the program and centres the view at zoom 0, and the screen and cell coordinates written
// into the tests depend on that start.
class ViewMouse : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    // The zoom is set before centring because the view's corner depends on it: at level 0 the
    // corner column is 5120 - 639 = 4481.
    scene.zoomLevel = 0;
    centreView();
  }
};

TEST_F(ViewMouse, ReadoutCountsFromTheGridCentre) {
  headlessScript({at(639, 412, 0)});
  handleViewMouse();
  EXPECT_EQ(mouseCellX, 5120);
  EXPECT_EQ(mouseCellY, 3584);
  EXPECT_EQ(statusCoordText, "   X=0   Y=0");
  EXPECT_EQ(statusIndexText, "                Reaction index =1");
  EXPECT_EQ(statusDampText, "                  Attenuation coefficient =1");
  EXPECT_EQ(statusShown, statusText);
  // At zoom 0 one pixel is one cell, so x = 638 is cell 5119 and reads 5119 - 5120 = -1.
  headlessScript({at(638, 412, 0)});
  handleViewMouse();
  EXPECT_EQ(statusCoordText, "   X=-1   Y=0");
}

// The pointer leaves a cell whose values print long for plain medium: the
// status line then shows the short readout and nothing of the long one.
TEST_F(ViewMouse, ReadoutLeavesNoDigitsOfALongerOne) {
  // The name tells which value departs from plain medium; the other one keeps its plain value,
  // 1/48 in the index map or 1 in the damping map.
  const struct {
    const char* name;
    float index, damping;  // at the cell (5120, 3584) under the pointer
  } cases[] = {{"damping", 1.0f / 48, 0.8903513f}, {"index", 0.0123456f / 48, 1}, {"both", 0.5f / 48, 0.25f}};
  for (const auto& c : cases) {
    freshProgram();
    scene.zoomLevel = 0;
    centreView();
    setDrawPage(0);
    setVisiblePage(0);
    clearPage(0);
    statusShown = "";
    indexMap[cellIndex(3584, 5120)] = c.index;
    dampingMap[cellIndex(3584, 5120)] = c.damping;
    headlessScript({at(639, 412, 0)});
    handleViewMouse();
    ASSERT_NE(statusDampText.size() + statusIndexText.size(), 0u);
    headlessScript({at(640, 412, 0)});  // plain medium one cell to the right
    handleViewMouse();
    // The expected line starts as blanks, with the three texts laid in at columns 0, 28 and 73. A
    // replace swaps out as many blanks as the text has characters, so the length stays 139 and a
    // digit left over from the longer readout shows as a mismatch.
    std::string line(139, ' ');
    line.replace(0, statusCoordText.size(), statusCoordText);
    line.replace(28, statusIndexText.size(), statusIndexText);
    line.replace(73, statusDampText.size(), statusDampText);
    EXPECT_EQ(textAt(2, 2, 139), line) << c.name;
  }
}

TEST_F(ViewMouse, CellsRoundHalvesToEvenAtEveryZoom) {
  struct Case {
    int zoom;
    float viewX;
    int mouseX, cellX;
  };
  // At zoom 1 a pixel is half a cell: x = 1 gives 4800.5, which rounds to 4800, and x = 3 gives
  // 4801.5, which rounds to 4802. At zoom -1 a pixel is two cells, so 3841 + 20 = 3861.
  const Case cases[] = {{1, 4800, 1, 4800}, {1, 4800, 3, 4802}, {0, 4481, 10, 4491}, {-1, 3841, 10, 3861}};
  for (const Case& c : cases) {
    scene.zoomLevel = c.zoom;
    scene.viewX = c.viewX;
    scene.viewY = 100;
    pointer.mouseX = c.mouseX;
    pointer.mouseY = 63;
    screenToCell();
    EXPECT_EQ(mouseCellX, c.cellX) << "zoom " << c.zoom << " x " << c.mouseX;
    // The view's top row is screen y = 53, so y = 63 is 10 pixels down: 5, 10 or 20 cells by zoom.
    EXPECT_EQ(mouseCellY, 100 + (c.zoom == 1 ? 5 : c.zoom == 0 ? 10 : 20));
  }
}

TEST_F(ViewMouse, HandleRadiusIsThirteenPixels) {
  // The pointer at (639, 412) is on cell (5120, 3584).
  const int far = placeObject("source ponctuelle", "source", 5125, 3596);   // distance exactly 13
  headlessScript({at(639, 412, 0)});
  handleViewMouse();
  // The radius itself is excluded: offsets of 5 and 12 cells give sqrt(25 + 144) = 13, which
  // misses, while 12 cells straight down hits below.
  EXPECT_EQ(overHandle, 0);
  EXPECT_EQ(scene.currentObject, 0);
  EXPECT_EQ(scene.objectSelected[far], 0);
  const int near = placeObject("surface plane", "objet", 5120, 3596);       // 12 cells away
  headlessScript({at(639, 412, 0)});
  handleViewMouse();
  EXPECT_EQ(overHandle, 1);
  EXPECT_EQ(scene.currentObject, near);
  EXPECT_EQ(scene.objectSelected[near], 1);
  EXPECT_EQ(statusText, "Maintain the left mouse bouton bottomed to move, or the right to turn");
  EXPECT_EQ(statusShown, statusText);
}

TEST_F(ViewMouse, HoveringKeepsAMultiSelectionThatHoldsTheObject) {
  const int a = placeObject("source ponctuelle", "source", 5120, 3584);
  const int b = placeObject("source ponctuelle", "source", 6000, 3000);
  const int c = placeObject("source ponctuelle", "source", 6100, 3000);
  scene.objectSelected[a] = scene.objectSelected[b] = 1;
  headlessScript({at(639, 412, 0)});
  handleViewMouse();
  EXPECT_EQ(scene.objectSelected[b], 1);
  // A point source is only offered the move, whereas the plane surface in the radius test is
  // offered the turn as well.
  EXPECT_EQ(statusText, "Maintain the left mouse bouton bottomed to move");
  // With the hovered object no longer part of the selection, hovering replaces the selection by
  // that object alone, so b drops out.
  scene.objectSelected[a] = 0;
  headlessScript({at(639, 412, 0)});
  handleViewMouse();
  EXPECT_EQ(scene.objectSelected[a], 1);
  EXPECT_EQ(scene.objectSelected[b], 0);
  EXPECT_EQ(scene.objectSelected[c], 0);
}

TEST_F(ViewMouse, RubberBandSelectsWhatLiesStrictlyInside) {
  // Cells: screen (100, 153) is (4581, 3325), screen (300, 353) is (4781, 3525).
  const int inside = placeObject("source ponctuelle", "source", 4700, 3400);
  const int onEdge = placeObject("source ponctuelle", "source", 4781, 3400);
  const int outside = placeObject("surface plane", "objet", 5000, 3400);
  scene.objectSelected[outside] = 1;
  scene.currentObject = outside;
  // The press fixes the anchor, the held steps stretch the band and the release applies it, all
  // within one handler call.
  headlessScript({at(100, 153, 1), at(200, 250, 1), at(300, 353, 1), at(300, 353, 0)});
  handleViewMouse();
  EXPECT_EQ(scene.objectSelected[inside], 1);
  EXPECT_EQ(scene.objectSelected[onEdge], 0);
  EXPECT_EQ(scene.objectSelected[outside], 0);
  // The band changes only the selection flags; the current object stays, even when it has just
  // been deselected.
  EXPECT_EQ(scene.currentObject, outside);
  EXPECT_EQ(pointer.bandActive, 0);
  EXPECT_EQ(pointer.bandAnchorX, 100);
  EXPECT_EQ(pointer.bandAnchorY, 153);
}

TEST_F(ViewMouse, EmptyRubberBandClearsTheSelection) {
  const int a = placeObject("source ponctuelle", "source", 5000, 3400);
  scene.objectSelected[a] = 1;
  scene.currentObject = a;
  // This band covers cells (4581, 3325) to (4591, 3335), far from the object at (5000, 3400).
  headlessScript({at(100, 153, 1), at(110, 163, 1), at(110, 163, 0)});
  handleViewMouse();
  EXPECT_EQ(scene.objectSelected[a], 0);
  EXPECT_EQ(scene.currentObject, a);
}

TEST_F(ViewMouse, BothButtonsDoNothing) {
  const int a = placeObject("source ponctuelle", "source", 5120, 3584);
  // Buttons 3 is left and right together, pressed right on the object. The second step is bait: a
  // drag loop would read it and move the object or the view.
  headlessScript({at(639, 412, 3), at(700, 500, 0)});
  handleViewMouse();
  EXPECT_EQ(objectParam(0, a), 5120);
  EXPECT_EQ(scene.viewX, 4481);
  EXPECT_EQ(headlessStepsLeft(), 1);  // no drag loop took the next step
}

TEST_F(ViewMouse, TrackingHoldsThePointerToTheView) {
  pointer.mouseX = 600;
  pointer.mouseY = 400;
  // The first step lies left of and above the view and is held to (21, 53), so the deltas are 21 -
  // 600 = -579 and 53 - 400 = -347.
  headlessScript({at(5, 30, 1), at(600, 800, 1)});
  trackMouseDelta();
  EXPECT_EQ(pointer.mouseX, 21);
  EXPECT_EQ(pointer.mouseY, 53);
  EXPECT_EQ(mouseDeltaCellsX, -579);
  EXPECT_EQ(mouseDeltaCellsY, -347);
  // Zoom 1 halves the deltas. They count from the held position, not the raw one: 600 - 21 = 579
  // and 773 - 53 = 720.
  scene.zoomLevel = 1;
  trackMouseDelta();
  EXPECT_EQ(pointer.mouseY, 773);
  EXPECT_EQ(mouseDeltaCellsX, 0.5f * 579);
  EXPECT_EQ(mouseDeltaCellsY, 0.5f * 720);
}

TEST_F(ViewMouse, PointerOutsideTheWindowChangesNothing) {
  pointer.mouseX = 600;
  pointer.mouseY = 400;
  pointer.mouseButtons = 1;
  // A position and buttons of -1 stand for a pointer outside the window; the last known state must
  // survive it.
  headlessScript({at(-1, -1, -1)});
  trackMouseDelta();
  EXPECT_EQ(pointer.mouseX, 600);
  EXPECT_EQ(pointer.mouseButtons, 1);
}

}  // namespace
}  // namespace kelp
