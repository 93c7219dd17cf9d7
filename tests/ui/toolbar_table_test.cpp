// Every toolbar slot as one table: its tooltip while hovered and the effect
// of a click made through the poll, so that a button running another
// button's command, or none, shows.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <vector>

#include "script.h"
#include "../files/files_fixture.h"
#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/movie.h"
#include "platform/headless.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "app/loop.h"
#include "ui/history.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Runs the toolbar through the real input poll and compares tooltips, status messages and program
// state with tables of expectations. For a table row the fixture restores a known state, the row
// arranges its own start, one poll hovers the slot and a second one clicks it and feeds any
// prompt. Values planted beforehand, a marked pixel in the view and stale palette entries, show
// whether the click repainted or rebuilt anything. The Shift test instead keeps the keyboard state
// from poll to poll, because that carry-over is its subject.
constexpr uint32_t kMark = 0x123456;
constexpr int kMarkAt = 400 * kScreenWidth + 640;  // a pixel of the view
constexpr uint32_t kStale = 0xABCDEF;              // planted in the palettes
constexpr int kLevel = 100;                        // palette level checked
constexpr int kFieldRow = 3580, kFieldCol = 5100;  // a cell of the active region

// The mask drops the top byte, so only the colour decides. The mark is planted after the hover
// poll, which makes a change the work of the click.
bool repainted() { return (pagePixelsOf(0)[kMarkAt] & 0xFFFFFF) != kMark; }

// Places an object of a type and makes it the current, selected one.
int placeCurrent(const char* type, const char* kind, float x) {
  const int slot = placeObject(type, kind, x, 3583);
  scene.objectSelected[slot] = 1;
  scene.currentObject = slot;
  return slot;
}

// Object slots count from 1, so the first object added to an empty scene is slot 1. The ASSERT
// leaves only this helper, and the calling test goes on with its next row.
void expectAdded(const char* type) {
  ASSERT_EQ(scene.objectCount, 1);
  EXPECT_TRUE(typeIs(1, type)) << scene.objectTypeName[1];
  EXPECT_EQ(scene.currentObject, 1);
}

// Modes 1 and 2 draw from the amplitude palette and modes 3 and up from the power palette. Mode 0
// has no palette check, only the mode and the repaint.
void expectColourMode(int mode) {
  EXPECT_EQ(scene.colourMode, mode);
  if (mode == 1 || mode == 2) {
    EXPECT_NE(ampPalette[kLevel + kAmpPaletteHalf], kStale) << "the amplitude palette is built again";
  } else if (mode >= 3) {
    EXPECT_NE(powerPalette[kLevel], kStale) << "the power palette is built again";
  }
  EXPECT_TRUE(repainted());
}

// Passing nullptr matches none of the flags and so expects them all to be clear.
void expectOnlyFlag(int* flag) {
  for (int* f : {&loop.loadRequested, &loop.saveRequested, &loop.captureRequested}) EXPECT_EQ(*f, f == flag ? 1 : 0);
}

// The test uses a row in a fixed order: arrange, hover, compare the tooltip, click with the after
// steps, then check.
struct ButtonCase {
  int button;
  const char* tooltip;           // "" for the separators
  std::function<void()> arrange;  // state before the click
  std::vector<ScriptStep> after;  // what the user does once the command has started
  std::function<void()> check;    // the click's effect
};

