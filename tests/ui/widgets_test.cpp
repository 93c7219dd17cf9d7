// The choice lists: the side they open on, picking, releasing outside, and
// a list taller than the screen.
#include "ui/widgets.h"

#include <gtest/gtest.h>

#include "../support.h"
#include "platform/headless.h"
#include "ui/poll.h"

namespace kelp {
namespace {

// MouseState takes the wheel before the buttons, the reverse of the parameters here. The wheel is
// a running reading, not a movement: going from 1000 to 990 between steps scrolls by ten.
ScriptStep at(int x, int y, int buttons, int wheel = 0) {
  ScriptStep s;
  s.mouse = MouseState{x, y, wheel, buttons};
  return s;
}

// The pixel y inside text row n.
int rowY(int row) { return 8 * row - 5; }

class ChoiceList : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    for (int i = 0; i < 200; ++i) items[i] = "entry " + std::to_string(i);
  }
  std::string items[200];
};

TEST_F(ChoiceList, OpensBelowOrAboveItsBox) {
  struct Case {
    int row, last, firstListRow;
  };
  // A list leaves one row free next to its box: box 50 gives rows 52 to 54. From 101 it would need
  // rows 103 to 105, past the bottom row 102, so its three entries go above into 97 to 99.
  const Case cases[] = {{50, 2, 52}, {101, 2, 97}, {99, 3, 94}};
  for (const Case& c : cases) {
    int selected = 0;
    const int y = rowY(c.firstListRow + 1);  // entry 1
    headlessScript({at(850, rowY(c.row), 0), at(850, y, 0), at(850, y, 1), at(850, y, 0)});
    EXPECT_TRUE(openChoiceList(items, selected, c.last, 102, c.row, 9, 0xD4D0C8, 0x230000, 0x800000));
    EXPECT_EQ(selected, 1) << "box row " << c.row;
  }
}

TEST_F(ChoiceList, ReleasingOutsideKeepsTheChoice) {
  int selected = 2;
  // Row 53 holds entry 1, so the press does land in the list; the release at (300, 300) is what
  // cancels it.
  headlessScript({at(850, rowY(50), 0), at(850, rowY(53), 1), at(300, 300, 1), at(300, 300, 0)});
  EXPECT_FALSE(openChoiceList(items, selected, 3, 102, 50, 9, 0xD4D0C8, 0x230000, 0x800000));
  EXPECT_EQ(selected, 2);
}

TEST_F(ChoiceList, ReleasingOnTheClosedBoxPicksNothing) {
  int selected = 2;
  headlessScript({at(850, rowY(101), 0), at(850, rowY(101), 1), at(850, rowY(101), 0)});
  EXPECT_FALSE(openChoiceList(items, selected, 2, 102, 101, 9, 0xD4D0C8, 0x230000, 0x800000));
  EXPECT_EQ(selected, 2);
}

TEST_F(ChoiceList, RestoresTheScreenUnderTheList) {
  fillRect(0, 400, 1279, 500, 0x345678);
  int selected = 0;
  headlessScript({at(850, rowY(50), 0), at(300, 300, 1), at(300, 300, 0)});
  openChoiceList(items, selected, 3, 102, 50, 9, 0xD4D0C8, 0x230000, 0x800000);
  EXPECT_EQ(getPixel(820, rowY(53)), 0x345678u);
}

TEST_F(ChoiceList, ALongListScrollsToItsLastEntryWhenThePointerRestsOnItsEnd) {
  // 200 entries fit neither below nor above row 50: 51 rows (52..102) are shown.
  int selected = 0;
  headlessPush(at(850, rowY(50), 0));
  // Row 102 must scroll by 200 - 51 = 149 entries before it shows entry 199, and 160 resting steps
  // leave some to spare.
  for (int i = 0; i < 160; ++i) headlessPush(at(850, rowY(102), 0));
  headlessScript({at(850, rowY(102), 1), at(850, rowY(102), 0)});
  EXPECT_TRUE(openChoiceList(items, selected, 199, 102, 50, 9, 0xD4D0C8, 0x230000, 0x800000));
  EXPECT_EQ(selected, 199);
}

TEST_F(ChoiceList, ALongListScrollsWithTheWheelAndTheWheelDoesNotZoom) {
  int selected = 0;
  headlessScript({at(850, rowY(50), 0, 1000), at(850, rowY(60), 0, 990), at(850, rowY(60), 1, 990),
                  at(850, rowY(60), 0, 990)});
  EXPECT_TRUE(openChoiceList(items, selected, 199, 102, 50, 9, 0xD4D0C8, 0x230000, 0x800000));
  EXPECT_EQ(selected, 10 + 8);  // ten entries scrolled, then the ninth shown row
  // The list has to take over the wheel reading; a stale one would look like fresh movement to the
  // next poll and zoom the view.
  EXPECT_EQ(lastMouseWheel, 990);
}

TEST_F(ChoiceList, ClosedBoxKeepsTheIndexInTheList) {
  int selected = 7;
  // selected is written back, so the caller's own index is corrected too: 7 becomes 3, the last
  // entry, and -2 becomes 0.
  drawChoiceBox(items, selected, 3, 102, 50, 9, 0xD4D0C8, 0x230000);
  EXPECT_EQ(selected, 3);
  selected = -2;
  drawChoiceBox(items, selected, 3, 102, 50, 9, 0xD4D0C8, 0x230000);
  EXPECT_EQ(selected, 0);
}

}  // namespace
}  // namespace kelp
