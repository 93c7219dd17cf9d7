// The scene: the object table and every setting a project stores, in one
// value. New project and a load give it its defaults or the loaded values,
// the undo history keeps copies of it, and the project record reads and
// writes it. Each setting is listed once, in kSceneSettings, with its
// default, its place in the project's settings record and the range a
// loaded value is held to.
#pragma once

#include <cstdint>

namespace kelp {

constexpr int kSlotCount = 1024;    // slots 0..1023; slot 0 is never an object
constexpr int kMaxObjects = 1022;   // objects occupy slots 1..objectCount
constexpr int kParamCount = 32;     // parameters per slot
constexpr int kNameBytes = 33;      // 32 characters and a terminating zero
constexpr float kPlainMedium = 1.0f / 48;  // IndexMap value of plain medium (a reaction coefficient of 1)
constexpr double kGridCentreX = 5119.5;    // grid column shown as X = 0
constexpr double kGridCentreY = 3583.5;    // grid row shown as Y = 0

// The object table (parallel arrays over the slots, in the layout the
// project files store) and the settings. Plain bytes: no padding, so two
// scenes are equal exactly when their bytes are.
struct Scene {
  char objectTypeName[kSlotCount][kNameBytes];  // type name; "" = empty slot
  char objectKind[kSlotCount][kNameBytes];      // "source", "objet", "objetbmp", "attenuateur", "observ"
  int32_t objectLastParam[kSlotCount];          // last parameter index the type uses
  int32_t objectSelected[kSlotCount];           // 1 = in the mouse multi-selection
  float objectParams[kParamCount][kSlotCount];  // block k holds parameter k of every slot
  int32_t objectCount;         // highest used slot, 0..1022
  int32_t currentObject;       // object shown in the panel; 0 = none
  int32_t observerSlot;        // slot of the observer object, 0 = none yet
  int32_t observerEnabled;     // 1 = the probe is sampled each step
  float viewX;                 // grid column at the view's left edge, 2..9598 by zoom
  float viewY;                 // grid row at the view's top edge (screen y 53), 2..6806 by zoom
  int32_t zoomLevel;           // -1, 0 or 1
  int32_t lastZoomLevel;       // zoom level the view origin was last adjusted for
  int32_t colourMode;          // 0..4
  float brightness[5];         // display gain per colour mode
  int32_t multicolourVariant;  // channel order of the multicolour palette, 0..2
  int32_t drawObjects;         // 1 = lay the object overlay over the field
  int32_t gridShown;           // 1 = draw the grid dots
  int32_t renderEveryStep;     // 1 = repaint after every step, 0 = every 16th
  float reactionBase;          // IndexMap value of a reaction coefficient of 1 (1/48)
  float indexFill;             // value written by IndexMap fills
  float dampingFill;           // value written by DampingMap fills (1 lossless)
  float dopplerVc;             // Doppler v/c, -3..3
  float dopplerSpeed;          // cells per step added to dopplerShift
  int32_t borderKind;          // the border frame: 0 the damping ramp, 1 the matched layer
};

extern Scene scene;  // the scene being run and edited

// How a loaded value of a setting is held: to its fixed range low..high, to
// 0.001..1 times reactionBase (read with the table), or to 0..objectCount
// (read before it in the record).
enum class SettingRange { kFixed, kIndexFill, kObjectCount };

// One setting a project stores: where it sits in a Scene (a single or an
// integer), its default, whether New project keeps it, its index in the
// project's settings record (-1: stored with the table) and its range.
struct SceneSetting {
  const char* name;
  float* (*single)(Scene&);
  int32_t* (*integer)(Scene&);
  double defaultValue;
  bool keptByNewProject;
  int recordIndex;
  SettingRange range;
  double low, high;
};

constexpr int kSceneSettingCount = 24;
extern const SceneSetting kSceneSettings[kSceneSettingCount];

// Gives every setting of a scene its default, except those New project keeps.
void resetSceneSettings(Scene& s);
// Empties the object table of a scene: names, kinds and the selection (the
// parameters stay as they are, as the project files have always stored them).
void clearSceneTable(Scene& s);
// Returns the grid column shown at the left of the view and the row at its
// top when the view is centred on the grid at a zoom level.
void centredView(int zoom, float& x, float& y);

}  // namespace kelp