class ToolbarTable : public FilesTest {
 protected:
  // Read once after the base set-up, so rows can tell the program's own default from a mode set by
  // a click.
  int defaultColour = 0;
  void SetUp() override {
    FilesTest::SetUp();
    // Gives the mask button's picture list an entry to pick. copy_file creates no directories and
    // fails if the target exists, so the base set-up has to come first.
    std::filesystem::copy_file(std::filesystem::path(KELP_RUNTIME_DIR) / "imagesbmp/lens.bmp",
                               root.path / "imagesbmp/lens.bmp");
    defaultColour = scene.colourMode;
  }
  void TearDown() override {
    // The program state is global and outlives the fixture, so an open recording would run on into
    // the next test. It is closed before the base class tears down.
    if (loop.movieRecording == 1) finishMovie();
    loop.paused = 0;
    scene.observerEnabled = 0;
    scene.multicolourVariant = 0;  // no default resets it
    FilesTest::TearDown();
  }
  // Brings the program back to the defaults with the toolbar drawn.
  void freshState() {
    // The "Begin a movie" row leaves a recording running; it ends here, before the next row starts
    // one of its own.
    if (loop.movieRecording == 1) finishMovie();
    freshProgram();
    headlessSetClockTick(0.001);
    // The defaults leave the zoom level different from the last one, and the first poll would take
    // that for a zoom about the pointer and move the view.
    scene.lastZoomLevel = scene.zoomLevel;
    // The scripted steps carry a wheel value of 0, so matching it here means no poll sees a turn.
    lastMouseWheel = 0;
    setDrawPage(0);
    setVisiblePage(0);
    clearPage(0);
    loadToolbar();
    // Emptied so that a tooltip can only come from this row's hover. The separators rely on it
    // too: they expect the text to be still empty.
    statusShown = "";
    loop.loadRequested = loop.saveRequested = loop.captureRequested = 0;
    scene.multicolourVariant = 0;
    // Planted last, once the defaults are back, so only a rebuild caused by the row itself
    // replaces the entries.
    ampPalette[kLevel + kAmpPaletteHalf] = kStale;
    powerPalette[kLevel] = kStale;
  }
  // The reset drops unread steps and the key state of the previous poll. pollInput runs just once:
  // press, release and a prompt's answer are all consumed inside it.
  void poll(const std::vector<ScriptStep>& steps) {
    headlessReset();
    headlessScript(steps);
    pollInput();
  }
};

