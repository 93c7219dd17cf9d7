// Undo and redo through the user's own moves: every kind of edit undone with
// Ctrl+Z and redone with Ctrl+Y, the table and both maps compared with the
// scene before and after it; a new edit drops what could be redone; the keys;
// the limit of the history and its memory; and the scene saved on leaving by
// each way out, loadable afterwards.
#include "ui/history.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "script.h"
#include "../support.h"
#include "../files/files_fixture.h"
#include "app/loop.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "scene/sources.h"
#include "scene/surfaces.h"
#include "ui/defaults.h"
#include "ui/editors.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

constexpr int kBarY = 34;
// A point inside toolbar button i.
int xOf(int i) { return 24 * i + 16 + 8; }

// A digest of a whole plane, four lanes of 64-bit words.
uint64_t digestOf(const float* plane) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(plane);
  const size_t words = size_t(kGridRows) * size_t(kGridCols) / 2;
  uint64_t h[4] = {1, 2, 3, 4};
  for (size_t i = 0; i < words; ++i) {
    uint64_t v;
    std::memcpy(&v, bytes + 8 * i, 8);
    h[i & 3] = (h[i & 3] ^ v) * 1099511628211ull;
  }
  return h[0] ^ (h[1] << 1) ^ (h[2] << 2) ^ (h[3] << 3);
}

// What an undo must bring back: the table with the current object and the
// selection, the settings a project stores, and both maps.
struct Scene {
  std::vector<uint8_t> table;
  std::vector<float> settings;
  uint64_t indexDigest = 0, dampingDigest = 0;
  bool operator==(const Scene&) const = default;
};

// The bytes of the object table with the current object and the count.
std::vector<uint8_t> tableNow() {
  std::vector<uint8_t> table;
  auto put = [&table](const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    table.insert(table.end(), b, b + size);
  };
  put(scene.objectTypeName, sizeof scene.objectTypeName);
  put(scene.objectKind, sizeof scene.objectKind);
  put(scene.objectLastParam, sizeof scene.objectLastParam);
  put(scene.objectSelected, sizeof scene.objectSelected);
  put(scene.objectParams, sizeof scene.objectParams);
  put(&scene.objectCount, sizeof scene.objectCount);
  put(&scene.currentObject, sizeof scene.currentObject);
  return table;
}

Scene sceneNow() {
  Scene s;
  s.table = tableNow();
  std::vector<float> keep(projectSettings, projectSettings + kSettingsCount);
  fillProjectSettings(scene);
  s.settings.assign(projectSettings, projectSettings + kSettingsCount);
  s.settings.push_back(scene.reactionBase);
  std::copy(keep.begin(), keep.end(), projectSettings);  // the record of the last save or load stays
  s.indexDigest = digestOf(indexMap);
  s.dampingDigest = digestOf(dampingMap);
  return s;
}

// Runs one poll over a fresh script.
void poll(const std::vector<ScriptStep>& steps) {
  headlessReset();
  headlessScript(steps);
  pollInput();
}

// Clicks toolbar button i; a typed answer goes to the prompt it opens.
void clickButton(int i, const std::string& answer = "") {
  std::vector<ScriptStep> steps{at(xOf(i), kBarY, 1), at(xOf(i), kBarY, 0)};
  if (!answer.empty()) steps.push_back(at(xOf(i), kBarY, 0, answer)), steps.push_back(at(xOf(i), kBarY, 0, "\r"));
  poll(steps);
}

// Types a key with the pointer on empty medium in the view, Shift held or not.
void typeKey(const std::string& typed, std::vector<int> held = {}) {
  ScriptStep s = at(100, 700, 0, typed);
  s.keysHeld = std::move(held);
  poll({s});
}

// Screen pixel of a grid cell at zoom 0 with the view centred.
int screenX(float x) { return int(x - 4481); }
int screenY(float y) { return int(y - 3225 + 53); }

constexpr float kSourceX = 5000, kSourceY = 3500;    // slot 1, a point source
constexpr float kSurfaceX = 5300, kSurfaceY = 3500;  // slot 2, a plane surface
constexpr float kAreaX = 5150, kAreaY = 3900;        // slot 3, an attenuation area

