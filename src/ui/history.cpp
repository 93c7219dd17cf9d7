// The history of the scene's edits. A step keeps the scene before and after
// its edit; undo and redo put one of them back whole, then rebuild what it
// changed as the edit did: the IndexMap for surfaces and bitmap objects, the
// DampingMap for attenuation areas, the field of the region for sources, and
// the whole grid with a new run for copy, delete, New project and loads.
// Scenes are stored in pages of the table's arrays; a page is shared with
// the scene stored just before when its bytes are the same.
#include "ui/history.h"

#include <cstring>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include "core/loop.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "files/project.h"
#include "platform/platform.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/bitmap.h"
#include "scene/editing.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "scene/sources.h"
#include "scene/surfaces.h"
#include "ui/coefficients.h"
#include "ui/commands.h"
#include "ui/drags.h"
#include "ui/poll.h"

namespace kelp {

namespace {

constexpr size_t kPageBytes = 4096;

using Page = std::shared_ptr<const std::vector<uint8_t>>;

// A scene kept by the history: its bytes, page by page.
struct SceneState {
  std::vector<Page> pages;
};

struct HistoryStep {
  SceneState before, after;
  std::string label;  // what the status line calls the edit: "move", "delete", ...
};

// The edits a command stands for, by the command the toolbar or a key runs.
struct CommandLabel {
  void (*command)();
  const char* label;
};
const CommandLabel kCommandLabels[] = {
    {addPointSource, "add"},         {addLineSource, "add"},         {addCircularSource, "add"},
    {addTranslatingSource, "add"},   {addRotatingSource, "add"},     {addOffsetSource, "add"},
    {addAmSource, "add"},            {addFmSource, "add"},           {addParabolicMirror, "add"},
    {addCircularSurface, "add"},     {addPlaneSurface, "add"},       {addTriangularSurface, "add"},
    {addAttenuationArea, "add"},     {importBitmapMask, "import"},   {copySelection, "copy"},
    {deleteSelection, "delete"},     {orderForward, "order"},        {orderBack, "order"},
    {toggleObserver, "observer"},    {setReactionCoefficient, "reaction index"},
    {setAttenuationCoefficient, "attenuation"}, {setDopplerCoefficient, "Doppler"},
    {newProject, "new project"},     {loadProject, "load"},          {moveSelection, "move"},
    {turnCurrent, "turn"},           {switchBorderKind, "border"},
};

std::deque<HistoryStep> gSteps;  // oldest first, at most kHistorySteps
size_t gDone = 0;                // steps done; gSteps[gDone..] can be redone
int gOpenEdits = 0;              // depth of begun edits
SceneState gBefore;              // the scene when the outermost open edit began
SceneState gLastStored;          // the scene stored last, whose pages new ones share
// A scene just stored or put back whose zoom level the next poll still has
// to follow (New project leaves the view so): the view it follows to is the
// scene's own, so that a redo or an undo gives it back exactly.
SceneState* gUnsettled = nullptr;

// Calls visit(address, bytes) for every page of the scene, in order.
template <typename Visit>
void forEachPage(Visit visit) {
  auto* bytes = reinterpret_cast<uint8_t*>(&scene);
  for (size_t at = 0; at < sizeof scene; at += kPageBytes) visit(bytes + at, std::min(kPageBytes, sizeof scene - at));
}

// Takes the scene as it is now, sharing the pages that equal the last one stored.
SceneState captureScene() {
  SceneState s;
  size_t i = 0;
  forEachPage([&](const uint8_t* bytes, size_t size) {
    const Page* old = i < gLastStored.pages.size() ? &gLastStored.pages[i] : nullptr;
    if (old != nullptr && (*old)->size() == size && std::memcmp((*old)->data(), bytes, size) == 0)
      s.pages.push_back(*old);
    else
      s.pages.push_back(std::make_shared<const std::vector<uint8_t>>(bytes, bytes + size));
    ++i;
  });
  gLastStored = s;
  return s;
}

// Whether two stored scenes hold the same table and settings, bit for bit.
bool sameScene(const SceneState& a, const SceneState& b) {
  if (a.pages.size() != b.pages.size()) return false;
  for (size_t i = 0; i < a.pages.size(); ++i)
    if (a.pages[i] != b.pages[i] && *a.pages[i] != *b.pages[i]) return false;
  return true;
}

Scene gPrevious;  // the scene before a restore, to find what the restore changed

// What a kind of object feeds: 1 the field, 2 the IndexMap, 4 the DampingMap.
int feedsOf(const char* kind) {
  if (std::strncmp(kind, "source", kNameBytes) == 0) return 1;
  if (std::strncmp(kind, "objet", kNameBytes) == 0 || std::strncmp(kind, "objetbmp", kNameBytes) == 0) return 2;
  if (std::strncmp(kind, "attenuateur", kNameBytes) == 0) return 4;
  return 0;
}

// Whether a slot differs from its remembered self.
bool slotChanged(int slot) {
  if (std::memcmp(gPrevious.objectKind[slot], scene.objectKind[slot], kNameBytes) != 0) return true;
  if (std::memcmp(gPrevious.objectTypeName[slot], scene.objectTypeName[slot], kNameBytes) != 0) return true;
  if (gPrevious.objectLastParam[slot] != scene.objectLastParam[slot]) return true;
  for (int k = 0; k < kParamCount; ++k)
    if (std::memcmp(&gPrevious.objectParams[k][slot], &scene.objectParams[k][slot], sizeof(float)) != 0) return true;
  return false;
}

// What the restore changed: the bits of feedsOf for the objects and values that differ.
int changedFeeds() {
  int feeds = 0;
  for (int slot = 0; slot < kSlotCount; ++slot)
    if (slotChanged(slot)) feeds |= feedsOf(gPrevious.objectKind[slot]) | feedsOf(scene.objectKind[slot]);
  if (gPrevious.indexFill != scene.indexFill || gPrevious.reactionBase != scene.reactionBase) feeds |= 2;
  if (gPrevious.dampingFill != scene.dampingFill || gPrevious.borderKind != scene.borderKind) feeds |= 4;
  if (gPrevious.dopplerSpeed != scene.dopplerSpeed) feeds |= 1;
  return feeds;
}

// Rebuilds what a restore changed as the edits do: the IndexMap, the
// DampingMap, and the field of the region with the region itself.
void rebuildChanged(int feeds) {
  if (feeds & 2) {
    resetIndexMap();
    rebuildMedium();
  }
  if (feeds & 4) {
    resetDampingMap();
    skipBorderFrame = 0;
    rebuildDamping();
  }
  if (feeds & 1) {
    clearActiveField();
    resetRegion();
  }
}

// Rebuilds the whole grid from the table and restarts the run, as copy, delete and loads do.
void rebuildWhole() {
  resetAll();
  applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  rebuildMedium();
  skipBorderFrame = 0;
  rebuildDamping();
  resetRegion();
}

// Whether undoing or redoing an edit restarts the whole run, as the edit itself did.
bool restartsWhole(const std::string& label) {
  return label == "copy" || label == "delete" || label == "new project" || label == "load";
}

// Puts a stored scene back and rebuilds from it: the maps, the field and the
// region as the edit did, then the palette, the view and the panel.
void restoreScene(const SceneState& s, const std::string& label) {
  gPrevious = scene;
  size_t i = 0;
  forEachPage([&](uint8_t* bytes, size_t size) { std::memcpy(bytes, s.pages[i++]->data(), size); });
  gLastStored = s;
  if (restartsWhole(label)) rebuildWhole();
  else rebuildChanged(changedFeeds());
  buildPalette();
  view.redrawAll = 1;
  renderView();
  panelObject = -1;
  showProperties();
}

// Says on the status line what the history did, held there a few seconds.
void tellHistory(const std::string& text) { showMessage(text); }

// What a restored step leaves to say besides its name: the border frame's kind
// when the step switched it, as the key itself says it.
std::string restoredState(const std::string& label) {
  if (label != "border") return "";
  return scene.borderKind == kBorderPml ? " (perfectly matched layer)" : " (absorbing ramp)";
}

}  // namespace

// Forgets every step.
void clearHistory() {
  gSteps.clear();
  gDone = 0;
  gOpenEdits = 0;
  gBefore = SceneState{};
  gLastStored = SceneState{};
  gUnsettled = nullptr;
}

// Marks a scene in place as one whose view the poll still has to settle.
static void watchSettling(SceneState& s) { gUnsettled = scene.zoomLevel != scene.lastZoomLevel ? &s : nullptr; }

// Writes the view the poll has just settled on into the scene that left it unsettled.
void settleView() {
  if (gUnsettled == nullptr) return;
  *gUnsettled = captureScene();
  gUnsettled = nullptr;
}

// Remembers the scene before an edit.
void beginEdit() {
  gUnsettled = nullptr;
  if (gOpenEdits++ == 0) gBefore = captureScene();
}

// Ends an edit: a changed scene becomes a step, and the redo branch goes.
void endEdit(const char* label) {
  if (gOpenEdits == 0 || --gOpenEdits > 0) return;
  SceneState after = captureScene();
  if (sameScene(gBefore, after)) return;
  gSteps.erase(gSteps.begin() + static_cast<long>(gDone), gSteps.end());
  gSteps.push_back(HistoryStep{std::move(gBefore), std::move(after), label});
  if (gSteps.size() > size_t(kHistorySteps)) gSteps.pop_front();
  gDone = gSteps.size();
  gBefore = SceneState{};
  watchSettling(gSteps.back().after);
}

// Runs a command, as one step when it edits the scene.
void runCommand(void (*command)()) {
  for (const CommandLabel& c : kCommandLabels) {
    if (c.command != command) continue;
    beginEdit();
    command();
    endEdit(c.label);
    return;
  }
  command();
}

// Undoes the last step done.
void undoEdit() {
  if (gDone == 0) {
    tellHistory("Nothing to undo");
    return;
  }
  HistoryStep& step = gSteps[--gDone];
  restoreScene(step.before, step.label);
  watchSettling(step.before);
  tellHistory("Undo: " + step.label + restoredState(step.label));
}

// Redoes the next step undone.
void redoEdit() {
  if (gDone == gSteps.size()) {
    tellHistory("Nothing to redo");
    return;
  }
  HistoryStep& step = gSteps[gDone++];
  restoreScene(step.after, step.label);
  watchSettling(step.after);
  tellHistory("Redo: " + step.label + restoredState(step.label));
}

// Ctrl+Z undoes, with Shift it redoes; Ctrl+Y redoes.
void handleHistoryKey(const std::string& typed) {
  if (typed.size() != 1 || (typed[0] != kTypedCtrlZ && typed[0] != kTypedCtrlY)) return;
  const bool leftShift = keyHeld(kKeyLeftShift), rightShift = keyHeld(kKeyRightShift);  // both asked, so neither keeps a tap
  if (typed[0] == kTypedCtrlZ && !leftShift && !rightShift) undoEdit();
  else redoEdit();
}

int stepsToUndo() { return static_cast<int>(gDone); }
int stepsToRedo() { return static_cast<int>(gSteps.size() - gDone); }

// Counts each page the history holds once, however many scenes share it.
size_t historyBytes() {
  std::set<const void*> seen;
  size_t bytes = 0;
  auto count = [&](const SceneState& s) {
    for (const Page& p : s.pages)
      if (seen.insert(p.get()).second) bytes += p->size();
  };
  for (const HistoryStep& step : gSteps) {
    count(step.before);
    count(step.after);
  }
  return bytes;
}

}  // namespace kelp