TEST_F(ToolbarTable, EverySlotShowsItsTooltipAndRunsItsCommand) {
  const auto none = [] {};
  // Serves the separators, where a click must add nothing, pause nothing, request nothing and
  // leave the marked pixel alone.
  const auto nothingChanged = [this] {
    EXPECT_EQ(scene.objectCount, 0);
    EXPECT_EQ(loop.paused, 0);
    EXPECT_EQ(scene.colourMode, defaultColour);
    expectOnlyFlag(nullptr);
    EXPECT_FALSE(repainted());
  };
  // The argument is captured by value because the returned check runs later, when the parameter is
  // gone.
  const auto colour = [](int mode) { return [mode] { expectColourMode(mode); }; };
  const auto added = [](const char* type) { return [type] { expectAdded(type); }; };
  // The pointer stays on the toolbar row with no button down while the prompt reads the text.
  const auto answer = [](int x, const char* text) { return std::vector<ScriptStep>{kelp::at(x, 34, 0, text)}; };
  const int maskY = 83;  // the first entry of the picture list
  // Tooltips that quote a value show it as it was before the click, since the hover comes first.
  // Rows whose effect could equal the starting state arrange a different one: black and white
  // starts from mode 3.
  const std::vector<ButtonCase> cases = {
      {0, "New project",
       [] {
         placeCurrent("surface plane", "objet", 5000);
         scene.colourMode = 3;
       },
       {},
       [this] {
         EXPECT_EQ(scene.objectCount, 0);
         EXPECT_EQ(scene.colourMode, defaultColour);
       }},
      {1, "Download a project", none, {}, [] { expectOnlyFlag(&loop.loadRequested); }},
      {2, "Save the project", none, {}, [] { expectOnlyFlag(&loop.saveRequested); }},
      {3, "", none, {}, nothingChanged},
      {4, "Reset",
       [] {
         // Counters and one field cell get values that a reset must visibly undo.
         loop.stepCount = 500;
         loop.simTime = 500;
         fieldA[cellIndex(kFieldRow, kFieldCol)] = 0.3f;
       },
       {},
       [] {
         EXPECT_EQ(loop.stepCount, 0);
         EXPECT_EQ(loop.simTime, 0.0f);
         // A cleared cell is compared with kFieldFloor, the field's resting value, not with a
         // literal zero.
         EXPECT_EQ(fieldA[cellIndex(kFieldRow, kFieldCol)], kFieldFloor) << "the field is cleared";
       }},
      {5, "Pause", none, {}, [] { EXPECT_EQ(loop.paused, 1); }},
      {6, "Scanning rate", none, {}, [] { EXPECT_EQ(scene.renderEveryStep, 0); }},
      {7, "", none, {}, nothingChanged},
      {8, "Grid On/Off", none, {}, [] {
         EXPECT_EQ(scene.gridShown, 1);
         EXPECT_TRUE(repainted());
       }},
      {9, "Draw objects (now=Off)", none, {}, [] {
         EXPECT_EQ(scene.drawObjects, 1);
         EXPECT_TRUE(repainted());
       }},
      {10, "Draw the amplitude in black & white color", [] { scene.colourMode = 3; }, {}, colour(0)},
      {11, "Draw the amplitude in red and blue color", none, {}, colour(1)},
      {12, "Draw the amplitude in red and green color", none, {}, colour(2)},
      {13, "Draw the power in red color", none, {}, colour(3)},
      {14, "Draw the power in multicolor", none, {}, colour(4)},
      {15, "change the color palette of the multicolor mode", none, {}, [] {
         expectColourMode(4);
         EXPECT_EQ(scene.multicolourVariant, 1);
       }},
      {16, "Reduce the brightness        now = 800",
       [] {
         // Brightness is kept per colour mode, so mode 0 is chosen to make the click act on
         // brightness[0]. The 800 also appears in the tooltip; only the direction of the change is
         // checked.
         scene.colourMode = 0;
         scene.brightness[0] = 800;
       },
       {},
       [] { EXPECT_LT(scene.brightness[0], 800.0f); }},
      {17, "Increase the brightness        now = 800",
       [] {
         scene.colourMode = 0;
         scene.brightness[0] = 800;
       },
       {},
       [] { EXPECT_GT(scene.brightness[0], 800.0f); }},
      {18, "", none, {}, nothingChanged},
      {19, "Copy the selection", [] { placeCurrent("surface plane", "objet", 5000); }, {}, [] {
         ASSERT_EQ(scene.objectCount, 2);
         EXPECT_TRUE(typeIs(2, "surface plane"));
       }},
      {20, "Delete the selection", [] { placeCurrent("surface plane", "objet", 5000); }, {},
       [] { EXPECT_EQ(scene.objectCount, 0); }},
      {21, "", none, {}, nothingChanged},
      {22, "Select the next element",
       [] {
         placeCurrent("surface plane", "objet", 5000);
         placeObject("surface circulaire", "objet", 5200, 3583);
         // Slot 1 is the starting point, so the next element has to be slot 2.
         scene.currentObject = 1;
       },
       {},
       [] { EXPECT_EQ(scene.currentObject, 2); }},
      {23, "Add a point source", none, {}, added("source ponctuelle")},
      {24, "Add a straight line source", none, {}, added("sources alignees")},
      {25, "Add a cicular source", none, {}, added("source circulaire")},
      {26, "Add a lateral motion source", none, {}, added("source en translation")},
      {27, "Ajoute a rotational motion source", none, {}, added("source en rotation")},
      {28, "Add an offset", none, {}, added("source offset")},
      {29, "Add an amplitude modulated source", none, {}, added("source AM")},
      {30, "Add a frequency modulated source", none, {}, added("source FM")},
      {31, "Add a parabolic surface", none, {}, added("surface parabolique")},
      {32, "Add a circular surface", none, {}, added("surface circulaire")},
      {33, "Add a plane surface", none, {}, added("surface plane")},
      {34, "Add a triangular surface", none, {}, added("surface triangulaire")},
      {35, "Import a BMP mask", none, {kelp::at(850, maskY, 0), kelp::at(850, maskY, 1), kelp::at(850, maskY, 0)}, [] {
         // The object's type name is the picture's file name without its extension, and its kind
         // sets it apart from the built-in surfaces.
         expectAdded("lens");
         EXPECT_TRUE(kindIs(1, "objetbmp"));
       }},
      {36, "Add an attenuation aera", none, {}, added("attenuateur")},
      {37, "Order : forward one",
       [] {
         placeCurrent("surface plane", "objet", 5000);
         placeObject("surface circulaire", "objet", 5200, 3583);
         scene.currentObject = 1;
       },
       {},
       [] {
         // Forward one swaps the current object with the slot above: plane 1, circle 2 becomes
         // circle 1, plane 2. Back one, in the next row, does the reverse.
         EXPECT_TRUE(typeIs(1, "surface circulaire"));
         EXPECT_TRUE(typeIs(2, "surface plane"));
       }},
      {38, "Order : back one",
       [] {
         placeObject("surface circulaire", "objet", 5200, 3583);
         placeCurrent("surface plane", "objet", 5000);
       },
       {},
       [] {
         EXPECT_TRUE(typeIs(1, "surface plane"));
         EXPECT_TRUE(typeIs(2, "surface circulaire"));
       }},
      {39, "", none, {}, nothingChanged},
      {40, "Enable the observer", none, {}, [] {
         // Enabling the observer sets the flag and also places an object for it in the scene.
         EXPECT_EQ(scene.observerEnabled, 1);
         expectAdded("observateur");
       }},
      {41, "", none, {}, nothingChanged},
      {42, "Reaction index of the aera (now=1)", none, answer(1030, "0.5\r"),
       [] { EXPECT_FLOAT_EQ(scene.indexFill / scene.reactionBase, 0.5f); }},
      {43, "Waves attenuation coefficient (now=1)", none, answer(1050, "0.25\r"),
       [] { EXPECT_FLOAT_EQ(scene.dampingFill, 0.25f); }},
      {44, "Doppler effect (now v/c=0)", none, answer(1080, "0.5\r"), [] { EXPECT_FLOAT_EQ(scene.dopplerVc, 0.5f); }},
      {45, "", none, {}, nothingChanged},
      {46, "Full aera capture", none, {}, [] { expectOnlyFlag(&loop.captureRequested); }},
      {47, "Auto-Captures", none, answer(1150, "500\r"), [] { EXPECT_EQ(loop.autoCaptureInterval, 500); }},
      {48, "Begin a movie (hold Shift for MP4)", [] { scene.renderEveryStep = 0; }, {}, [] {
         EXPECT_EQ(loop.movieRecording, 1);
         // Starting a movie turns drawing at every step back on; the row switches it off first to
         // show that.
         EXPECT_EQ(scene.renderEveryStep, 1);
       }},
      {49, "Stop the movie",
       [] {
         // The name is set before startMovie, so the file checked afterwards is known. Only polls
         // run between start and stop, no main loop pass.
         movieFileName = "v9.avi";
         startMovie();
       },
       {},
       [this] {
         EXPECT_EQ(loop.movieRecording, 0);
         EXPECT_EQ(sizeOf("v9.avi"), 2057);
       }},
      {50, "", none, {}, nothingChanged},
      {51, "About this programme", none, {}, [] {
         EXPECT_EQ(view.aboutShown, 1);
         EXPECT_TRUE(repainted());
       }},
  };
  // Catches a slot added to the toolbar without a row here.
  ASSERT_EQ(cases.size(), static_cast<size_t>(kToolbarButtons));
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button));
    freshState();
    // Arranged after the reset, which would otherwise wipe the row's own start.
    c.arrange();
    // The brightness buttons answer on a round spot around their centre.
    const int x = c.button == 16 ? 412 : c.button == 17 ? 436 : 24 * c.button + 24;
    // Slots are 24 pixels apart, so slot 5 is at x = 144. By that rule slots 16 and 17 would be at
    // 408 and 432; they are aimed at 412 and 436 instead, two pixels lower.
    const int y = (c.button == 16 || c.button == 17) ? 36 : 34;
    // Hovering is polled on its own because the command may put another text in the status line.
    poll({kelp::at(x, y, 0)});
    EXPECT_EQ(statusShown, c.tooltip);
    pagePixelsOf(0)[kMarkAt] = kMark;
    std::vector<ScriptStep> click = {kelp::at(x, y, 1), kelp::at(x, y, 0)};
    click.insert(click.end(), c.after.begin(), c.after.end());
    poll(click);
    c.check();
  }
}

