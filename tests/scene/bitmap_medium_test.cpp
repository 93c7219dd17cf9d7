// A bitmap object in the medium as the user makes it: imported from a
// picture whose red, green and blue differ, turned and given a priority in
// its panel, and moved in the drawing order among surfaces. Every cell of
// its square is checked against the picture itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "../files/files_fixture.h"
#include "../ui/script.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "platform/headless.h"
#include "render/view.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "ui/editors.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Blue of the picture at (x, y): neighbours differ by 7 across and 13 down,
// and the last row repeats the one above it, since the object file carries
// only the first two entries of that row.
int blueAt(int x, int y) { return (7 * x + 13 * std::min(y, 798)) % 256; }

// Writes the 800 x 800 picture as a 24-bit BMP (bottom row first, bytes
// blue, green, red); red and green never equal blue.
void writePicture(const std::string& path) {
  const int side = 800;
  const uint32_t stride = side * 3, size = 54 + stride * side;
  std::vector<uint8_t> b(size, 0);
  auto put32 = [&b](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  b[0] = 'B', b[1] = 'M', b[26] = 1, b[28] = 24;
  put32(2, size), put32(10, 54), put32(14, 40), put32(18, side), put32(22, side);
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      uint8_t* p = b.data() + 54 + size_t(side - 1 - y) * stride + size_t(x) * 3;
      const int blue = blueAt(x, y);
      p[0] = uint8_t(blue), p[1] = uint8_t((blue + 85) % 256), p[2] = uint8_t(255 - blue);
    }
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// The scene: the picture's square spans rows and columns 2600..3399 (centre
// 3000, 3000); a uniform plane of index 0.25 lies under its middle, drawn
// before it, and one of index 0.75 across its top-right edge, drawn after it.
struct Rect {
  int row0, row1, col0, col1;
  bool holds(int r, int c) const { return r >= row0 && r <= row1 && c >= col0 && c <= col1; }
};
constexpr Rect kSquare{2600, 3399, 2600, 3399};
// A plane of width 400 and length 400 at reference (x, y) covers rows
// y - 200..y and columns x - 200..x + 201 with its 2 x 2 blocks.
constexpr Rect kLowerPlane{2900, 3100, 2800, 3201};  // reference (3000, 3100)
constexpr Rect kUpperPlane{2600, 2800, 3100, 3501};  // reference (3300, 2800)
constexpr Rect kChecked{2580, 3420, 2580, 3520};     // the square, both planes and a margin

int putPlane(float x, float y, float index) {
  const int slot = placeObject("surface plane", "objet", x, y);
  const float params[] = {400, 400, 0, index, index, 1, 0};
  for (int k = 2; k <= 8; ++k) objectParam(k, slot) = params[k - 2];
  scene.objectLastParam[slot] = 8;
  return slot;
}

// The picture pixel a square cell (r, c) shows on screen: 90 is a quarter
// turn counter-clockwise, 270 a quarter turn clockwise, 180 upside down.
void shownPixel(int orientation, int r, int c, int& x, int& y) {
  switch (orientation) {
    case 90: x = 799 - r, y = c; break;
    case 180: x = 799 - c, y = 799 - r; break;
    case 270: x = r, y = 799 - c; break;
    default: x = c, y = r;
  }
}

// The value a priority leaves in a cell holding `under` when `drawn` is drawn.
float underPriority(int priority, float drawn, float under) {
  if (priority == 1) return drawn < under ? drawn : under;
  if (priority == 2) return drawn > under ? drawn : under;
  return drawn;
}

struct Layout {
  int orientation, priority;
  bool upperPresent;     // the 0.75 plane is in the table
  bool bitmapOverUpper;  // drawn after it
};

// The IndexMap value of a cell of the scene, worked out from the picture.
float expectedAt(const Layout& l, int r, int c) {
  float under = scene.indexFill;
  if (kLowerPlane.holds(r, c)) under = 0.25f * scene.reactionBase;
  const bool upper = l.upperPresent && kUpperPlane.holds(r, c);
  if (upper && l.bitmapOverUpper) under = 0.75f * scene.reactionBase;
  if (upper && !l.bitmapOverUpper) return 0.75f * scene.reactionBase;
  if (!kSquare.holds(r, c)) return under;
  int x = 0, y = 0;
  shownPixel(l.orientation, r - kSquare.row0, c - kSquare.col0, x, y);
  return underPriority(l.priority, float(blueAt(x, y)) / 255.0f * scene.reactionBase, under);
}

// Compares the checked area cell by cell; reports the count and the first difference.
void expectScene(const Layout& l, const std::string& what) {
  int wrong = 0;
  std::string first;
  for (int r = kChecked.row0; r <= kChecked.row1; ++r)
    for (int c = kChecked.col0; c <= kChecked.col1; ++c) {
      const float want = expectedAt(l, r, c), got = indexMap[cellIndex(r, c)];
      if (got == want) continue;
      if (wrong++ == 0)
        first = "row " + std::to_string(r) + " column " + std::to_string(c) + ": " +
                std::to_string(got / scene.reactionBase) + " instead of " + std::to_string(want / scene.reactionBase);
    }
  EXPECT_EQ(wrong, 0) << what << ", first at " << first;
}

class BitmapMedium : public FilesTest {
 protected:
  int bitmap = 0;
  void SetUp() override {
    FilesTest::SetUp();
    writePicture(at("imagesbmp/tiles.bmp"));
    headlessSetClockTick(0.001);
    scene.zoomLevel = 0;
    scene.lastZoomLevel = 0;
    lastMouseWheel = 0;
    scene.viewX = 2361, scene.viewY = 2641;  // the import centres the object on (3000, 3000)
    initPanelFields();
    loadToolbar();
    putPlane(3000, 3100, 0.25f);
    resetIndexMap();
    rebuildMedium();
  }
  void poll(const std::vector<ScriptStep>& steps) {
    headlessReset();
    headlessScript(steps);
    pollInput();
  }
  // Clicks a toolbar button; `after` is what the user does once its command has started.
  void click(int button, std::vector<ScriptStep> after = {}) {
    const int x = 24 * button + 24;
    std::vector<ScriptStep> steps = {kelp::at(x, 34, 1), kelp::at(x, 34, 0)};
    steps.insert(steps.end(), after.begin(), after.end());
    poll(steps);
  }
  // Imports the picture through the toolbar, picking it from the list.
  void importPicture() {
    click(35, {kelp::at(850, 83, 0), kelp::at(850, 83, 1), kelp::at(850, 83, 0)});
    ASSERT_EQ(scene.objectCount, 2);
    ASSERT_TRUE(kindIs(2, "objetbmp"));
    bitmap = 2;
  }
  // Clicks field k of the panel, types a text and Enter.
  void editField(int k, const std::string& typed) {
    const int x = panelFields[k].textColumn * 8 + 8, y = panelFields[k].textRow * 8 - 4;
    poll({kelp::at(x, y, 1), kelp::at(x, y, 0), kelp::at(x, y, 0, typed), kelp::at(x, y, 0, "\r")});
  }
};

TEST_F(BitmapMedium, PanelTurnsAndPrioritiesRedrawThePictureInSlotOrder) {
  importPicture();
  expectScene({0, 1, false, false}, "as imported");
  putPlane(3300, 2800, 0.75f);  // slot 3
  // A background coefficient of 0.6 redraws everything; the objects keep their values.
  const int reaction = 42;
  click(reaction, {kelp::at(24 * reaction + 24, 34, 0, "0.6\r")});
  ASSERT_FLOAT_EQ(scene.indexFill, scene.reactionBase * 0.6f);
  expectScene({0, 1, true, false}, "background coefficient 0.6");
  struct Case {
    const char* inclination;
    int orientation;
    const char* priority;
    int drawnPriority;  // a typed priority is rounded and held to 0..2
  };
  const Case cases[] = {
      {"0", 0, "0", 0},       {"0", 0, "1", 1},       {"0", 0, "2", 2},       {"100", 90, "0", 0},
      {"100", 90, "1", 1},    {"100", 90, "2", 2},    {"180", 180, "0", 0},   {"180", 180, "1", 1},
      {"180", 180, "2", 2},   {"359", 270, "0", 0},   {"359", 270, "1", 1},   {"359", 270, "2", 2},
      {"0", 0, "1e30", 2},    {"0", 0, "-1e30", 0},   {"90", 90, "3e9", 2},   {"90", 90, "0.6", 1},
  };
  for (const Case& c : cases) {
    const std::string what = std::string("inclination ") + c.inclination + ", priority " + c.priority;
    editField(5, c.priority);
    editField(4, c.inclination);
    ASSERT_EQ(scene.currentObject, bitmap) << what;
    EXPECT_EQ(objectParam(4, bitmap), float(c.orientation)) << what;
    expectScene({c.orientation, c.drawnPriority, true, false}, what);
  }
}

TEST_F(BitmapMedium, OrderCommandsMoveThePictureOverAndUnderALaterSurface) {
  importPicture();
  putPlane(3300, 2800, 0.75f);
  struct Case {
    const char* priority;
  };
  for (const Case& c : {Case{"0"}, Case{"1"}, Case{"2"}}) {
    const int priority = c.priority[0] - '0';
    editField(5, c.priority);
    editField(4, "90");
    click(37);  // forward one: the picture is drawn last
    ASSERT_TRUE(kindIs(3, "objetbmp"));
    expectScene({90, priority, true, true}, std::string("forward, priority ") + c.priority);
    click(38);  // back one: the later plane covers it again
    ASSERT_TRUE(kindIs(2, "objetbmp"));
    expectScene({90, priority, true, false}, std::string("back, priority ") + c.priority);
  }
}

}  // namespace
}  // namespace kelp
