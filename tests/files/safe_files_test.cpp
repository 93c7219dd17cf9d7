// Files a person can trust: a movie cut off by a full disk still plays with
// its whole frames, no movie or capture replaces an earlier file, nothing
// is written through a link planted at a temporary name, a save killed
// between its renames loads whole, and start-up tidies what a crash left.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/loop.h"
#include "core/loop.h"
#include "files/capture.h"
#include "files/movie.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files_fixture.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"
#include "ui/commands.h"
#include "ui/defaults.h"

namespace kelp {
namespace {

using testing::FilesTest;
namespace fs = std::filesystem;

constexpr long long kFrame = 2764800;  // pixel bytes of one movie frame

// Size of a complete movie of n frames (an empty one keeps the byte after its empty index).
long long movieSize(long long n) { return n == 0 ? 2057 : 2048 + n * (kFrame + 8) + 8 + 16 * n; }

// Writes a small text file.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Reads a small text file.
std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Frames ffprobe counts in a movie.
std::string probeFrames(const std::string& path) {
  return testing::runOutput("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                            "stream=nb_read_frames -of csv=p=0 '" + path + "'");
}

// Records a movie through the toolbar's commands and the main loop while
// files may grow only to a size: writes beyond it fail (EFBIG), as on a full disk.
void recordWithFileLimit(rlim_t limit, int passes) {
  runWithFileSizeLimit(limit, [&] {
    beginMovie();
    for (int i = 0; i < passes && loop.movieRecording == 1; ++i) mainLoopPass();
    if (loop.movieRecording == 1) stopMovie();
  });
}

TEST_F(FilesTest, MovieCutOffByAFullDiskKeepsItsWholeFramesAndPlays) {
  struct Case {
    rlim_t limit;     // bytes a file may reach
    int framesKept;
  };
  const Case cases[] = {
      {rlim_t(2048 + 2 * (kFrame + 8) + kFrame / 2), 2},  // the third frame finds no room; its index does
      {rlim_t(2048 + 2 * (kFrame + 8) + 20), 1},          // not even the index of two frames fits
      {rlim_t(2048 + 100), 0},                            // no frame at all
  };
  for (const Case& c : cases) {
    freshProgram();
    loop.stepCount = 40 + c.framesKept;
    const std::string name = std::string("v").append(std::to_string(loop.stepCount)).append(".avi");
    recordWithFileLimit(c.limit, 6);
    EXPECT_EQ(loop.movieRecording, 0) << c.limit;
    EXPECT_EQ(sizeOf(name), movieSize(c.framesKept)) << c.limit;
    EXPECT_EQ(statusShown, "The movie was stopped: " + name + " could not be written; it keeps " +
                               std::to_string(c.framesKept) + " whole frames");
    EXPECT_EQ(pagePixelsOf(visiblePage())[35 * kScreenWidth + 1227], 0xD4D0C8u) << "indicator erased";
    if (c.framesKept > 0 && testing::haveTool("ffprobe -version")) {
      EXPECT_EQ(probeFrames(at(name)), std::to_string(c.framesKept) + "\n");
    }
  }
}

TEST_F(FilesTest, NoMovieOrCaptureReplacesWhatHasItsName) {
  writeText(at("target.txt"), "kept");
  struct Case {
    const char* what;
    void (*plant)(const std::string& name);  // puts something at the name
  };
  const Case cases[] = {
      {"an earlier file", [](const std::string& name) { writeText(name, "earlier"); }},
      {"a link to another file", [](const std::string& name) { fs::create_symlink("target.txt", name); }},
      {"a broken link", [](const std::string& name) { fs::create_symlink("nowhere/at/all", name); }},
  };
  for (const Case& c : cases) {
    freshProgram();
    for (const char* n : {"v7.avi", "v7_2.avi", "c1a.BMP", "c1b.BMP"}) fs::remove(at(n));
    c.plant(at("v7.avi"));
    loop.stepCount = 7;
    beginMovie();
    stopMovie();
    EXPECT_EQ(sizeOf("v7_2.avi"), movieSize(0)) << c.what;
    EXPECT_TRUE(fs::is_symlink(at("v7.avi")) || readText(at("v7.avi")) == "earlier") << c.what;
    c.plant(at("c1a.BMP"));
    loop.stepCount = 0;
    scene.zoomLevel = -1;
    loop.lastCaptureStep = 5;
    requestCapture();
    mainLoopPass();
    EXPECT_EQ(sizeOf("c1b.BMP"), 73330758) << c.what;
    EXPECT_TRUE(fs::is_symlink(at("c1a.BMP")) || readText(at("c1a.BMP")) == "earlier") << c.what;
    EXPECT_EQ(readText(at("target.txt")), "kept") << c.what;
  }
  fs::remove(at("c1b.BMP"));
}

TEST_F(FilesTest, TemporariesAreNeverWrittenThroughALink) {
  writeText(at("target.txt"), "kept");
  writeText(at("linked.txt"), "kept");
  for (const char* file : {"c3a.BMP", "datas/saves/demo.sv2", "datas/saves/demo.commit"})
    fs::create_symlink(at("target.txt"), temporaryPathOf(at(file)));
  fs::create_hard_link(at("linked.txt"), temporaryPathOf(at("datas/saves/demo.sv4")));
  loop.stepCount = 3;
  loop.lastCaptureStep = 0;
  scene.zoomLevel = -1;
  captureView();
  EXPECT_EQ(sizeOf("c3a.BMP"), 73330758);
  EXPECT_EQ(writeProject("demo"), "");
  EXPECT_EQ(sizeOf("datas/saves/demo.sv2"), 33797);
  EXPECT_EQ(readText(at("target.txt")), "kept");
  EXPECT_EQ(readText(at("linked.txt")), "kept");
  fs::remove(at("c3a.BMP"));
}

// Fills the table with a scene whose every file tells which save it came from.
void sceneOfSave(int which) {
  resetDefaults();
  for (int i = 0; i < which; ++i) objectParam(2, addObject(which == 1 ? "source ponctuelle" : "surface plane",
                                                           which == 1 ? "source" : "objet")) = float(10 * which);
  scene.objectLastParam[1] = 7 + which;
  fillProjectSettings(scene);
}

// Saves in a child process that is killed just before its n-th rename.
void saveKilledAtRename(const std::string& name, int rename) {
  const pid_t child = ::fork();
  if (child == 0) {
    crashAtNthRename(rename);
    writeProject(name);
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed at rename " << rename;
}

TEST_F(FilesTest, SaveKilledBetweenItsRenamesLoadsOneWholeProject) {
  // Rename 1 makes the mark that the new files are complete; 2 to 6 put them in place.
  for (int rename = 1; rename <= 6; ++rename) {
    freshProgram();
    sceneOfSave(1);
    ASSERT_EQ(writeProject("demo"), "");
    sceneOfSave(2);
    saveKilledAtRename("demo", rename);
    freshProgram();
    loadNamedProject("demo");
    const int expected = rename == 1 ? 1 : 2;
    EXPECT_EQ(scene.objectCount, expected) << "killed at rename " << rename;
    EXPECT_TRUE(typeIs(1, expected == 1 ? "source ponctuelle" : "surface plane")) << rename;
    EXPECT_TRUE(kindIs(1, expected == 1 ? "source" : "objet")) << rename;
    EXPECT_EQ(objectParam(2, 1), float(10 * expected)) << rename;
    EXPECT_EQ(scene.objectLastParam[1], 7 + expected) << rename;
    const long long sizes[5] = {131081, 33797, 33797, 4105, 521};
    for (int file = 1; file <= 5; ++file)
      EXPECT_EQ(sizeOf("datas/saves/demo.sv" + std::to_string(file)), sizes[file - 1]) << rename;
    EXPECT_FALSE(fs::exists(at("datas/saves/demo.commit"))) << rename;
  }
}

TEST_F(FilesTest, MovieOfAKilledProgramIsCompletedWithItsWholeFramesAtTheNextStart) {
  struct Case {
    int passes;       // frames recorded before the kill (the last one's gathered bytes die with it)
    const char* name; // what the next start leaves
  };
  for (const Case& c : {Case{3, "v60.avi"}, Case{0, nullptr}}) {
    SCOPED_TRACE(c.passes);
    freshProgram();
    loop.stepCount = 60;
    const pid_t child = ::fork();
    if (child == 0) {
      beginMovie();
      for (int i = 0; i < c.passes; ++i) mainLoopPass();
      ::raise(SIGKILL);
    }
    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(fs::exists(at("v60.avi"))) << "nothing incomplete under its own name";
    startUp();
    if (c.name != nullptr) {
      EXPECT_EQ(sizeOf(c.name), movieSize(c.passes - 1));
      if (testing::haveTool("ffprobe -version")) {
        EXPECT_EQ(probeFrames(at(c.name)), std::to_string(c.passes - 1) + "\n");
      }
      fs::remove(at(c.name));
    }
    for (const auto& entry : fs::directory_iterator(root.path))
      EXPECT_TRUE(entry.is_directory()) << entry.path() << " left";
  }
}

// Id of a process that has ended.
long endedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return long(child);
}

TEST_F(FilesTest, ASaveThatCannotBeFinishedIsReportedAndKeptForTheNextTry) {
  struct Case {
    const char* when;
    void (*finish)();  // what comes upon the marked save
  };
  const Case cases[] = {
      {"a load", [] {
         EXPECT_FALSE(loadNamedProject("demo"));
         EXPECT_EQ(scene.objectCount, 0) << "the scene stays";
       }},
      {"the start", [] { startUp(); }},
  };
  const std::string saves = at("datas/saves/");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.when);
    freshProgram();
    for (const auto& entry : fs::directory_iterator(saves)) fs::remove_all(entry.path());
    sceneOfSave(1);
    ASSERT_EQ(writeProject("demo"), "");
    sceneOfSave(2);
    saveKilledAtRename("demo", 4);  // marked; files 1 and 2 in place, 3 to 5 waiting
    // A folder at the name of file 4: its rename fails.
    fs::remove(saves + "demo.sv4");
    fs::create_directories(saves + "demo.sv4/inside");
    freshProgram();
    c.finish();
    EXPECT_EQ(statusShown, "The last save of demo could not be completed: its files could not be renamed");
    EXPECT_TRUE(fs::exists(saves + "demo.commit")) << "taken as done";
    bool kept = false;  // the new file 4, under its writer's temporary name
    for (const auto& entry : fs::directory_iterator(saves)) {
      const std::string name = entry.path().filename().string();
      kept |= name.rfind("demo.sv4.", 0) == 0 && name.size() > 13 && name.compare(name.size() - 4, 4, ".tmp") == 0;
    }
    EXPECT_TRUE(kept) << "the new file 4 is lost";
    // Once the folder is gone, the next load finishes the save: the second one, whole.
    fs::remove_all(saves + "demo.sv4");
    freshProgram();
    ASSERT_TRUE(loadNamedProject("demo"));
    EXPECT_EQ(scene.objectCount, 2);
    EXPECT_TRUE(typeIs(2, "surface plane"));
    EXPECT_EQ(scene.objectLastParam[1], 9);
    EXPECT_FALSE(fs::exists(saves + "demo.commit"));
  }
}

TEST_F(FilesTest, StartUpFinishesACutOffSaveAndRemovesOnlyItsOwnLeftovers) {
  sceneOfSave(1);
  ASSERT_EQ(writeProject("demo"), "");
  sceneOfSave(2);
  saveKilledAtRename("demo", 4);
  const pid_t running = ::fork();  // another program, still writing
  if (running == 0) {
    ::pause();
    ::_exit(0);
  }
  const std::string ended = std::string(".").append(std::to_string(endedProcess()));
  const std::string runs = std::string(".").append(std::to_string(long(running)));
  const std::vector<std::string> leftovers = {
      "c9a.BMP" + ended + ".tmp", "c-4zb.BMP" + ended + ".tmp", "v12.avi" + ended + ".tmp",
      "v12_3.mp4" + ended + "b.tmp", "probe40_2.csv" + ended + ".tmp", "datas/saves/other.sv3" + ended + ".tmp",
      "datas/saves/x.commit" + ended + ".tmp", "datas/objs/m.obj" + ended + ".tmp", "datas/saves/lone.lock"};
  const std::vector<std::string> kept = {
      "c9a.BMP", "notes.tmp", "datas/saves/readme.txt", "vacation.mp4.tmp", "Cat.bmp.tmp",
      "vacation.mp4" + ended + ".tmp", "c9a.bmp" + ended + ".tmp", "C9a.BMP" + ended + ".tmp",
      "c9A.BMP" + ended + ".tmp", "v1.avi.tmp", "v1.avi.x" + ended + ".tmp", "c9a.BMP" + ended + ".TMP",
      "c9a.BMP" + runs + ".tmp", "v12.avi" + runs + ".tmp", "datas/saves/other.sv3" + runs + ".tmp",
      "datas/saves/other.sv6" + ended + ".tmp", "datas/objs/m.bmp" + ended + ".tmp", "probes.csv" + ended + ".tmp"};
  for (const std::string& name : leftovers) writeText(at(name), "left by a crash");
  for (const std::string& name : kept) writeText(at(name), "the user's");
  const int held = fileLock(at("datas/saves/held.lock"));
  startUp();
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(at(name))) << name;
  for (const char* name : {"datas/saves/demo.commit", "datas/saves/demo.lock"}) EXPECT_FALSE(fs::exists(at(name))) << name;
  for (const std::string& name : kept) EXPECT_EQ(readText(at(name)), "the user's") << name;
  EXPECT_TRUE(fs::exists(at("datas/saves/held.lock"))) << "a lock held by a running save stays";
  fileUnlock(held, at("datas/saves/held.lock"));
  ::kill(running, SIGKILL);
  ::waitpid(running, nullptr, 0);
  loadNamedProject("demo");
  EXPECT_EQ(scene.objectCount, 2) << "the cut-off save was finished";
}

}  // namespace
}  // namespace kelp
