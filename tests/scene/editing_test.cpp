// The editing commands: copy, delete, next, drawing order, turning, moving
// the selection and dragging the view.
#include "scene/editing.h"

#include <gtest/gtest.h>

#include "../ui/script.h"
#include "../render/render_support.h"
#include "../support.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "core/pointer.h"
#include "platform/headless.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "ui/defaults.h"
#include "ui/drags.h"
#include "ui/mouse.h"
#include "ui/poll.h"

namespace kelp {

namespace {

// Places an object with parameters 2..last set to values that tell the slots apart.
int placeWithParams(const char* type, const char* kind, float x, float y, int last = 3) {
  const int slot = placeObject(type, kind, x, y);
  scene.objectLastParam[slot] = last;
  // Parameter 8 of slot 1 becomes 81 and that of slot 2 becomes 82, so a value found after a copy
  // or an exchange tells which slot it was set in.
  for (int k = 2; k <= last; ++k) objectParam(k, slot) = 10.0f * k + slot;
  return slot;
}

// Each test starts from a fresh program at zoom 0 with the view origin at (4481, 3225); the
// literal view positions in the tests count on that.
class Editing : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    scene.zoomLevel = 0;
    centreView();
  }
};

TEST_F(Editing, CopyLeavesTheObserverAndSelectsTheCopies) {
  const int source = placeWithParams("source ponctuelle", "source", 5000, 3000, 8);
  const int observer = placeWithParams("observateur", "observ", 5100, 3100);
  const int surface = placeWithParams("surface plane", "objet", 5200, 3200, 8);
  scene.objectSelected[source] = scene.objectSelected[observer] = 1;
  // The surface is current but not marked, and it is copied all the same: the command takes the
  // marked objects together with the current one.
  scene.currentObject = surface;
  loop.stepCount = 50;
  copySelection();
  ASSERT_EQ(scene.objectCount, 5);
  EXPECT_TRUE(typeIs(4, "source ponctuelle"));
  EXPECT_TRUE(typeIs(5, "surface plane"));
  // Copies go to the end of the table in slot order, shifted by 32 cells both ways, so they do not
  // hide their sources.
  EXPECT_EQ(objectParam(0, 4), 5032);
  EXPECT_EQ(objectParam(1, 4), 3032);
  EXPECT_EQ(objectParam(8, 4), objectParam(8, source));
  EXPECT_EQ(scene.objectLastParam[5], 8);
  EXPECT_EQ(scene.currentObject, 5);
  EXPECT_EQ(panelObject, 5);
  // The marks pass from the sources to their copies. The observer has no copy, so it keeps its
  // mark.
  EXPECT_EQ(scene.objectSelected[source], 0);
  EXPECT_EQ(scene.objectSelected[surface], 0);
  EXPECT_EQ(scene.objectSelected[observer], 1);
  EXPECT_EQ(scene.objectSelected[4], 1);
  EXPECT_EQ(scene.objectSelected[5], 1);
  EXPECT_EQ(loop.stepCount, 0);
}

TEST_F(Editing, CopyOfTheObserverAloneStillRestarts) {
  const int observer = placeWithParams("observateur", "observ", 5100, 3100);
  scene.currentObject = observer;
  loop.stepCount = 50;
  loop.simTime = 50;
  // Nothing is copied here, yet the step count and the simulated time go back to zero: the restart
  // does not depend on a copy being made.
  copySelection();
  EXPECT_EQ(scene.objectCount, 1);
  EXPECT_EQ(loop.stepCount, 0);
  EXPECT_EQ(loop.simTime, 0);
}

TEST_F(Editing, CopyIntoAFullTableLosesNoObject) {
  for (int i = 1; i <= kMaxObjects; ++i) placeWithParams("source offset", "source", 5000, 3000);
  // The last slot gets a type of its own, so a copy of slot 1 written over it would show in the
  // name, and in x as 5032 instead of 5000.
  setObjectTypeName(kMaxObjects, "surface plane");
  scene.currentObject = 1;
  copySelection();
  EXPECT_EQ(scene.objectCount, kMaxObjects);
  EXPECT_TRUE(typeIs(kMaxObjects, "surface plane"));
  EXPECT_EQ(objectParam(0, kMaxObjects), 5000);
}

