// Bitmap objects. The ".obj" file is a block file of the first 640,001
// floats of maskBuffer: rows 0..798 whole (801 entries each) and the first
// two entries of row 799. On reading, whatever the file does not carry of
// rows 0..799 is taken from its own last complete row, so a drawing never
// shows part of a mask read before.
#include "scene/bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/loop.h"
#include "engine/field.h"
#include "engine/tiles.h"
#include "engine/region.h"
#include "platform/folders.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/medium.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/resets.h"

namespace kelp {

float maskBuffer[kMaskSide * kMaskSide] = {};  // values 0..1

// Whether a mask name builds paths inside its folders.
bool isMaskName(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name.find('\\') == std::string::npos &&
         name.find("..") == std::string::npos;
}

// Relative paths of a mask's picture and object file.
// A mask's picture is NAME.bmp, or NAME.png when there is no BMP of that name.
static std::string picturePathOf(const std::string& name) {
  const std::string bmp = "imagesbmp/" + name + ".bmp";
  return fileExists(dataPath(bmp)) || !fileExists(dataPath("imagesbmp/" + name + ".png")) ? bmp : "imagesbmp/" + name + ".png";
}
static std::string objectPathOf(const std::string& name) { return userPath("objs/" + name + ".obj"); }

// A path as given when it is absolute, else below the shipped data's folder.
static std::string fullPathOf(const std::string& path) { return !path.empty() && path[0] == '/' ? path : dataPath(path); }

// Converts a picture into an object file.
bool sampleMask(const std::string& picturePath, const std::string& objectPath) {
  Image picture;
  if (!loadPictureImage(dataPath(picturePath), picture)) return false;
  for (int y = 0; y < kMaskDrawn; ++y)
    for (int x = 0; x < kMaskDrawn; ++x) {
      const bool inside = x < picture.width && y < picture.height;
      const uint32_t colour = inside ? picture.pixels[size_t(y) * size_t(picture.width) + size_t(x)] : 0;
      maskBuffer[y * kMaskSide + x] = float(colour & 0xFF) / 255.0f;
    }
  const std::string path = fullPathOf(objectPath);
  const std::string temporary = temporaryPathOf(path);
  if (!writeBlockFile(temporary, maskBuffer, kMaskFileEntries * 4) || !fileRename(temporary, path)) {
    fileRemove(temporary);
    return false;
  }
  return true;
}

// Reads an object file into maskBuffer, completing rows 0..799.
bool readMaskFile(const std::string& objectPath) {
  std::vector<uint8_t> data;
  if (!readBlockFile(fullPathOf(objectPath), data, sizeof maskBuffer)) return false;
  const size_t carried = std::min(data.size() / 4, size_t(kMaskSide) * kMaskSide);
  if (carried > 0) std::memcpy(maskBuffer, data.data(), carried * 4);  // an empty file has no bytes to copy
  const int lastRow = int(carried / kMaskSide) - 1;  // last complete row, -1 if none
  for (size_t e = carried; e < size_t(kMaskSide) * kMaskDrawn; ++e) {
    const size_t column = e % kMaskSide;
    maskBuffer[e] = lastRow >= 0 ? maskBuffer[size_t(lastRow) * kMaskSide + column] : 0.0f;
  }
  return true;
}

// The orientation a stored inclination is drawn with: 0, 90, 180 or 270.
static float orientationOf(float inclination) {
  if (inclination < 90) return 0;
  if (inclination < 180) return 90;
  if (inclination < 270) return 180;
  if (inclination < 360) return 270;
  return 0;
}

// Mask value drawn at square row r, column c for an orientation.
static float maskAt(int orientation, int r, int c) {
  const int last = kMaskDrawn - 1;
  switch (orientation) {
    case 90: return maskBuffer[c * kMaskSide + (last - r)];
    case 180: return maskBuffer[(last - r) * kMaskSide + (last - c)];
    case 270: return maskBuffer[(last - c) * kMaskSide + r];
    default: return maskBuffer[r * kMaskSide + c];
  }
}

// Draws the bitmap object of a slot into the IndexMap.
void drawBitmapObject(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  const std::string name(scene.objectTypeName[slot], strnlen(scene.objectTypeName[slot], kNameBytes));
  if (!isMaskName(name) || !readMaskFile(objectPathOf(name))) return;
  const int x0 = std::clamp(flooredCell(objectParam(kParamX, slot)), 402, 9837);
  const int y0 = std::clamp(flooredCell(objectParam(kParamY, slot)), 402, 6765);
  const int priority = roundedChoice(objectParam(BitmapObject::kPriority, slot), 0, 2);
  priorityMode = priority;
  const float orientation = orientationOf(objectParam(BitmapObject::kInclin, slot));
  objectParam(BitmapObject::kInclin, slot) = orientation;
  for (int r = 0; r < kMaskDrawn; ++r) {
    float* row = indexMap + cellIndex(y0 - 400 + r, x0 - 400);
    for (int c = 0; c < kMaskDrawn; ++c) {
      const float w = maskAt(int(orientation), r, c) * scene.reactionBase;
      if (priority == 0 || (priority == 1 && w < row[c]) || (priority == 2 && w > row[c])) row[c] = w;
      restIfStill(cellIndex(y0 - 400 + r, x0 - 400 + c));
    }
  }
  markMapsChanged(y0 - 400, y0 - 401 + kMaskDrawn, x0 - 400, x0 - 401 + kMaskDrawn);
}

// Regenerates the object file of every bitmap object of the table; a
// picture that cannot be read leaves its object file as it was.
void convertBitmapMasks() {
  const int last = std::clamp(scene.objectCount, 0, kMaxObjects);
  for (int slot = 0; slot <= last; ++slot) {
    if (!kindIs(slot, "objetbmp")) continue;
    const std::string name(scene.objectTypeName[slot], strnlen(scene.objectTypeName[slot], kNameBytes));
    if (isMaskName(name)) sampleMask(picturePathOf(name), objectPathOf(name));
  }
}

// Imports the picture of a name as a new bitmap object in the middle of the view.
void importMaskNamed(const std::string& name) {
  statusText = "Download ....";
  printStatus();
  if (!isMaskName(name) || !sampleMask(picturePathOf(name), objectPathOf(name))) {
    showMessage(name.empty() ? "No BMP or PNG mask was found in imagesbmp" : "The mask " + name + " could not be read");
    return;
  }
  const int slot = addObject(name, "objetbmp");
  if (slot == 0) return;
  objectParam(kParamX, slot) = std::floor(scene.viewX + 639);
  objectParam(kParamY, slot) = std::floor(scene.viewY + 359);
  setTypeDefaults(slot, kObjectTypes[kBitmapObjectType]);
  resetIndexMap();
  scene.drawObjects = 1;
  rebuildMedium();
  showNewObject(slot);
}

}  // namespace kelp