// The user's moves of each edit.
void addSource() { clickButton(23); }
void pressDelete() {
  ScriptStep s = at(100, 700, 0);
  s.keysHeld = {83};
  poll({s, s, at(100, 700, 0)});
}
void copyIt() { clickButton(19); }
// Drags the surface by its handle: 50 pointer moves of 2 pixels.
void dragSurface() {
  const int x = screenX(kSurfaceX), y = screenY(kSurfaceY);
  std::vector<ScriptStep> steps{at(x, y, 1), at(x, y, 1)};
  for (int i = 1; i <= 50; ++i) steps.push_back(at(x + 2 * i, y, 1));
  steps.push_back(at(x + 100, y, 0));
  poll(steps);
}
// Rests the pointer on the surface's handle, which makes it current and selected.
void hoverSurface() { poll({at(screenX(kSurfaceX), screenY(kSurfaceY), 0)}); }
void turnSurface() {
  const int x = screenX(kSurfaceX), y = screenY(kSurfaceY);
  poll({at(x, y, 2), at(x, y, 2), at(x, y, 2), at(x, y, 0)});
}
// Types 64 into the source's wavelength field.
void editWavelength() { poll({at(248, 788, 1), at(248, 788, 0), at(248, 788, 0, "64"), at(248, 788, 0, "\r")}); }
// Picks "Linear" in the surface's variation list.
void pickVariation() { poll({at(650, 800, 1), at(650, 800, 0), at(650, 771, 0), at(650, 771, 1), at(650, 771, 0)}); }
void orderForwardIt() { clickButton(37); }
// Clicks the import button and picks the first mask of the list (opened below row 9 at column 101).
void importMask() {
  poll({at(xOf(35), kBarY, 1), at(xOf(35), kBarY, 0), at(850, 83, 0), at(850, 83, 1), at(850, 83, 0)});
}
void enableObserver() { clickButton(40); }
void reactionIndex() { clickButton(42, "0.5"); }
void attenuation() { clickButton(43, "0.9"); }
void doppler() { clickButton(44, "0.5"); }
void newProjectIt() { clickButton(0); }
// Asks for a load, then lets the main loop carry it out; the first project of the list is picked.
void loadOther() {
  clickButton(1);
  headlessReset();
  headlessScript({ScriptStep{}, at(50, 83, 0), at(50, 83, 1), at(50, 83, 0)});
  sweep.rowsPerPoll = 1 << 30;  // no poll inside this step's sweep
  mainLoopPass();
}

class History : public testing::FilesTest {
 protected:
  void SetUp() override {
    testing::FilesTest::SetUp();
    headlessSetClockTick(0.001);
    std::filesystem::copy_file(std::string(KELP_RUNTIME_DIR) + "/imagesbmp/lens.bmp", at("imagesbmp/lens.bmp"));
    // The one saved project, for the load: a circular surface alone.
    addCircularSurface();
    fillProjectSettings(scene);
    ASSERT_EQ(writeProject("other"), "");
    loadToolbar();
    initPanelFields();
  }
  // Three objects in a centred view at zoom 0, the maps rebuilt from them, no history.
  void buildScene(int current) {
    resetDefaults();
    scene.zoomLevel = scene.lastZoomLevel = 0;
    lastMouseWheel = 0;
    addPointSource();
    addPlaneSurface();
    addAttenuationArea();
    const float places[3][2] = {{kSourceX, kSourceY}, {kSurfaceX, kSurfaceY}, {kAreaX, kAreaY}};
    for (int slot = 1; slot <= 3; ++slot) {
      objectParam(0, slot) = places[slot - 1][0];
      objectParam(1, slot) = places[slot - 1][1];
      scene.objectSelected[slot] = 0;
    }
    centreView();
    resetAll();
    applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
    rebuildMedium();
    rebuildDamping();
    resetRegion();
    scene.currentObject = current;
    panelObject = -1;
    showProperties();
    clearHistory();
  }
};