TEST_F(Editing, DeleteClosesTheGapsInOrder) {
  for (int i = 1; i <= 5; ++i) placeWithParams("source ponctuelle", "source", 5000.0f + i, 3000);
  scene.objectSelected[2] = 1;
  // Slot 2 is marked and slot 4 is current, so both go. The x values 5001, 5003 and 5005 show that
  // slots 1, 3 and 5 close up in their old order.
  scene.currentObject = 4;
  deleteSelection();
  ASSERT_EQ(scene.objectCount, 3);
  EXPECT_EQ(objectParam(0, 1), 5001);
  EXPECT_EQ(objectParam(0, 2), 5003);
  EXPECT_EQ(objectParam(0, 3), 5005);
  // The slot freed by the shift has its name cleared, so no stale type stays behind the end of the
  // table.
  EXPECT_STREQ(scene.objectTypeName[4], "");
  EXPECT_EQ(scene.currentObject, 3);
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(scene.objectSelected[i], 0) << i;
}

TEST_F(Editing, DeletingTheObserverSwitchesTheProbeOff) {
  placeWithParams("source ponctuelle", "source", 5000, 3000);
  const int observer = placeWithParams("observateur", "observ", 5100, 3100);
  placeWithParams("observateur", "observ", 5200, 3200);
  scene.observerEnabled = 1;
  // The probe points at the second observer while the first one is deleted. It is switched off
  // even so, and its slot number follows the shift from 3 to 2.
  scene.observerSlot = 3;
  scene.currentObject = observer;
  deleteSelection();
  EXPECT_EQ(scene.observerEnabled, 0);
  EXPECT_EQ(scene.objectCount, 2);
  EXPECT_EQ(scene.observerSlot, 2);  // the remaining observer moved down
}

TEST_F(Editing, DeletingEverythingLeavesAnEmptyTable) {
  // Slots count from 1, which leaves 0 free to mean no object, both for the current object and for
  // the panel.
  for (int i = 1; i <= 3; ++i) scene.objectSelected[placeWithParams("surface plane", "objet", 5000, 3000)] = 1;
  deleteSelection();
  EXPECT_EQ(scene.objectCount, 0);
  EXPECT_EQ(scene.currentObject, 0);
  EXPECT_EQ(panelObject, 0);
}

TEST_F(Editing, SelectNextWrapsAndCentresTheView) {
  for (int i = 1; i <= 3; ++i) placeWithParams("source ponctuelle", "source", 5000.0f + 100 * i, 3000);
  // Both -1 and 0 stand for no current object and lead to slot 1, as does the last slot. Going
  // from 1 to 2 puts the view at 5200 - 639 = 4561.
  const int cases[][2] = {{-1, 1}, {0, 1}, {1, 2}, {2, 3}, {3, 1}};
  for (const auto& c : cases) {
    scene.currentObject = c[0];
    selectNext();
    EXPECT_EQ(scene.currentObject, c[1]) << "from " << c[0];
    EXPECT_EQ(scene.viewX, objectParam(0, c[1]) - 639);
    EXPECT_EQ(scene.viewY, objectParam(1, c[1]) - 359);
  }
}

TEST_F(Editing, SelectNextWithNoObjectDoesNothing) {
  scene.currentObject = 0;
  selectNext();
  EXPECT_EQ(scene.currentObject, 0);
  EXPECT_EQ(scene.viewX, 4481);
}

