// Every file the program makes, by the window's commands and by kelp-run,
// with a symbolic link planted at its name (and at its temporary's name)
// beforehand: no byte goes through the link, and what is made is a plain
// file of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../files/files_fixture.h"
#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "core/workers.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "run/run_batch.h"
#include "scene/objects.h"
#include "scene/probe_history.h"
#include "scene/scene.h"
#include "scene/sources.h"
#include "ui/commands.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

namespace fs = std::filesystem;
using testing::FilesTest;

constexpr int kBeginMovie = 48, kStopMovie = 49;  // toolbar buttons

// Clicks a toolbar button with keys held, the pointer first resting in the view.
void clickButton(int button, const std::vector<int>& keys = {}) {
  ScriptStep press = at(24 * button + 28, 34, 1), release = at(24 * button + 28, 34, 0);
  press.keysHeld = keys;
  release.keysHeld = keys;
  headlessReset();
  headlessScript({at(640, 400, 0)});
  pollInput();
  headlessReset();
  headlessScript({press, release, at(-1, -1, 0)});
  pollInput();
}

// Runs passes of the main loop with the pointer outside the window.
void passes(int n) {
  headlessReset();
  headlessScript({at(-1, -1, 0)});
  for (int i = 0; i < n; ++i) mainLoopPass();
}

void captureTheGrid() {
  scene.zoomLevel = -1;
  loop.stepCount = 0;
  loop.lastCaptureStep = 5;
  requestCapture();
  passes(1);  // the capture of step 1
}

void recordAvi() {
  loop.stepCount = 7;
  clickButton(kBeginMovie);
  passes(2);
  clickButton(kStopMovie);
}

void recordMp4() {
  loop.stepCount = 7;
  clickButton(kBeginMovie, {42});  // Shift held with the click
  passes(2);
  clickButton(kStopMovie);
}

void saveDemo() {
  addPointSource();
  fillProjectSettings(scene);
  ASSERT_EQ(writeProject("demo"), "");
}

// A project holding a bitmap object, saved and loaded again: the load converts its mask.
void loadWithMask() {
  fs::copy_file(std::string(KELP_RUNTIME_DIR) + "/imagesbmp/lens.bmp", "imagesbmp/lens.bmp",
                fs::copy_options::overwrite_existing);
  const int slot = addObject("lens", "objetbmp");
  objectParam(0, slot) = 5000, objectParam(1, slot) = 3500;
  fillProjectSettings(scene);
  ASSERT_EQ(writeProject("masked"), "");
  loadNamedProject("masked");
}

// P pressed with the pointer in the view, a few samples in the probe's record.
void writeProbeRecord() {
  clearProbeHistory();
  for (int i = 1; i <= 5; ++i) keepProbeSample(i, float(i), 0.25f * float(i));
  loop.stepCount = 9;
  loop.paused = 1;
  ScriptStep press = at(640, 400, 0);
  press.keysHeld = {25};
  headlessReset();
  headlessScript({at(640, 400, 0)});
  mainLoopPass();
  headlessReset();
  headlessScript({press});
  mainLoopPass();
  loop.paused = 0;
}

// kelp-run on the intro's files with a probe file and a movie.
void runBatchWithOutputs() {
  const std::string intro = std::string(KELP_RUNTIME_DIR) + "/datas/saves/intro.sv1";
  runBatch({"--quiet", "--threads", "2", intro, "--steps", "2", "--probe", "0,0", "--probe-out", "p.csv", "--movie",
            "m.avi"});
  startWorkers(0);
}

TEST_F(FilesTest, NothingTheProgramMakesIsWrittenThroughALinkAtItsName) {
  struct Case {
    const char* what;
    std::vector<std::string> planted;  // links to target.txt put there first
    void (*make)();
    std::vector<std::string> made;     // plain files there afterwards
  };
  const Case cases[] = {
      {"a capture", {"c1a.BMP", temporaryPathOf("c1b.BMP")}, captureTheGrid, {"c1b.BMP"}},
      {"an AVI movie", {"v7.avi", "v7_2.avi"}, recordAvi, {"v7_3.avi"}},
      {"an MP4 movie", {"v7.mp4", temporaryPathOf("v7_2.mp4")}, recordMp4, {"v7_2.mp4"}},
      {"a saved project",
       {"datas/saves/demo.sv1", "datas/saves/demo.sv3", "datas/saves/demo.sv5",
        temporaryPathOf("datas/saves/demo.sv1"), temporaryPathOf("datas/saves/demo.sv2"),
        temporaryPathOf("datas/saves/demo.sv3"), temporaryPathOf("datas/saves/demo.sv4"),
        temporaryPathOf("datas/saves/demo.sv5"), temporaryPathOf("datas/saves/demo.commit")},
       saveDemo,
       {"datas/saves/demo.sv1", "datas/saves/demo.sv2", "datas/saves/demo.sv3", "datas/saves/demo.sv4",
        "datas/saves/demo.sv5"}},
      {"a mask's object file", {"datas/objs/lens.obj", temporaryPathOf("datas/objs/lens.obj")}, loadWithMask,
       {"datas/objs/lens.obj"}},
      {"the probe's record", {"probe9.csv"}, writeProbeRecord, {"probe9_2.csv"}},
      {"kelp-run's outputs", {"p.csv", "m.avi"}, runBatchWithOutputs, {"p_2.csv", "m_2.avi"}},
      {"kelp-run's temporaries", {temporaryPathOf("p.csv")}, runBatchWithOutputs, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    freshProgram();
    loadToolbar();
    std::ofstream(at("target.txt"), std::ios::binary | std::ios::trunc) << "kept";
    for (const std::string& name : c.planted) {
      fs::remove(at(name));
      fs::create_symlink(at("target.txt"), at(name));
    }
    c.make();
    std::ifstream in(at("target.txt"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "kept");
    for (const std::string& name : c.made) EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(at(name)))) << name;
  }
}

}  // namespace
}  // namespace kelp