TEST_F(ToolbarTable, AShiftLetGoOfCountsNoLongerForCtrlZOrTheMovieButton) {
  // The user adds a source, then presses and lets go of Shift: for a capital
  // typed into the save prompt or another prompt, or alone with the pointer
  // in the view. Later, with no Shift held, Ctrl+Z must undo and "Begin a
  // movie" must record an AVI. No reset between polls: the latches stay as in the window.
  constexpr int kSave = 2, kAddSource = 23, kAutoCaptures = 47, kBeginMovie = 48;
  const auto button = [](int i, int buttons, const std::string& typed = "") {
    return kelp::at(24 * i + 26, 34, buttons, typed);
  };
  // One poll may use up several steps, for instance a click together with its prompt, so the loop
  // goes by the steps left and not by their number.
  const auto pollAll = [](const std::vector<ScriptStep>& steps) {
    headlessScript(steps);
    while (headlessStepsLeft() > 0) pollInput();
  };
  // The key counts as pressed and let go within this step, while the capital arrives as typed
  // text.
  const auto capital = [&](int i) {
    ScriptStep s = button(i, 0, "T");
    s.keysTapped = {42};
    return s;
  };
  struct Case {
    const char* how;
    std::function<void()> letGoShift;
  };
  const Case cases[] = {
      {"a capital in the project's name",
       [&] {
         // The click only requests the save. The prompt opens in the main loop pass below, whose
         // poll takes the first step and leaves "T" and "est1" for the name.
         pollAll({button(kSave, 1), button(kSave, 0)});
         headlessScript({button(kSave, 0), capital(kSave), button(kSave, 0, "est1\r")});
         mainLoopPass();  // paused: the poll, then the save with its prompt
       }},
      {"a capital in a prompt",
       [&] { pollAll({button(kAutoCaptures, 1), button(kAutoCaptures, 0), capital(kAutoCaptures), button(kAutoCaptures, 0, "\r")}); }},
      {"Shift alone in the view", [&] {
         ScriptStep alone = kelp::at(640, 400, 0);
         alone.keysTapped = {54};
         pollAll({alone});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    freshState();
    // With the history emptied, the added source is the single step to undo, which the count of 1
    // confirms before Shift comes in.
    clearHistory();
    loop.paused = 1;
    pollAll({button(kAddSource, 1), button(kAddSource, 0)});
    ASSERT_EQ(stepsToUndo(), 1);
    c.letGoShift();
    // The character 0x1A is what Ctrl+Z types; no Shift is held in this step.
    pollAll({kelp::at(640, 400, 0, "\x1A")});
    EXPECT_EQ(stepsToUndo(), 0);
    EXPECT_EQ(statusShown, "Undo: add");
    // Shift is tapped again so that the movie button is tested straight after a release, not after
    // the Ctrl+Z poll.
    c.letGoShift();
    pollAll({button(kBeginMovie, 1), button(kBeginMovie, 0)});
    ASSERT_EQ(loop.movieRecording, 1);
    EXPECT_EQ(movieFileName.substr(movieFileName.size() - 4), ".avi") << movieFileName;
    finishMovie();
  }
}

TEST_F(ToolbarTable, APromptAnswerTakenOtherwiseThanTypedSaysWhatWasTakenAndWhy) {
  struct Case {
    int button;
    const char* typed;
    const char* said;  // the button's tooltip stays when the answer is taken as typed
  };
  // Out-of-range numbers go to the nearest bound: 5 becomes 1 and -7 becomes -3. Text without a
  // number counts as 0, which the attenuation accepts. For the captures, 0 turns into an interval
  // of 1000000 steps and 2.5 is cut to 2.
  const Case cases[] = {
      {43, "5", "Attenuation coefficient 1 taken: 5 is outside 0 to 1"},
      {43, "0.25", "Waves attenuation coefficient (now=1)"},
      {43, "abc", "Attenuation coefficient 0 taken: \"abc\" is no number and counts as 0"},
      {42, "0.5x", "Reaction coefficient 0.5 taken: only the number at the start of \"0.5x\" counts"},
      {42, "1e308", "Reaction coefficient 1 taken: 1E+308 is outside 0.001 to 1"},
      {44, "-7", "Doppler coefficient v/c -3 taken: -7 is outside -3 to 3"},
      {47, "0", "Captures every 1000000 steps: 0 is not above 0"},
      {47, "2.5", "Captures every 2 steps: the interval is a whole number of steps from 2 to 1000000000"},
      {47, "500", "Auto-Captures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.button) + " " + c.typed);
    freshState();
    const int x = 24 * c.button + 26;
    // The answer and Enter come in separate steps, so the prompt has to keep its text from one
    // step to the next.
    poll({kelp::at(x, 34, 1), kelp::at(x, 34, 0), kelp::at(x, 34, 0, c.typed), kelp::at(x, 34, 0, "\r")});
    EXPECT_EQ(statusShown, c.said);
  }
}

}  // namespace
}  // namespace kelp
