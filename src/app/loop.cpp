// Start-up and the main loop. One pass steps the field once (inject, probe,
// sweep), polls, repaints, prints the step status and then carries out the
// captures, saves and loads that the poll only flagged, so none of them runs
// in the middle of a sweep; a paused pass carries them out after its poll.
#include "app/loop.h"

#include <cmath>
#include <cstdio>

#include "core/loop.h"
#include "core/version.h"
#include "core/workers.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/autosave.h"
#include "files/capture.h"
#include "files/leftovers.h"
#include "files/movie.h"
#include "files/movie_formats.h"
#include "files/project.h"
#include "platform/audio_loop.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/listening.h"
#include "scene/observer.h"
#include "scene/observer_fourier.h"
#include "scene/panel.h"
#include "scene/resets.h"
#include "scene/scene.h"
#include "scene/sources.h"
#include "ui/commands.h"
#include "ui/defaults.h"
#include "ui/editors.h"
#include "ui/history.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {

// Prepares the observer backdrop, the about picture and the background.
static void preparePictures() {
  setDrawPage(2);
  clearPage(0x103020);
  grabImage(observerBackdrop, 0, 0, 256, 96);
  grabImage(spectrumBackdrop, 0, 0, 141, 96);
  loadPictureImage(dataPath("datas/about.bml"), view.aboutImage);
  setDrawPage(0);
  setVisiblePage(0);
  loadPicture(dataPath("datas/fnd.bmm"));
}

// Writes the title on the status line and in the window's title bar.
static void writeTitle() {
  setTextColours(0xFFFFFF, 0x230000);
  printAt(2, 2, std::string(110, ' '));
  const std::string title = windowTitle();
  printAt(2, 2, title);
  setWindowTitle(title);
}

// The title: the program, its version and the grid's size as the title gives it.
std::string windowTitle() {
  return std::string("KELP ") + kVersion + " " + std::to_string(gridWidthTitle) + "x" + std::to_string(gridHeightTitle);
}

// Loads the project the program was started with: a path ending in ".sv1",
// else a saved project's name.
static void loadFirstProject(const std::string& project) {
  const bool isPath = project.size() > 4 && project.compare(project.size() - 4, 4, ".sv1") == 0;
  if (isPath) {
    loadProjectAt(project);
    return;
  }
  loadNamedProject(project);
}

// Starts the program up to the first pass of the main loop; "" or why the
// window could not open.
std::string startUp(int threads, const std::string& firstProject) {
  handPollToSweep();
  startWorkers(threads);
  allocatePlanes();
  setMovieDefaults();
  const std::string problem = openScreen(kScreenWidth, kScreenHeight, kPageCount, windowTitle());
  if (!problem.empty()) return problem;
  setCloseHandler(finishAndExit);
  preparePictures();
  writeTitle();
  loadToolbar();
  initPanelFields();
  resetDefaults();
  resetAll();
  applyAbsorbingBorder(scene.borderKind, scene.dampingFill);
  resetRegion();
  showProperties();
  const std::string untidy = tidyLeftoverFiles();
  loadFirstProject(firstProject.empty() ? "intro" : firstProject);
  if (!untidy.empty()) showMessage(untidy);
  return "";
}

static long shownStepCount = -1;  // the step count the status line shows

// Repaints after the step as the scanning-rate switch says.
static void repaintAfterStep() {
  if (scene.renderEveryStep == 1) {
    loop.renderCounter = 0;
    renderView();
    if (loop.movieRecording == 1) addMovieFrame();
  } else if (++loop.renderCounter >= 16) {
    loop.renderCounter = 0;
    renderView();
  }
}

// Carries out the captures, saves and loads the poll asked for.
static void carryOutRequests() {
  if (loop.captureRequested != 0) {  // 2: Shift was held with the click, a PNG
    const CaptureFormat format = loop.captureRequested == 2 ? CaptureFormat::kPng : CaptureFormat::kBmp;
    loop.captureRequested = 0;
    captureView(format);
  }
  if (loop.saveRequested == 1) saveProject();
  if (loop.saveRequested == 2) exportTextScene();
  if (loop.loadRequested == 1) runCommand(loadProject);
  if (loop.loadRequested == 2) runCommand(importTextScene);
}

// Advances the run by one step, from the count to the sweep.
void advanceOneStep() {
  ++loop.stepCount;
  sweep.parity ^= 1;
  loop.simTime += loop.timeStep;
  loop.dopplerShift += scene.dopplerSpeed;
  injectSources();
  if (scene.observerEnabled == 1) sampleObserver();
  advanceField();
}

// Runs one pass of the main loop. While paused no step is in progress, so
// the requests are carried out at once instead of waiting for the run.
void mainLoopPass() {
  if (loop.paused == 1) {
    pollInput();
    renderView();
    carryOutRequests();
    if (loop.stepCount != shownStepCount) showStepStatus();  // a Reset or a load while paused
    return;
  }
  advanceOneStep();
  feedListening();
  pollInput();
  repaintAfterStep();
  showStepStatus();
  if (loop.stepCount >= loop.autoCaptureInterval + loop.lastCaptureStep && loop.captureRequested == 0)
    loop.captureRequested = 1;
  carryOutRequests();
  growRegion();
}

// Runs the main loop forever.
void runMainLoop() {
  for (;;) mainLoopPass();
}

// Formats an integer with a sign position: a blank, or "-" for negatives.
std::string signedNumberText(long value) {
  std::string text(1, value < 0 ? '-' : ' ');
  text += std::to_string(value < 0 ? -value : value);
  return text;
}

// Prints the step counter and the elapsed seconds.
void showStepStatus() {
  shownStepCount = loop.stepCount;
  setTextColours(0xFFFFFF, 0x230000);
  printAt(2, 141, std::string(17, ' '));
  long seconds = std::lrint(clockSeconds() - loop.runStartTime);
  printAt(2, 141, signedNumberText(loop.stepCount) + " -" + signedNumberText(seconds) + "s");
}

// Clock seconds of the last leave that stayed because the autosave failed; -1 none.
static double gLeaveHeldAt = -1.0;
constexpr double kLeaveAgainSeconds = 60.0;  // a leave within this long after goes without the autosave

// Saves the scene as "autosave", finishes a movie, closes the files and
// ends the program. When the autosave cannot be written the program stays
// and says why; leaving again within a minute goes without it.
void finishAndExit() {
  const std::string problem = saveAutosave();
  if (!problem.empty()) {
    const double now = clockSeconds();
    const bool again = gLeaveHeldAt >= 0 && now >= gLeaveHeldAt && now - gLeaveHeldAt < kLeaveAgainSeconds;
    if (!again) {
      gLeaveHeldAt = now;
      std::fprintf(stderr, "kelp: the scene could not be saved on leaving: %s\n", problem.c_str());
      forgetCloseRequest();
      consumeKeyPresses();  // Esc held on counts only when pressed again
      showMessage("The scene could not be saved on leaving: " + problem + "; Esc again leaves without it");
      return;
    }
    gLeaveHeldAt = -1.0;
    std::fprintf(stderr, "kelp: left without saving the scene: %s\n", problem.c_str());
  }
  if (loop.movieRecording == 1) endMovieFile();
  closeAudio();
  closeAllFiles();
  exitProcess(0);
}

}  // namespace kelp
