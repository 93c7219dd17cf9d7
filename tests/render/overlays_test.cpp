// Tests of the cached object overlay and the layers over the field: grid
// dots, object markers, the current line source, the selection band and
// the recording indicator.
#include "core/loop.h"
#include "core/pointer.h"
#include "engine/field.h"
#include "engine/region.h"
#include "render/overlays.h"
#include "render/palette.h"
#include "render_support.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "ui/poll.h"

namespace kelp {
namespace {

// Repaints in a mode with the view at (4000, 3000) and zoom 0.
void paintAt(int mode, int zoom = 0) {
  // The mode has to be set before buildPalette, which builds for the current mode. The build also
  // sets view.redrawAll, so a call to paintAt does not reuse an overlay cached by an earlier one.
  scene.colourMode = mode;
  buildPalette();
  scene.zoomLevel = zoom;
  scene.viewX = 4000;
  scene.viewY = 3000;
  renderView();
}

// Sets the IndexMap over the cells of the zoom-0 view at (4000, 3000).
void fillViewIndex(float k) {
  // At zoom 0 one cell is one pixel, so these 720 rows and 1280 columns are what the view shows.
  for (int r = 3000; r < 3720; ++r)
    for (int c = 4000; c < 5280; ++c) indexMap[cellIndex(r, c)] = k;
}

class Overlay : public RenderTest {
 protected:
  // Copies the view of the visible page.
  std::vector<uint32_t> viewCopy() {
    // The view starts at screen row 53 and is 720 rows high. It is copied because the next repaint
    // changes the page itself.
    const uint32_t* p = pagePixelsOf(0) + 53 * kScreenWidth;
    return std::vector<uint32_t>(p, p + 720 * kScreenWidth);
  }
};

TEST_F(Overlay, PlainMediumIsAllMaskAndLeavesTheFieldAlone) {
  paintAt(0);
  const std::vector<uint32_t> bare = viewCopy();
  scene.drawObjects = 1;
  paintAt(0);
  // The overlay is one pixel narrower and one lower than the 1280 by 720 view.
  EXPECT_EQ(view.objectOverlayImage.width, 1279);
  EXPECT_EQ(view.objectOverlayImage.height, 719);
  bool mask = true;
  // The top byte is masked off, so only the colour itself is compared.
  for (uint32_t p : view.objectOverlayImage.pixels) mask = mask && (p & 0xFFFFFF) == kMaskColour;
  EXPECT_TRUE(mask);
  EXPECT_TRUE(viewCopy() == bare);
  // The flag was set by the palette build inside paintAt, so 0 here shows that the repaint used it
  // up.
  EXPECT_EQ(view.redrawAll, 0);
}

TEST_F(Overlay, LevelFollowsTheIndexInTheUnitOfTheMode) {
  struct Case {
    int mode;
    float share;  // of indexFill
    uint32_t pixel;
  };
  // The level falls from 255 at index 0 to 0 at indexFill, and the mode picks the channel that
  // holds it. A share of 0.25 gives 255 * 0.75 = 191.25, cut to 0xBF; a share of 2 would be
  // negative and stops at 0.
  const Case cases[] = {{0, 0.5f, 0x7F0000}, {1, 0.5f, 0x007F00}, {2, 0.5f, 0x00007F}, {3, 0.0f, 0x00FF00},
                        {4, 0.0f, 0xFF0000}, {2, 0.25f, 0x0000BF}, {2, 2.0f, 0x000000}};
  scene.drawObjects = 1;
  for (const Case& c : cases) {
    indexMap[cellIndex(3100, 4100)] = scene.indexFill * c.share;
    paintAt(c.mode);
    // Cell (3100, 4100) is 100 rows and 100 columns from the view origin. Overlay rows are 1279
    // pixels long, not kScreenWidth, so the index uses that stride; the neighbour at 101 still has
    // the plain index and stays mask.
    EXPECT_EQ(view.objectOverlayImage.pixels[100 * 1279 + 100] & 0xFFFFFF, c.pixel) << c.mode << " " << c.share;
    EXPECT_EQ(view.objectOverlayImage.pixels[100 * 1279 + 101] & 0xFFFFFF, kMaskColour);
  }
}

TEST_F(Overlay, LastViewColumnAndRowAreNeverBlended) {
  fillViewIndex(0);  // level 255 everywhere
  paintAt(2);
  const std::vector<uint32_t> bare = viewCopy();
  scene.drawObjects = 1;
  paintAt(2);
  const std::vector<uint32_t> blended = viewCopy();
  // Here y counts from the top of the view, since viewCopy already left out the 53 rows above it.
  auto at = [](const std::vector<uint32_t>& v, int x, int y) { return v[y * kScreenWidth + x]; };
  // (1278, 718) is the last pixel the 1279 by 719 overlay reaches. The two loops below check the
  // column and the row just beyond it.
  EXPECT_NE(at(blended, 1278, 718), at(bare, 1278, 718));
  EXPECT_NE(at(blended, 0, 0), at(bare, 0, 0));
  for (int y = 0; y < 720; ++y) ASSERT_EQ(at(blended, 1279, y), at(bare, 1279, y)) << y;
  for (int x = 0; x < 1280; ++x) ASSERT_EQ(at(blended, x, 719), at(bare, x, 719)) << x;
  // Puts back the plain medium value, which the overlay shows as mask.
  fillViewIndex(scene.reactionBase);
}

TEST_F(Overlay, CacheIsRebuiltOnlyWhenTheRoundedOriginOrRedrawAllChanges) {
  scene.drawObjects = 1;
  paintAt(2);
  // With the view floor at column 4000 and row 3000, this overlay pixel shows cell (3100, 4100).
  const size_t probe = 100 * 1279 + 100;
  indexMap[cellIndex(3100, 4100)] = 0;  // the map changes behind the cache
  // 4000.4 still rounds to 4000, so the cached image stays and the changed cell does not show yet.
  scene.viewX = 4000.4f;                       // same rounded origin, same floor
  renderView();
  EXPECT_EQ(view.objectOverlayImage.pixels[probe] & 0xFFFFFF, kMaskColour) << "kept";
  // The rounded origin decides whether to rebuild, but the floor decides which cells are read. The
  // probe therefore still shows column 4100, now with index 0 and full blue.
  scene.viewX = 4000.6f;  // rounds to 4001, floor still 4000
  renderView();
  EXPECT_EQ(view.objectOverlayImage.pixels[probe] & 0xFFFFFF, 0x0000FFu) << "rebuilt";
  EXPECT_EQ(view.lastViewX, 4001);
  indexMap[cellIndex(3100, 4100)] = scene.reactionBase;
  scene.viewX = 4001.4f;  // floor moves to 4001, rounded stays 4001
  renderView();
  EXPECT_EQ(view.objectOverlayImage.pixels[probe] & 0xFFFFFF, 0x0000FFu) << "kept, one cell behind";
  // The origin has not changed since the last repaint, so this flag alone forces the rebuild.
  view.redrawAll = 1;
  renderView();
  EXPECT_EQ(view.objectOverlayImage.pixels[probe] & 0xFFFFFF, kMaskColour) << "rebuilt";
}

using Layers = RenderTest;

TEST_F(Layers, GridDotsEverySixteenPixelsInTheColourOfTheMode) {
  scene.gridShown = 1;
  struct Case {
    int mode;
    uint32_t dot, field;
  };
  // The plain field is mid grey in mode 0 and black in the other modes listed, so the dot colour
  // is swapped to stand out.
  const Case cases[] = {{0, 0x000000, 0x808080}, {1, 0x808080, 0}, {2, 0x808080, 0}, {4, 0x808080, 0}};
  for (const Case& c : cases) {
    paintAt(c.mode);
    // Dots start 16 pixels below the view's top row: 53 + 16 = 69. The last row is 53 + 45 * 16 =
    // 773, one past the view's final row 772.
    EXPECT_EQ(screenPixel(0, 69), c.dot) << c.mode;
    EXPECT_EQ(screenPixel(1264, 757), c.dot);
    EXPECT_EQ(screenPixel(16, 773), c.dot) << "the last row lies on the panel strip";
    EXPECT_EQ(screenPixel(0, 53), c.field);
    EXPECT_EQ(screenPixel(8, 69), c.field);
    EXPECT_EQ(screenPixel(0, 77), c.field);
  }
}

// Adds an object of a type at grid (x, y).
int place(const char* type, float x, float y) {
  // Parameters 0 and 1 hold the grid position, given in cells and not in pixels.
  const int slot = addObject(type, "source");
  objectParam(0, slot) = x;
  objectParam(1, slot) = y;
  return slot;
}

TEST_F(Layers, MarkersAreDrawnOnlyWellInsideTheView) {
  struct Case {
    int zoom;
    float dx, dy;  // cells from the view origin
    int sx, sy;    // expected view pixel of the cross centre, -1 = none
  };
  // The position is scaled and rounded first, then tested: x must be 8 to 1271 and y 8 to 711.
  // Zoom 1 gives two pixels for each cell and zoom -1 one pixel for two cells. So 15 cells at zoom
  // -1 give 7.5, which rounds to 8 and is drawn, while 3.4 cells at zoom 1 give 6.8, which rounds
  // to 7 and is not.
  const Case cases[] = {
      {0, 0, 300, -1, 0},  {0, 8, 300, 8, 300},  {0, 7.5f, 300, 8, 300}, {0, 1271, 300, 1271, 300},
      {0, 1272, 300, -1, 0}, {0, 600, 7, -1, 0}, {0, 600, 8, 600, 8},    {0, 600, 711, 600, 711},
      {0, 600, 712, -1, 0}, {1, 4, 100, 8, 200}, {1, 3.4f, 100, -1, 0},  {-1, 16, 600, 8, 300},
      {-1, 15, 600, 8, 300}, {-1, 13, 600, -1, 0},
  };
  for (const Case& c : cases) {
    // Empties the object list, so each case has a single marker to count.
    scene.objectCount = 0;
    scene.zoomLevel = c.zoom;
    scene.viewX = 4000;
    scene.viewY = 3000;
    const int slot = place("source ponctuelle", 4000 + c.dx, 3000 + c.dy);
    // Mode 2 has a black field, so white pixels in the view can be counted as marker pixels.
    scene.colourMode = 2;
    buildPalette();
    renderView();
    long white = 0;
    for (int y = 53; y < 773; ++y)
      for (int x = 0; x < 1280; ++x) white += screenPixel(x, y) == 0xFFFFFF;
    if (c.sx < 0) {
      EXPECT_EQ(white, 0) << c.zoom << " " << c.dx << " " << c.dy;
      continue;
    }
    // The cross has four arms of 5 pixels and a centre: 4 * 5 + 1 = 21. The pixel 6 to the right
    // must therefore be black.
    EXPECT_EQ(white, 21) << c.zoom << " " << c.dx << " " << c.dy;
    EXPECT_EQ(viewPixel(c.sx, c.sy), 0xFFFFFFu);
    EXPECT_EQ(viewPixel(c.sx - 5, c.sy), 0xFFFFFFu);
    EXPECT_EQ(viewPixel(c.sx, c.sy + 5), 0xFFFFFFu);
    EXPECT_EQ(viewPixel(c.sx + 6, c.sy), 0u);
    (void)slot;
  }
}

TEST_F(Layers, CurrentAndSelectedObjectsAreGreen) {
  scene.zoomLevel = 0;
  scene.viewX = 4000;
  scene.viewY = 3000;
  const int a = place("source ponctuelle", 4100, 3100);
  const int b = place("source ponctuelle", 4200, 3100);
  const int c = place("source ponctuelle", 4300, 3100);
  // One object is current and another only selected; either state alone must turn the marker
  // green, and the third object has neither.
  scene.currentObject = a;
  scene.objectSelected[b] = 1;
  renderView();
  EXPECT_EQ(viewPixel(100, 100), 0x00FF00u);
  EXPECT_EQ(viewPixel(200, 100), 0x00FF00u);
  EXPECT_EQ(viewPixel(300, 100), 0xFFFFFFu);
  (void)c;
}

TEST_F(Layers, CurrentLineSourceShowsItsWidthClippedToTheView) {
  scene.zoomLevel = 1;
  scene.viewX = 4000;
  scene.viewY = 3000;
  const int slot = place("sources alignees", 4320, 3200);  // view pixel (640, 400)
  // Parameter 2 is the full width in cells and parameter 3 the angle in degrees. At zoom 1, 200
  // cells are 400 pixels, so the line reaches 200 pixels to each side of the centre.
  objectParam(2, slot) = 200;
  objectParam(3, slot) = 0;
  scene.currentObject = slot;
  renderView();
  EXPECT_EQ(viewPixel(640 + 200, 400), 0x00FF00u);
  EXPECT_EQ(viewPixel(640 - 200, 400), 0x00FF00u);
  EXPECT_EQ(viewPixel(640 + 201, 400), 0u);
  EXPECT_EQ(viewPixel(640 + 100, 401), 0u);
  // Upright and long: the line stops at rows 54 and 770 of the screen.
  objectParam(2, slot) = 2000;
  // The centre is at screen row 453 and the line would run 2000 pixels each way, so both ends have
  // to be cut.
  objectParam(3, slot) = 90;
  renderView();
  EXPECT_EQ(screenPixel(640, 54), 0x00FF00u);
  EXPECT_EQ(screenPixel(640, 53), 0u);
  EXPECT_EQ(screenPixel(640, 770), 0x00FF00u);
  EXPECT_EQ(screenPixel(640, 771), 0u);
  // Another current object hides the line.
  scene.currentObject = 0;
  renderView();
  EXPECT_EQ(viewPixel(640 + 200, 400), 0u);
}

TEST_F(Layers, SelectionBandNeedsAnObjectAndIsClampedToTheView) {
  scene.zoomLevel = 0;
  scene.viewX = 4000;
  scene.viewY = 3000;
  // The anchor and mouse are in screen pixels, not in view pixels or cells.
  pointer.bandActive = 1;
  pointer.bandAnchorX = 100;
  pointer.bandAnchorY = 100;
  pointer.mouseX = 200;
  pointer.mouseY = 200;
  renderView();
  EXPECT_EQ(screenPixel(100, 100), 0u) << "no objects, no band";
  // Any object allows the band; this one is off the view so that its own marker cannot add white
  // pixels.
  place("source ponctuelle", 1, 1);  // far outside the view
  pointer.mouseX = 5000;
  pointer.mouseY = -3;
  renderView();
  // The repaint writes the clamped position back to the pointer: 5000 becomes 1278 and -3 becomes
  // 54.
  EXPECT_EQ(pointer.mouseX, 1278);
  EXPECT_EQ(pointer.mouseY, 54);
  EXPECT_EQ(screenPixel(100, 100), 0xFFFFFFu);
  EXPECT_EQ(screenPixel(1278, 54), 0xFFFFFFu);
  // The band now spans rows 54 to 100, so (700, 100) is on its lower edge. The pixel above it is
  // inside and stays black, because only the outline is drawn.
  EXPECT_EQ(screenPixel(700, 100), 0xFFFFFFu);
  EXPECT_EQ(screenPixel(700, 99), 0u);
  pointer.bandActive = 0;
}

TEST_F(Layers, RecordingIndicatorChangesPhaseEveryNineRepaints) {
  scene.zoomLevel = 0;
  loop.movieRecording = 1;
  // Sets a known phase and count, so the colour changes at repaint 9 and changes back at repaint
  // 18.
  blinkOn = 1;
  blinkCounter = 0;
  for (int n = 1; n <= 20; ++n) {
    renderView();
    const uint32_t expected = (n >= 9 && n < 18) ? 0xD4D0C8 : 0x800000;
    ASSERT_EQ(screenPixel(1227, 35), expected) << n;
    ASSERT_EQ(screenPixel(1235, 35), expected) << n;
  }
  loop.movieRecording = 0;
  setDrawPage(0);
  // Row 35 is above the view, so the old indicator is wiped by hand; the repaint must then not
  // draw it again.
  clearPage(0);
  renderView();
  EXPECT_EQ(screenPixel(1227, 35), 0u);
}

TEST_F(Layers, ObserverAndAboutPictureComeLastWhenSwitchedOn) {
  scene.zoomLevel = 0;
  // Both images are shared program state, so they are copied here and put back at the end.
  const Image keptBackdrop = observerBackdrop, keptAbout = view.aboutImage;
  observerBackdrop.width = 256;
  observerBackdrop.height = 96;
  // Flat colours make each probe below exact, and the pixel count has to match the width and
  // height set above.
  observerBackdrop.pixels.assign(256 * 96, 0x0C2519);
  view.aboutImage.width = 10;
  view.aboutImage.height = 10;
  view.aboutImage.pixels.assign(100, 0xFFFFFF);
  renderView();
  EXPECT_EQ(screenPixel(250, 765), 0u);
  EXPECT_EQ(screenPixel(340, 223), 0u);
  scene.observerEnabled = 1;
  view.aboutShown = 1;
  renderView();
  EXPECT_EQ(screenPixel(250, 765), 0x0C2519u);
  // 255 * 128 / 255 = 128, which is 0x80 in each channel.
  EXPECT_EQ(screenPixel(340, 223), 0x808080u) << "white at opacity 128 over black";
  scene.observerEnabled = 0;
  view.aboutShown = 0;
  observerBackdrop = keptBackdrop;
  view.aboutImage = keptAbout;
}

}  // namespace
}  // namespace kelp
