// The toolbar's commands. Toggles flip their setting and repaint; requests
// only raise a flag that the main loop serves after the step; the rest call
// the add, edit, colour, capture and movie operations of their modules.
#include "ui/commands.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/region.h"
#include "files/file_names.h"
#include "files/movie.h"
#include "files/movie_formats.h"
#include "files/movie_mp4.h"
#include "files/project.h"
#include "files/scene_toml.h"
#include "render/overlays.h"
#include "scene/bitmap.h"
#include "platform/platform.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "scene/scene.h"
#include "ui/defaults.h"
#include "ui/editors.h"
#include "ui/file_list.h"
#include "ui/poll.h"
#include "ui/prompt.h"

namespace kelp {

// Starts a new project: every default, the whole grid reset, the border and the region.
void newProject() {
  resetDefaults();
  resetAll();
  applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  resetRegion();
  showProperties();
}

// Asks the main loop to load a project after the step.
void requestLoad() { loop.loadRequested = 1; }

// Asks the main loop to save the project after the step.
void requestSave() { loop.saveRequested = 1; }

// Clears the field, rebuilds the medium and restarts the run at time zero.
void resetToTimeZero() {
  clearActiveField();
  resetRegion();
  resetIndexMap();
  rebuildMedium();
  loop.simTime = 0.0f;
  loop.stepCount = 0;
  loop.runStartTime = static_cast<float>(clockSeconds());
}

// Pauses or resumes the run.
void togglePause() { loop.paused = loop.paused == 1 ? 0 : 1; }

// Switches between repainting after every step and after every 16th.
void toggleScanningRate() { scene.renderEveryStep = scene.renderEveryStep == 1 ? 0 : 1; }

// Shows or hides the grid dots.
void toggleGrid() {
  scene.gridShown = scene.gridShown == 1 ? 0 : 1;
  renderView();
}

// Shows or hides the object overlay.
void toggleDrawObjects() {
  scene.drawObjects = scene.drawObjects == 1 ? 0 : 1;
  renderView();
}

// Switches to a colour mode and repaints with its palette.
static void useColourMode(int mode) {
  scene.colourMode = mode;
  buildPalette();
  renderView();
}

void drawBlackAndWhite() { useColourMode(0); }
void drawRedAndBlue() { useColourMode(1); }
void drawRedAndGreen() { useColourMode(2); }
void drawPowerRed() { useColourMode(3); }
void drawPowerMulticolour() { useColourMode(4); }

// Switches to the multicolour mode with its next channel order.
void nextMulticolourPalette() {
  scene.colourMode = 4;
  ++scene.multicolourVariant;  // the palette builder wraps 3 back to 0
  buildPalette();
  renderView();
}


// Switches the observer off, or on with its probe; a full table with no
// observer in it leaves the probe off.
void toggleObserver() {
  scene.observerEnabled = scene.observerEnabled == 1 ? 0 : 1;
  if (scene.observerEnabled == 1 && !addObserver()) scene.observerEnabled = 0;
}

// Whether a Shift key is held (left 42, right 54).
static bool shiftHeld() { return keyHeld(kKeyLeftShift) || keyHeld(kKeyRightShift); }

// Asks the main loop for a capture of the whole grid after the step, as a
// PNG when Shift is held with the click.
void requestCapture() { loop.captureRequested = shiftHeld() ? 2 : 1; }

// The interval an auto-capture answer gives.
long autoCaptureIntervalFor(const std::string& answer, long current) {
  const double value = numberOfText(answer);
  if (!(value > 0.0)) return current;  // zero, negative, no number or not a number
  if (value >= static_cast<double>(kMaxCaptureInterval)) return kMaxCaptureInterval;
  const long steps = static_cast<long>(std::nearbyint(value));
  return steps < kMinCaptureInterval ? kMinCaptureInterval : steps;
}

// Asks for the number of steps between two automatic captures.
void askAutoCaptureInterval() {
  statusText = "interval between 2 captures ?";
  if (!promptLine()) return;
  const std::string typed = statusText;
  loop.autoCaptureInterval = autoCaptureIntervalFor(typed, loop.autoCaptureInterval);
  renderView();
  const double value = numberOfText(typed);
  std::string why;
  if (!startsWithNumber(typed)) why = "\"" + typed + "\" is no number";
  else if (!(value > 0.0)) why = textOfDouble(value) + " is not above 0";
  else if (!isWholeNumberText(typed)) why = "only the number at the start of \"" + typed + "\" counts";
  if (why.empty() && value != static_cast<double>(loop.autoCaptureInterval))
    why = "the interval is a whole number of steps from " + std::to_string(kMinCaptureInterval) + " to " +
          std::to_string(kMaxCaptureInterval);
  if (!why.empty()) showMessage("Captures every " + std::to_string(loop.autoCaptureInterval) + " steps: " + why);
}


// Starts recording the view unless a movie is open: into "v" + step +
// ".avi", or "v" + step + ".mp4" when Shift is held with the click.
void beginMovie() {
  if (loop.movieRecording == 1) return;
  blinkOn = 1;
  blinkCounter = 0;
  const std::string name = shiftHeld() ? mp4NameForStep(loop.stepCount) : movieNameForStep(loop.stepCount);
  if (startMovieFile(name)) scene.renderEveryStep = 1;
}

// Completes the movie being recorded.
void stopMovie() {
  if (loop.movieRecording == 0) return;
  endMovieFile();
}

// Shows or hides the about picture over the view.
void toggleAbout() {
  view.aboutShown = view.aboutShown == 1 ? 0 : 1;
  renderView();
}

// "Pause" while running, "Resume" while paused.
std::string pauseTooltip() { return loop.paused == 1 ? "Resume" : "Pause"; }

// The object-overlay switch with its state.
std::string drawObjectsTooltip() {
  return std::string("Draw objects (now=") + (scene.drawObjects == 1 ? "On)" : "Off)");
}

// The observer switch by its state.
std::string observerTooltip() {
  return scene.observerEnabled == 1 ? "Disable the observer" : "Enable the observer";
}

// The reaction index of plain medium.
std::string reactionTooltip() {
  return "Reaction index of the aera (now=" + textOfSingle(scene.indexFill / scene.reactionBase) + ")";
}

// The attenuation coefficient of plain medium.
std::string attenuationTooltip() {
  return "Waves attenuation coefficient (now=" + textOfSingle(scene.dampingFill) + ")";
}

// The Doppler ratio.
std::string dopplerTooltip() { return "Doppler effect (now v/c=" + textOfSingle(scene.dopplerVc) + ")"; }

// Lets the user pick a saved project and loads it.
void loadProject() {
  loop.loadRequested = 0;
  constexpr int kListColumn = 3, kListRow = 9, kListWidth = 16;
  std::vector<SavedEntry> entries = savedEntries();
  if (entries.empty()) entries.push_back({"", ""});  // one empty entry, which loads nothing
  std::vector<std::string> items;
  for (const SavedEntry& e : entries) items.push_back(e.name.substr(0, std::min<size_t>(e.name.size(), 31)));
  const int picked = pickListedName(items, 1, kListColumn, kListRow, kListWidth);
  if (picked < 0) {  // left without a pick: the scene stays, the box goes
    renderView();
    return;
  }
  loadPickedProject(entries[size_t(picked)]);
}

// Lets the user pick a picture from imagesbmp and imports it as a bitmap object.
void importBitmapMask() {
  if (!tableHasRoom()) return;
  constexpr int kListColumn = 101, kListRow = 9, kListWidth = 16;
  std::vector<std::string> items = listedNames("imagesbmp/*.bmp", kListRow);
  for (const std::string& png : listedNames("imagesbmp/*.png", kListRow))  // PNG masks beside the BMP ones
    if (!png.empty() && std::find(items.begin(), items.end(), png) == items.end()) items.push_back(png);
  if (items.size() > 1 && items.front().empty()) items.erase(items.begin());
  const int picked = pickListedName(items, 1, kListColumn, kListRow, kListWidth);
  if (picked < 0) {  // left without a pick: nothing is imported, the box goes
    renderView();
    return;
  }
  importMaskNamed(items[size_t(picked)]);
}

// Writes the scene as text under a name the user types, into the saves folder.
void exportTextScene() {
  loop.saveRequested = 0;
  statusText = "Enter a file name without the extension, and press ENTER";
  if (!promptLine()) {
    showMessage("Text export cancelled");
    return;
  }
  const std::string name = statusText;
  const std::string path = dataPath("datas/saves/" + name + ".toml");
  std::string problem = fileNameProblem(name);
  if (problem.empty()) problem = writeTextSceneAt(path, name);
  showMessage(problem.empty() ? "Scene written as text to " + path : "Text export refused for \"" + name + "\": " + problem);
}

// Lets the user pick a text scene from the saves folder and loads it.
void importTextScene() {
  loop.loadRequested = 0;
  constexpr int kListColumn = 3, kListRow = 9, kListWidth = 16;
  std::vector<std::string> items = listedNames("datas/saves/*.toml", kListRow);
  for (std::string& item : items)  // the listing leaves the point of ".toml"
    if (!item.empty() && item.back() == '.') item.pop_back();
  const int picked = pickListedName(items, 1, kListColumn, kListRow, kListWidth);
  if (picked < 0 || items[size_t(picked)].empty()) {  // left without a pick: the scene stays
    renderView();
    return;
  }
  loadTextSceneAt(dataPath("datas/saves/" + items[size_t(picked)] + ".toml"));
  renderView();
}

}  // namespace kelp
