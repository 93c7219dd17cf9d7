// Captures. A BMP is written bottom row first (grid row 7165), a PNG top
// row first, with the same pixels, to a
// temporary name of this process, created anew so that no link there is
// followed, and given its own name once every row is written, so a capture
// that fails leaves no file that looks complete. A capture never replaces
// an earlier one, not even one another program made meanwhile: a name
// already taken moves the letter on. Colours follow
// the painters' rules with the capture's differences: the amplitude modes
// use the plain gain at every zoom level, the power modes sum the four
// neighbours at zoom 0 and 1, and in modes 1 to 4 the inner edge of every
// area whose index differs from the plain medium is outlined.
#include "files/capture.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/file_names.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "platform/png.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {

int captureLetter = 0;  // 0.. captures at the same step
std::vector<std::pair<std::string, std::string>> captureTexts = {{"Software", "KELP " KELP_PROJECT_VERSION}};

// The view of the grid a capture reads: its first column and row, its step and size.
struct CaptureGeometry {
  int step;      // 1 at zoom 0 and 1, 2 at zoom -1
  int width;     // pixels per row
  int height;    // rows
};

// Geometry of a capture at the current zoom level.
static CaptureGeometry captureGeometry() {
  if (scene.zoomLevel == -1) return {2, 5118, 3582};
  return {1, 10236, 7164};
}

// Name of a capture.
std::string captureFileName(long step, int letter, CaptureFormat format) {
  char number[24];
  std::snprintf(number, sizeof number, "c%ld", step);
  std::string name = number;
  name += captureLetterText(letter);
  name += format == CaptureFormat::kPng ? ".png" : ".BMP";
  return name;
}

// Holds a real value within low..high; a not-a-number becomes low.
static double heldWithin(double x, double low, double high) {
  x = x > low ? x : low;
  return x < high ? x : high;
}

// A level from a real value, as the painters take it: held to low..high
// (an overflowing value reaches the end it overflows to, a not-a-number the
// lowest level), then rounded.
static int levelOf(double x, int low, int high) { return int(std::nearbyint(heldWithin(x, low, high))); }

// Colour of a cell in mode 0: grey tinted by the index, or by the damping.
static uint32_t greyColour(size_t cell, float v) {
  constexpr double kReach = 1073741824.0;  // the painters' hold on the mode-0 amplitude
  const double a = std::nearbyint(heldWithin(double(scene.brightness[0]) * v, -kReach, kReach));
  const float d = dampingMap[cell];
  if (d < scene.dampingFill) {
    const int b = levelOf((a - 63) + 63.0 * d, -124, 124);
    return uint32_t(int64_t(0x808080) + levelOf(a, -124, 124) + int64_t(b) * 0x010100);
  }
  const int b = levelOf((a - 91) + 91.0 * double(indexMap[cell]) / scene.reactionBase, -124, 124);
  return uint32_t(int64_t(0x808080) + levelOf(a, -124, 124) * int64_t(view.tintUnitA) + b * int64_t(view.tintUnitB));
}

// Sum of the squared field at offsets (row, column) around a cell.
static double powerSum(const float* plane, int row, int col, int zoomStep) {
  static const int kNear[4][2] = {{-1, 0}, {0, -1}, {0, 1}, {1, 0}};
  static const int kFar[12][2] = {{-2, -1}, {-2, 1}, {-1, -2}, {-1, 0}, {-1, 2}, {0, -1},
                                  {0, 1},   {1, -2}, {1, 0},   {1, 2},  {2, -1}, {2, 1}};
  double s = 0;
  if (zoomStep == 1) {
    for (const auto& o : kNear) s += double(plane[cellIndex(row + o[0], col + o[1])]) * plane[cellIndex(row + o[0], col + o[1])];
  } else {
    for (const auto& o : kFar) s += double(plane[cellIndex(row + o[0], col + o[1])]) * plane[cellIndex(row + o[0], col + o[1])];
  }
  return s;
}

// Whether a cell lies on the inner edge of an area of another index.
static bool onOutline(int row, int col, int distance) {
  if (indexMap[cellIndex(row, col)] == scene.reactionBase) return false;
  return indexMap[cellIndex(row - distance, col)] == scene.reactionBase ||
         indexMap[cellIndex(row, col + distance)] == scene.reactionBase ||
         indexMap[cellIndex(row + distance, col)] == scene.reactionBase ||
         indexMap[cellIndex(row, col - distance)] == scene.reactionBase;
}

