// The overlay painters. They draw onto the visible page inside the lock of
// the repaint, in screen coordinates; the markers turn an object's grid
// position into a view pixel by the zoom level, halves to even.
#include "render/overlays.h"

#include <cmath>
#include <cstdint>

#include "core/loop.h"
#include "core/pointer.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/object_types.h"
#include "scene/objects.h"

namespace kelp {

int blinkCounter = 0;  // repaints, 0..8
int blinkOn = 0;       // 0 or 1

static const double kDegree = 0.0174532925199433;   // radians per degree
static const double kTwoPi = 6.28318530717959;
static const int kLineReach = 2048;  // no point of a line farther than this from its centre is on screen

// The last row of dots lies on the panel's top row, below the view, where no
// repaint of the field reaches; what its dots cover is kept to be put back.
static constexpr int kPanelDotRow = 773;
static uint32_t underPanelDots[kScreenWidth / 16];  // pixels at x = 0, 16, .. 1264
static bool panelDotsDrawn = false;

// Sets a dot every 16 pixels over the view, in the colour of the mode.
void drawGridDots() {
  uint32_t colour =
      scene.colourMode == 0 ? gridColourMode0 : (scene.colourMode <= 2 ? outlineColour : powerOutlineColour);
  if (!panelDotsDrawn)
    for (int i = 0; i < kScreenWidth / 16; ++i) underPanelDots[i] = getPixel(16 * i, kPanelDotRow);
  panelDotsDrawn = true;
  for (int y = 69; y <= kPanelDotRow; y += 16)
    for (int x = 0; x <= 1280; x += 16) setPixel(x, y, colour);
}

// Puts back the pixels under the panel's row of dots.
void eraseGridDots() {
  if (!panelDotsDrawn) return;
  for (int i = 0; i < kScreenWidth / 16; ++i) setPixel(16 * i, kPanelDotRow, underPanelDots[i]);
  panelDotsDrawn = false;
}

// Turns a grid offset into a view offset at the current zoom level.
static double viewOffset(double cells) {
  double s = std::nearbyint(cells);
  if (scene.zoomLevel == -1) return std::nearbyint(s * 0.5);
  if (scene.zoomLevel == 1) return 2 * s;
  return s;
}

// Draws the current line source's line through its centre (sx, sy).
static void drawLineSource(int slot, int sx, int sy, uint32_t colour) {
  const double width = objectParam(LineSource::kWidth, slot), inclin = objectParam(LineSource::kInclin, slot);
  if (!std::isfinite(width) || !std::isfinite(inclin)) return;
  const double a = kTwoPi - inclin * kDegree;
  double half = std::nearbyint(width / 2);
  if (scene.zoomLevel == -1) half = std::nearbyint(half * 0.5);
  if (scene.zoomLevel == 1) half = 2 * half;
  const int reach = static_cast<int>(std::fmin(std::fabs(half), kLineReach));  // a negative width spans as much
  const double ca = std::cos(a), sa = std::sin(a);
  for (int k = 0; k <= reach; ++k) {
    const int dx = static_cast<int>(std::nearbyint(ca * k)), dy = static_cast<int>(std::nearbyint(sa * k));
    const int xs[2] = {sx - dx, sx + dx}, ys[2] = {sy - dy, sy + dy};
    for (int j = 0; j < 2; ++j)
      if (xs[j] < 1278 && ys[j] >= 54 && ys[j] <= 770) setPixel(xs[j], ys[j], colour);
  }
}

// Draws one object's cross (and its line when it is the current line source).
static void drawMarker(int slot) {
  const double sx = viewOffset(static_cast<double>(objectParam(kParamX, slot)) - scene.viewX);
  const double sy = viewOffset(static_cast<double>(objectParam(kParamY, slot)) - scene.viewY);
  if (!(sx > 7 && sx < 1272 && sy > 7 && sy < 712)) return;
  const int x = static_cast<int>(sx), y = static_cast<int>(sy) + 53;
  const bool current = slot == scene.currentObject;
  const uint32_t colour = scene.objectSelected[slot] == 1 || current ? 0x00FF00 : 0xFFFFFF;
  drawLine(x - 5, y, x + 5, y, colour);
  drawLine(x, y - 5, x, y + 5, colour);
  if (current && typeIs(slot, "sources alignees")) drawLineSource(slot, x, y, colour);
}

// Keeps a value within lo..hi.
static int clampInt(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Draws a cross on every object in the view, the current line source's line and the selection band.
void drawObjectMarkers() {
  if (scene.objectCount < 1) return;
  const int last = scene.objectCount < kMaxObjects ? scene.objectCount : kMaxObjects;
  for (int slot = 1; slot <= last; ++slot) drawMarker(slot);
  pointer.mouseX = clampInt(pointer.mouseX, 1, 1278);
  pointer.bandAnchorX = clampInt(pointer.bandAnchorX, 1, 1278);
  pointer.mouseY = clampInt(pointer.mouseY, 54, 771);
  pointer.bandAnchorY = clampInt(pointer.bandAnchorY, 54, 771);
  if (pointer.bandActive == 1)
    drawRect(pointer.bandAnchorX, pointer.bandAnchorY, pointer.mouseX, pointer.mouseY, 0xFFFFFF);
}

// Blinks the recording disc while a movie is recorded.
void drawRecordingIndicator() {
  if (loop.movieRecording != 1) return;
  if (++blinkCounter > 8) {
    blinkCounter = 0;
    blinkOn = 1 - blinkOn;
  }
  fillCircle(1227, 35, 8, blinkOn == 1 ? 0x800000 : 0xD4D0C8);
}

}  // namespace kelp