TEST_F(History, EveryEditUndoesAndRedoesInOneStep) {
  struct Case {
    const char* label;  // what the status line names
    int current;        // the current object before the edit
    void (*edit)();
    void (*prepare)();  // what the user does before the edit, or nullptr
  };
  const Case cases[] = {
      {"add", 1, addSource, nullptr},           {"delete", 2, pressDelete, nullptr},
      {"copy", 3, copyIt, nullptr},             {"move", 1, dragSurface, hoverSurface},
      {"turn", 1, turnSurface, hoverSurface},   {"edit", 1, editWavelength, nullptr},
      {"choice", 2, pickVariation, nullptr},    {"order", 2, orderForwardIt, nullptr},
      {"import", 1, importMask, nullptr},       {"observer", 1, enableObserver, nullptr},
      {"reaction index", 1, reactionIndex, nullptr}, {"attenuation", 1, attenuation, nullptr},
      {"Doppler", 1, doppler, nullptr},         {"new project", 2, newProjectIt, nullptr},
      {"load", 2, loadOther, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    buildScene(c.current);
    if (c.prepare != nullptr) c.prepare();
    const Scene before = sceneNow();
    c.edit();
    typeKey("");  // the next poll: after New project or a load it follows the zoom they left
    const Scene after = sceneNow();
    ASSERT_FALSE(after == before) << "the edit changed nothing";
    EXPECT_EQ(stepsToUndo(), 1);
    typeKey("\x1A");  // Ctrl+Z
    EXPECT_EQ(statusShown, std::string("Undo: ") + c.label);
    const Scene undone = sceneNow();
    EXPECT_EQ(undone.table, before.table);
    EXPECT_EQ(undone.settings, before.settings);
    EXPECT_EQ(undone.indexDigest, before.indexDigest);
    EXPECT_EQ(undone.dampingDigest, before.dampingDigest);
    EXPECT_EQ(panelObject, scene.currentObject);
    typeKey("\x19");  // Ctrl+Y
    EXPECT_EQ(statusShown, std::string("Redo: ") + c.label);
    const Scene redone = sceneNow();
    EXPECT_EQ(redone.table, after.table);
    EXPECT_EQ(redone.settings, after.settings);
    EXPECT_EQ(redone.indexDigest, after.indexDigest);
    EXPECT_EQ(redone.dampingDigest, after.dampingDigest);
    // Undone again, then a new edit: the step undone cannot come back.
    typeKey("\x1A");
    clickButton(28);  // "Add an offset"
    EXPECT_EQ(stepsToRedo(), 0);
    EXPECT_EQ(stepsToUndo(), 1);
    const Scene edited = sceneNow();
    typeKey("\x19");
    EXPECT_EQ(statusShown, "Nothing to redo");
    EXPECT_EQ(sceneNow().table, edited.table);
  }
}

// Whether the field around the source is as a reset leaves it.
bool fieldAtRestAroundTheSource() {
  for (int r = int(kSourceY) - 40; r <= int(kSourceY) + 40; ++r)
    for (int c = int(kSourceX) - 40; c <= int(kSourceX) + 40; ++c)
      if (fieldA[cellIndex(r, c)] != kFieldFloor || fieldB[cellIndex(r, c)] != kFieldFloor) return false;
  return true;
}

// Runs the loop until the source's waves have spread a little.
void runAWhile() {
  headlessReset();
  loop.paused = 0;
  for (int i = 0; i < 12; ++i) mainLoopPass();
  ASSERT_GT(loop.stepCount, 0);
  ASSERT_FALSE(fieldAtRestAroundTheSource());
}

TEST_F(History, UndoAndRedoRestartTheRunAsTheEditItselfDid) {
  struct Case {
    const char* label;
    int current;
    void (*edit)();
  };
  // Each of these edits restarts the run: step 0, time 0, the field at rest.
  const Case cases[] = {{"delete", 2, pressDelete}, {"Doppler", 1, doppler}, {"copy", 3, copyIt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    buildScene(c.current);
    runAWhile();
    c.edit();
    ASSERT_EQ(loop.stepCount, 0) << "the edit restarted the run";
    ASSERT_EQ(loop.simTime, 0.0f);
    ASSERT_TRUE(fieldAtRestAroundTheSource());
    for (const char* key : {"\x1A", "\x19"}) {  // Ctrl+Z, then Ctrl+Y
      runAWhile();
      typeKey(key);
      EXPECT_EQ(loop.stepCount, 0) << int(key[0]);
      EXPECT_EQ(loop.simTime, 0.0f) << int(key[0]);
      EXPECT_TRUE(fieldAtRestAroundTheSource()) << int(key[0]);
    }
  }
}

TEST_F(History, KeysUndoAndRedoOnlyWithCtrlAndThePointerInTheWindow) {
  struct Case {
    const char* typed;
    std::vector<int> held;
    bool inWindow;
    int undoneAfter;  // steps left to undo afterwards, of 2
    const char* status;
  };
  const Case cases[] = {
      {"\x1A", {}, true, 1, "Undo: add"},       {"\x1A", {42}, true, 2, "Nothing to redo"},
      {"\x1A", {54}, true, 2, "Nothing to redo"}, {"\x19", {}, true, 2, "Nothing to redo"},
      {"z", {}, true, 2, nullptr},                   {"\x1A", {}, false, 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    buildScene(1);
    addSource();
    addSource();
    statusShown = "";
    if (c.inWindow) {
      typeKey(c.typed, c.held);
    } else {
      ScriptStep s;
      s.typed = c.typed;
      poll({s});
    }
    EXPECT_EQ(stepsToUndo(), c.undoneAfter);
    if (c.status != nullptr) {
      EXPECT_EQ(statusShown, c.status);
    }
  }
  // Shift with Ctrl+Z redoes what was undone.
  buildScene(1);
  addSource();
  typeKey("\x1A");
  typeKey("\x1A", {42});
  EXPECT_EQ(statusShown, "Redo: add");
  EXPECT_EQ(scene.objectCount, 4);
  typeKey("\x1A");
  typeKey("\x1A");
  EXPECT_EQ(statusShown, "Nothing to undo");
  EXPECT_EQ(scene.objectCount, 3);
}

TEST_F(History, KeepsTheNewestStepsWithinItsLimitAndSharesUnchangedPages) {
  buildScene(1);
  // The source's wavelength typed again and again: each edit is one step.
  std::vector<std::vector<uint8_t>> tables;
  for (int i = 0; i < kHistorySteps + 40; ++i) {
    const std::string typed = std::to_string(20 + i);
    poll({kelp::at(248, 788, 1), kelp::at(248, 788, 0), kelp::at(248, 788, 0, typed), kelp::at(248, 788, 0, "\r")});
    ASSERT_EQ(objectParam(2, 1), float(20 + i));
    tables.push_back(tableNow());
  }
  EXPECT_EQ(stepsToUndo(), kHistorySteps);
  EXPECT_GE(kHistorySteps, 200);
  // Each step changed one page of the table: the history holds one whole
  // table and about a page a step, not two tables a step.
  const size_t wholeTable = sizeof scene.objectTypeName + sizeof scene.objectKind + sizeof scene.objectLastParam +
                            sizeof scene.objectSelected + sizeof scene.objectParams;
  EXPECT_LT(historyBytes(), wholeTable + 2 * size_t(kHistorySteps) * 4096);
  for (int i = 0; i < kHistorySteps; ++i) undoEdit();
  EXPECT_EQ(tableNow(), tables[39]);  // the state before the oldest step kept
  EXPECT_EQ(objectParam(2, 1), float(20 + 39));
  undoEdit();
  EXPECT_EQ(statusShown, "Nothing to undo");
  EXPECT_EQ(tableNow(), tables[39]);
  for (int i = 0; i < kHistorySteps; ++i) redoEdit();
  EXPECT_EQ(tableNow(), tables.back());
}

TEST_F(History, APressThatChangesNothingIsNoStep) {
  buildScene(1);
  // A press on the surface's handle released where it was, and "Order : back one" on slot 1.
  const int x = screenX(kSurfaceX), y = screenY(kSurfaceY);
  poll({kelp::at(x, y, 1), kelp::at(x, y, 1), kelp::at(x, y, 0)});
  scene.currentObject = 1;
  clickButton(38);
  EXPECT_EQ(stepsToUndo(), 0);
  typeKey("\x1A");
  EXPECT_EQ(statusShown, "Nothing to undo");
}

// Runs one poll that ends the program; returns its exit code, or -1.
int leaveBy(const std::vector<ScriptStep>& steps, bool closeWindow) {
  headlessReset();
  headlessScript(steps);
  if (closeWindow) headlessRequestClose();
  try {
    pollInput();
  } catch (const HeadlessExit& e) {
    return e.code;
  }
  return -1;
}

TEST_F(History, LeavingSavesTheSceneAsAutosaveByEveryWayOut) {
  ScriptStep escape = kelp::at(100, 700, 0);
  escape.keysHeld = {1};
  struct Case {
    const char* way;
    std::vector<ScriptStep> steps;
    bool closeWindow;
  };
  const Case cases[] = {
      {"Esc", {escape}, false},
      {"close button", {kelp::at(100, 700, 0)}, true},
      {"exit mark", {kelp::at(1269, 8, 1)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    for (int file = 1; file <= 5; ++file) std::filesystem::remove(projectPath("autosave", file));
    buildScene(2);
    addSource();
    objectParam(2, 4) = 77;  // a value no default has
    const std::vector<uint8_t> table = sceneNow().table;
    const std::vector<uint8_t> other = [] {
      std::vector<uint8_t> bytes;
      readWholeFile(projectPath("other", 1), bytes);
      return bytes;
    }();
    EXPECT_EQ(leaveBy(c.steps, c.closeWindow), 0);
    for (int file = 1; file <= 5; ++file) EXPECT_TRUE(fileExists(projectPath("autosave", file))) << file;
    std::vector<uint8_t> otherAfter;
    readWholeFile(projectPath("other", 1), otherAfter);
    EXPECT_EQ(otherAfter, other) << "the user's project is left alone";
    // The next run finds it in "Download a project".
    resetDefaults();
    clickButton(1);
    headlessReset();
    // "autosave" is the first of the two names: pick the first row of the list.
    headlessScript({ScriptStep{}, kelp::at(40, 8 * 11 - 4, 0), kelp::at(40, 8 * 11 - 4, 1), kelp::at(40, 8 * 11 - 4, 0)});
    sweep.rowsPerPoll = 1 << 30;
    mainLoopPass();
    EXPECT_EQ(scene.objectCount, 4);
    EXPECT_EQ(objectParam(2, 4), 77);
    EXPECT_EQ(sceneNow().table, table);
  }
}

TEST_F(History, LeavingWhenTheAutosaveCannotBeWrittenStaysSaysWhyAndLeavesTheSecondTime) {
  ScriptStep escape = kelp::at(100, 700, 0);
  escape.keysHeld = {1};
  struct Case {
    const char* way;
    std::vector<ScriptStep> steps;
    bool closeWindow;
  };
  const Case cases[] = {
      {"Esc", {escape}, false},
      {"close button", {kelp::at(100, 700, 0)}, true},
      {"exit mark", {kelp::at(1269, 8, 1)}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.way);
    for (int file = 1; file <= 5; ++file) std::filesystem::remove(projectPath("autosave", file));
    buildScene(2);
    int first = 0, second = 0;
    std::string said;
    runWithFileSizeLimit(1000, [&] {  // as on a full disk
      ::testing::internal::CaptureStderr();
      first = leaveBy(c.steps, c.closeWindow);
      EXPECT_EQ(statusShown, "The scene could not be saved on leaving: the files could not be written (File too "
                             "large); Esc again leaves without it");
      EXPECT_GT(messageHeldUntil, 0.0);
      EXPECT_EQ(leaveBy({kelp::at(100, 700, 0)}, false), -1) << "a pass with no leave stays";
      leaveBy({kelp::at(1269, 8, 0)}, false);  // over the exit mark, no button
      second = leaveBy(c.steps, c.closeWindow);
      said = ::testing::internal::GetCapturedStderr();
    });
    EXPECT_EQ(first, -1) << "the program stays";
    EXPECT_EQ(scene.objectCount, 3);
    EXPECT_EQ(second, 0);
    EXPECT_NE(said.find("kelp: the scene could not be saved on leaving: the files could not be written"),
              std::string::npos) << said;
    EXPECT_NE(said.find("kelp: left without saving the scene: "), std::string::npos) << said;
    EXPECT_FALSE(fileExists(projectPath("autosave", 1)));
  }
}

TEST_F(History, TheUsersSaveCannotTakeTheAutosaveName) {
  buildScene(1);
  clickButton(2);  // "Save the project"
  headlessReset();
  headlessScript({ScriptStep{}, kelp::at(300, 300, 0, "autosave"), kelp::at(300, 300, 0, "\r")});
  sweep.rowsPerPoll = 1 << 30;
  mainLoopPass();
  EXPECT_FALSE(fileExists(projectPath("autosave", 1)));
  EXPECT_NE(statusShown.find("Save refused"), std::string::npos) << statusShown;
}

TEST_F(History, RedoOfNewProjectGivesBackTheViewAfterIt) {
  // New project leaves the zoom for the next poll to follow about the
  // pointer; the view it settles on is the one undo and redo give back,
  // wherever the pointer is when they are typed.
  buildScene(1);
  newProjectIt();
  typeKey("");  // the first poll in the view follows the zoom
  const float x = scene.viewX, y = scene.viewY;
  const int zoom = scene.zoomLevel;
  ASSERT_NE(x, 0.0f);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    typeKey("\x1A");
    EXPECT_EQ(scene.objectCount, 3);
    poll({kelp::at(700, 300 + 50 * round, 0)});
    typeKey("\x19");
    EXPECT_EQ(statusShown, "Redo: new project");
    poll({kelp::at(900 - 100 * round, 200, 0)});
    EXPECT_EQ(scene.viewX, x);
    EXPECT_EQ(scene.viewY, y);
    EXPECT_EQ(scene.zoomLevel, zoom);
    EXPECT_EQ(scene.objectCount, 0);
  }
}

}  // namespace
}  // namespace kelp