// Colour of one grid cell in the capture.
uint32_t captureColour(int row, int col) {
  const float* plane = newestPlane();
  const size_t cell = cellIndex(row, col);
  const int zoomStep = captureGeometry().step;
  const double gain = scene.brightness[scene.colourMode < 0 || scene.colourMode > 4 ? 0 : scene.colourMode];
  if (scene.colourMode == 1 || scene.colourMode == 2 || scene.colourMode == 3 || scene.colourMode == 4) {
    if (scene.drawObjects == 1 && onOutline(row, col, zoomStep))
      return scene.colourMode <= 2 ? outlineColour : powerOutlineColour;
  }
  if (scene.colourMode == 1 || scene.colourMode == 2)
    return ampEntry(levelOf(gain * plane[cell], paletteMin, paletteMax));
  if (scene.colourMode == 3 || scene.colourMode == 4) {
    const double g = zoomStep == 1 ? gain : 0.3 * gain;
    int level = levelOf(g * powerSum(plane, row, col, zoomStep), 0, paletteMax);
    return powerPalette[level < 1 ? 0 : level];
  }
  return greyColour(cell, plane[cell]);
}

// Fills a buffer with the pixels of one row of the picture, r = 0 the top row.
static void captureRow(const CaptureGeometry& g, int r, std::vector<uint32_t>& row) {
  const int gridRow = 7165 - (g.height - 1 - r) * g.step;
  for (int c = 0; c < g.width; ++c) row[size_t(c)] = captureColour(gridRow, 2 + c * g.step);
}

// Writes the BMP header and the rows, bottom row first, to an open file; false on a write error.
static bool writeCapturePicture(int file, const CaptureGeometry& g) {
  const uint32_t w = uint32_t(g.width), h = uint32_t(g.height);
  const uint32_t header[13] = {54 + 4 * w * h, 0, 54, 40, w, h, 0, 0, 0, 49934, 49934, 0, 0};
  bool ok = fileWrite(file, 0, "BM", 2);
  for (int i = 0; i < 13; ++i) ok = ok && fileWriteU32(file, 2 + 4 * uint64_t(i), header[i]);
  ok = ok && fileWriteU16(file, 26, 1) && fileWriteU16(file, 28, 32);
  std::vector<uint32_t> row(w);
  uint64_t at = 54;
  for (int r = 0; r < g.height && ok; ++r, at += 4 * uint64_t(w)) {
    captureRow(g, g.height - 1 - r, row);
    ok = fileWrite(file, at, row.data(), row.size() * 4);
  }
  return ok;
}

// Writes the picture as a PNG, top row first, to an open file; false on a write error.
static bool writeCapturePng(int file, const CaptureGeometry& g) {
  PngWriter* png = beginPng(file, g.width, g.height, captureTexts);
  if (png == nullptr) return false;
  std::vector<uint32_t> row(size_t(g.width));
  bool ok = true;
  for (int r = 0; r < g.height && ok; ++r) {
    captureRow(g, r, row);
    ok = writePngRow(png, row.data());
  }
  return endPng(png) && ok;
}

// Writes the whole grid as a picture and records the step.
void captureView(CaptureFormat format) {
  captureLetter = loop.stepCount == loop.lastCaptureStep ? captureLetter + 1 : 0;
  while (fileExists(captureFileName(loop.stepCount, captureLetter, format))) ++captureLetter;  // never replace a capture
  std::string name = captureFileName(loop.stepCount, captureLetter, format);
  const std::string temporary = temporaryPathOf(name);
  loop.lastCaptureStep = loop.stepCount;
  const int file = fileCreateTemporary(temporary);
  statusText = "capture d'image en cours ....";
  printStatus();
  presentScreen();
  bool ok = file >= 0 && (format == CaptureFormat::kPng ? writeCapturePng(file, captureGeometry())
                                              : writeCapturePicture(file, captureGeometry()));
  if (file >= 0 && !fileClose(file)) ok = false;
  // Another program may have taken the name meanwhile: the next free letter.
  while (ok && !fileTakeNewName(temporary, name)) {
    if (!fileExists(name)) ok = false;
    else name = captureFileName(loop.stepCount, ++captureLetter, format);
  }
  if (!ok) {
    fileRemove(temporary);
    showMessage("The capture " + name + " could not be written");
    return;
  }
  const std::string shown = shownOutputName(name);  // the first output of an installed program names its folder
  if (shown != name) showMessage("The capture is in " + shown);
}

}  // namespace kelp
