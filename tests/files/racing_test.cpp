// Programs that write into one folder at the same moment: saves of one name
// never mix their files, and captures taken at one step by several programs
// all keep their own picture under a name of their own.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "core/loop.h"
#include "files/capture.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files_fixture.h"
#include "scene/objects.h"
#include "ui/defaults.h"

namespace kelp {
namespace {

using testing::FilesTest;
namespace fs = std::filesystem;

// Fills the table with a scene whose five files each tell which writer made it.
void sceneOfWriter(int which) {
  resetDefaults();
  for (int i = 0; i < which; ++i) {
    const int slot = addObject("type" + std::to_string(which), "kind" + std::to_string(which));
    objectParam(2, slot) = float(which);
    scene.objectLastParam[slot] = which;
  }
  fillProjectSettings(scene);
}

// Which writer each of the five files of a loaded scene came from; 0 where none tells.
std::set<int> writersOfLoadedScene() {
  std::set<int> writers = {scene.objectCount};
  writers.insert(int(objectParam(2, 1)));
  writers.insert(std::atoi(scene.objectTypeName[1] + 4));
  writers.insert(std::atoi(scene.objectKind[1] + 4));
  writers.insert(scene.objectLastParam[1]);
  return writers;
}

// Starts a child process that runs work and ends with its answer.
pid_t startChild(const std::function<int()>& work) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(work());
  return child;
}

// Waits for children; the number that ended with 0.
int waitForAll(const std::vector<pid_t>& children) {
  int fine = 0;
  for (pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    fine += WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }
  return fine;
}

TEST_F(FilesTest, SavesOfOneNameAtOnceNeverMixTheirFiles) {
  constexpr int kWriters = 3, kSaves = 12, kLoads = 40;
  sceneOfWriter(1);
  ASSERT_EQ(writeProject("demo"), "");
  std::vector<pid_t> writers;
  for (int w = 1; w <= kWriters; ++w)
    writers.push_back(startChild([w] {
      for (int i = 0; i < kSaves; ++i) {
        sceneOfWriter(w);
        if (!writeProject("demo").empty()) return 1;
      }
      return 0;
    }));
  int mixed = 0, loads = 0;
  for (int i = 0; i < kLoads; ++i) {
    if (!readProjectState("demo")) continue;
    ++loads;
    const std::set<int> from = writersOfLoadedScene();
    if (from.size() != 1) ++mixed;
  }
  EXPECT_EQ(waitForAll(writers), kWriters) << "every save was written";
  EXPECT_EQ(mixed, 0) << "of " << loads << " loads while saving";
  ASSERT_TRUE(readProjectState("demo"));
  EXPECT_EQ(writersOfLoadedScene().size(), 1u);
  for (const auto& entry : fs::directory_iterator(at("datas/saves")))
    EXPECT_EQ(entry.path().filename().string().rfind("demo.sv", 0), 0u) << entry.path() << " left";
}

TEST_F(FilesTest, CapturesAtOneStepByProgramsAtOnceEachKeepTheirOwnName) {
  constexpr int kPrograms = 3;
  scene.zoomLevel = -1;
  loop.stepCount = 5;
  loop.lastCaptureStep = 0;
  std::vector<pid_t> programs;
  for (int p = 0; p < kPrograms; ++p)
    programs.push_back(startChild([] {
      captureView();
      return fs::exists(captureFileName(loop.stepCount, captureLetter)) ? 0 : 1;
    }));
  EXPECT_EQ(waitForAll(programs), kPrograms);
  for (int letter = 0; letter < kPrograms; ++letter) {
    EXPECT_EQ(sizeOf(captureFileName(5, letter)), 73330758) << letter;
    fs::remove(at(captureFileName(5, letter)));
  }
  for (const auto& entry : fs::directory_iterator(root.path))
    EXPECT_TRUE(entry.is_directory()) << entry.path() << " left";
}

}  // namespace
}  // namespace kelp