TEST_F(Editing, OrderCommandsExchangeSlotsAndStopAtTheEnds) {
  const int a = placeWithParams("surface circulaire", "objet", 5000, 3000, 9);
  const int b = placeWithParams("observateur", "observ", 5100, 3000);
  const int c = placeWithParams("surface plane", "objet", 5200, 3000, 8);
  scene.observerSlot = b;
  scene.objectSelected[b] = 1;
  scene.currentObject = a;
  // The first slot has nothing before it, so the command leaves the table alone; the forward move
  // of the last slot further down is ignored likewise.
  orderBack();
  EXPECT_EQ(scene.currentObject, a);
  EXPECT_TRUE(typeIs(1, "surface circulaire"));
  orderForward();
  EXPECT_EQ(scene.currentObject, 2);
  EXPECT_TRUE(typeIs(2, "surface circulaire"));
  EXPECT_TRUE(typeIs(1, "observateur"));
  EXPECT_EQ(scene.objectLastParam[2], 9);
  // The ninth parameter was set in slot 1 as 90 + 1 = 91 and must come along to slot 2. The two
  // objects have different last parameters, so the exchange has to cover the longer one.
  EXPECT_EQ(objectParam(9, 2), 90 + a);
  // The mark, the current object and the observer's slot number all follow their objects; if one
  // stayed behind, it would refer to the wrong object.
  EXPECT_EQ(scene.objectSelected[1], 1);
  EXPECT_EQ(scene.objectSelected[2], 0);
  EXPECT_EQ(scene.observerSlot, 1);
  scene.currentObject = c;
  orderForward();
  EXPECT_EQ(scene.currentObject, c);
  EXPECT_TRUE(typeIs(3, "surface plane"));
}

TEST_F(Editing, OrderCommandsIgnoreNoCurrentObject) {
  placeWithParams("surface plane", "objet", 5000, 3000);
  placeWithParams("surface plane", "objet", 5100, 3000);
  // Without a guard, going forward from 0 would exchange slot 0 with slot 1, and -1 would reach in
  // front of the table. Both slots are therefore checked for change.
  const float slot0x = objectParam(0, 0);
  for (int none : {0, -1}) {
    scene.currentObject = none;
    orderForward();
    orderBack();
    EXPECT_EQ(scene.currentObject, none);
    EXPECT_EQ(objectParam(0, 0), slot0x);
    EXPECT_EQ(objectParam(0, 1), 5000);
  }
}

TEST_F(Editing, TurnStepsByKindAndWrapAt360) {
  struct Case {
    const char* type;
    const char* kind;
    int k;
    float start;
    int steps;
    float expected;
  };
  // A step is 11.25 degrees for the parabolic surface (32 steps make a full turn), 22.5 for
  // aligned sources and 90 for bitmaps and attenuation areas. Reaching 360 or more gives 0, not
  // the remainder: 350 + 11.25 = 361.25 becomes 0. The point source and the observer do not turn.
  const Case cases[] = {
      {"surface parabolique", "objet", 4, 270, 32, 270},
      {"surface parabolique", "objet", 4, 350, 1, 0},
      {"pic.bmp", "objetbmp", 4, 90, 2, 270},
      {"attenuateur", "attenuateur", 3, 270, 1, 0},
      {"sources alignees", "source", 3, 90, 1, 112.5},
      {"source ponctuelle", "source", 3, 1, 3, 1},
      {"observateur", "observ", 3, 0, 2, 0},
  };
  for (const Case& c : cases) {
    freshProgram();
    scene.zoomLevel = 0;
    const int slot = placeWithParams(c.type, c.kind, 5000, 3000, 8);
    objectParam(c.k, slot) = c.start;
    scene.currentObject = slot;
    // Each pass turns once, including the one that sees the release, so n steps take n - 1 events
    // with the button held and one without.
    for (int i = 1; i < c.steps; ++i) headlessPush(at(600, 400, 2));
    headlessPush(at(600, 400, 0));
    turnCurrent();
    EXPECT_EQ(objectParam(c.k, slot), c.expected) << c.type << " from " << c.start;
    EXPECT_EQ(scrollPause, 0);
  }
}

