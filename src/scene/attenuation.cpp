// Attenuation areas. A band is a zero line written without comparison and
// 128 lines of the damping ramp, each written only where it absorbs more
// than what the cell holds, so overlapping bands and the border frame keep
// the stronger absorption whatever the drawing order.
#include "scene/attenuation.h"

#include <cmath>

#include "core/defaults.h"
#include "engine/field.h"
#include "engine/region.h"
#include "engine/tiles.h"
#include "scene/editing.h"
#include "scene/medium.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/resets.h"

namespace kelp {

int skipBorderFrame = 0;  // 0 or 1

// Adds an attenuation area with its defaults.
void addAttenuationArea() {
  const ObjectType& type = kObjectTypes[kAttenuationAreaType];
  const int slot = addObject(type.typeName, type.kind);
  if (slot == 0) return;
  placeNewObject(slot);
  setTypeDefaults(slot, type);
  resetDampingMap();
  rebuildDamping();
  showNewObject(slot);
  viewCurrentObject();
}

// Orientation of an angle rounded to the nearest degree; negative and 360 or more give 0.
int attenuationOrientation(float degrees) {
  const int g = roundedCell(degrees);
  if (g >= 90 && g < 180) return 90;
  if (g >= 180 && g < 270) return 180;
  if (g >= 270 && g < 360) return 270;
  return 0;
}

// Lowers a cell to a ramp value where that absorbs more.
static void lowerTo(int row, int col, float r) {
  float& cell = dampingMap[cellIndex(row, col)];
  if (r < cell) cell = r;
}

// Draws a band along the columns c1..c2; the zero line on top (0) or bottom (180).
static void drawRowBand(int cy, int c1, int c2, int orientation) {
  cy = cy < 98 ? 98 : (cy > 7069 ? 7069 : cy);
  if (orientation == 0)
    for (int c = c1; c <= c2; ++c) dampingMap[cellIndex(cy - 64, c)] = 0.0f;
  for (int k = 0; k < 128; ++k) {
    const float r = orientation == 0 ? dampingRamp[k] : dampingRamp[127 - k];
    for (int c = c1; c <= c2; ++c) lowerTo(cy - 63 + k, c, r);
  }
  if (orientation == 180)
    for (int c = c1; c <= c2; ++c) dampingMap[cellIndex(cy + 65, c)] = 0.0f;
  if (c1 <= c2) markMapsChanged(cy - 64, cy + 65, c1, c2);
}

// Draws a band along the rows r1..r2; the zero line on the left (90) or right (270).
static void drawColumnBand(int cx, int r1, int r2, int orientation) {
  cx = cx < 98 ? 98 : (cx > 10141 ? 10141 : cx);
  for (int r = r1; r <= r2; ++r) {
    if (orientation == 90) dampingMap[cellIndex(r, cx - 64)] = 0.0f;
    for (int k = 0; k < 128; ++k) lowerTo(r, cx - 63 + k, orientation == 90 ? dampingRamp[k] : dampingRamp[127 - k]);
    if (orientation == 270) dampingMap[cellIndex(r, cx + 65)] = 0.0f;
  }
  if (r1 <= r2) markMapsChanged(r1, r2, cx - 64, cx + 65);
}

// Draws one attenuation area.
void drawAttenuationArea(int slot) {
  const int cx = flooredCell(objectParam(kParamX, slot)), cy = flooredCell(objectParam(kParamY, slot));
  const int w = roundedCell(objectParam(AttenuationArea::kWidth, slot));
  const int h = roundedCell(w / 2.0);
  const int orientation = attenuationOrientation(objectParam(AttenuationArea::kInclin, slot));
  objectParam(AttenuationArea::kInclin, slot) = static_cast<float>(orientation);
  if (w < 0) return;
  if (orientation == 0 || orientation == 180) {
    const int c1 = cx - h < 2 ? 2 : cx - h, c2 = cx + h > 10237 ? 10237 : cx + h;
    drawRowBand(cy, c1, c2, orientation);
  } else {
    const int r1 = cy - h < 2 ? 2 : cy - h, r2 = cy + h > 7165 ? 7165 : cy + h;
    drawColumnBand(cx, r1, r2, orientation);
  }
}

}  // namespace kelp