TEST_F(Editing, DraggingToTheRightEdgeScrollsTheViewWithTheSelection) {
  const int a = placeWithParams("surface plane", "objet", 5000, 3500);
  const int b = placeWithParams("source ponctuelle", "source", 5100, 3500);
  const int left = placeWithParams("source ponctuelle", "source", 5200, 3500);
  scene.objectSelected[a] = 1;
  scene.currentObject = b;
  dragKindMask = 6;
  // The drag is measured from the pointer position held before the first event, so it is set here:
  // 1240 - 640 gives the 600 cells expected below.
  pointer.mouseX = 640;
  pointer.mouseY = 400;
  headlessScript({at(1240, 400, 1), at(1240, 400, 0)});
  moveSelection();
  // Two passes at the edge: the press and the release each scroll one step.
  EXPECT_EQ(scene.viewX, 4481 + 256);
  // The objects take the scroll on top of the pointer's travel, which keeps them under the
  // pointer: 5000 + 600 + 256 = 5856. The object that is neither marked nor current stays put.
  EXPECT_EQ(objectParam(0, a), 5000 + 600 + 256);
  EXPECT_EQ(objectParam(0, b), 5100 + 600 + 256);
  EXPECT_EQ(objectParam(1, b), 3500);
  EXPECT_EQ(objectParam(0, left), 5200);
  EXPECT_EQ(scrollPause, 0);
}

TEST_F(Editing, DragViewFollowsThePointer) {
  pointer.mouseX = 600;
  pointer.mouseY = 400;
  headlessScript({at(590, 380, 2), at(580, 380, 0)});
  dragView();
  // The view moves against the pointer, so the scene seems to be pulled along: 600 to 580 adds 20
  // to viewX.
  EXPECT_EQ(scene.viewX, 4481 + 20);
  EXPECT_EQ(scene.viewY, 3225 + 20);
  scene.zoomLevel = 1;
  // The start is set again because the first drag ended at 580. At zoom 1 a cell is two pixels
  // wide, so 10 pixels to the right take 5 off viewX.
  pointer.mouseX = 600;
  headlessScript({at(610, 380, 0)});
  dragView();
  EXPECT_EQ(scene.viewX, 4481 + 20 - 5);
}

TEST_F(Editing, ViewCurrentObjectByZoom) {
  const int a = placeWithParams("source ponctuelle", "source", 5000, 3000);
  scene.currentObject = a;
  // The rows are for zoom -1, 0 and 1. The offset at zoom 1 is half of that at zoom 0, but at zoom
  // -1 it is 1279 and 719, one more than double.
  const float expected[3][2] = {{5000 - 1279, 3000 - 719}, {5000 - 639, 3000 - 359}, {5000 - 319.5f, 3000 - 179.5f}};
  for (int zoom = -1; zoom <= 1; ++zoom) {
    scene.zoomLevel = zoom;
    viewCurrentObject();
    EXPECT_EQ(scene.viewX, expected[zoom + 1][0]);
    EXPECT_EQ(scene.viewY, expected[zoom + 1][1]);
  }
}

}  // namespace
}  // namespace kelp

namespace kelp {
namespace {

TEST_F(Editing, MovingASourceShowsItsLivePositionInThePanel) {
  const int s = placeWithParams("source ponctuelle", "source", 5000, 3500, 8);
  scene.currentObject = s;
  showProperties();
  // The source is now both marked and current, yet it must move only once: 740 - 640 = 100 cells,
  // to 5100 and not 5200.
  scene.objectSelected[s] = 1;
  dragKindMask = 2;
  pointer.mouseX = 640;
  pointer.mouseY = 400;
  headlessScript({at(700, 400, 1), at(740, 400, 1), at(740, 400, 0)});
  moveSelection();
  EXPECT_EQ(objectParam(0, s), 5100.0f);
  // X = 5100 - 5119.5 is shown in the panel after the drag.
  EXPECT_EQ(textAt(99, 3, 9), " X -19.5 ");
}

}  // namespace
}  // namespace kelp
