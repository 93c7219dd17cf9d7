// The program's command line and start-up failures, and an installed
// program's folders as the save and load commands use them: the user's
// projects in their own folder, the demos read and never written.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../platform/temp_folder.h"
#include "../support.h"
#include "app/program.h"
#include "core/loop.h"
#include "core/version.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "ui/commands.h"
#include "platform/folders.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {
namespace {

TEST(Program, CommandLinesAreReadOrRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string problem;
    bool version, help, fromMenu;
    std::string project;
  };
  const Case cases[] = {
      {{}, "", false, false, false, ""},
      {{"--version"}, "", true, false, false, ""},
      {{"--help"}, "", false, true, false, ""},
      {{"-h"}, "", false, true, false, ""},
      {{"lesson.sv1"}, "", false, false, false, "lesson.sv1"},
      {{"--from-menu", "/tmp/a b/lesson.sv1"}, "", false, false, true, "/tmp/a b/lesson.sv1"},
      {{"--from-menu"}, "", false, false, true, ""},
      {{"lens"}, "", false, false, false, "lens"},
      {{"--fullscreen"}, "unknown option --fullscreen", false, false, false, ""},
      {{"-v"}, "unknown option -v", false, false, false, ""},
      {{"a.sv1", "b.sv1"}, "a second project given: b.sv1", false, false, false, ""},
      {{""}, "an empty project name given", false, false, false, ""},
  };
  for (const Case& c : cases) {
    ProgramOptions o;
    EXPECT_EQ(parseProgramOptions(c.args, o), c.problem) << c.args.size();
    if (!c.problem.empty()) continue;
    EXPECT_EQ(o.version, c.version);
    EXPECT_EQ(o.help, c.help);
    EXPECT_EQ(o.fromMenu, c.fromMenu);
    EXPECT_EQ(o.project, c.project);
  }
}

TEST(Program, VersionHelpAndWrongWordsEndAtOnce) {
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(runProgram({"--version"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("kelp ") + kVersion + "\n");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(runProgram({"--help"}), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), kProgramUsage);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(runProgram({"--fullscreen"}), 2);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "kelp: unknown option --fullscreen (kelp --help shows the usage)\n");
  EXPECT_EQ(std::string(kVersion).find_first_not_of("0123456789."), std::string::npos) << kVersion;
}

TEST(Program, TooLittleMemoryForTheGridIsNamedWithItsBound) {
  const uint64_t gib = 1ull << 30;
  struct Case {
    uint64_t addressLimit, machine, groupLimit;
    const char* problem;  // "" or the end of the message
  };
  const Case cases[] = {
      {0, 0, 0, ""},
      {0, 16 * gib, 0, ""},
      {8 * gib, 16 * gib, 4 * gib, ""},
      {gib / 2, 16 * gib, 0, "the address space is limited to 0.5 GiB (ulimit -v)"},
      {0, 16 * gib, gib, "the memory is limited to 1.0 GiB (/sys/fs/cgroup/a/memory.max)"},
      {0, gib, 0, "the machine has 1.0 GiB of memory and swap (/proc/meminfo)"},
      {0, gib + gib / 8, 0, "the machine has 1.1 GiB of memory and swap (/proc/meminfo)"},
  };
  for (const Case& c : cases) {
    MemoryBounds bounds;
    bounds.addressLimit = c.addressLimit;
    bounds.machine = c.machine;
    bounds.groupLimit = c.groupLimit;
    bounds.groupFile = "/sys/fs/cgroup/a/memory.max";
    const std::string problem = gridMemoryProblem(bounds);
    if (*c.problem == '\0') {
      EXPECT_EQ(problem, "") << c.machine;
    } else {
      EXPECT_EQ(problem, std::string("not enough memory for the grid: it takes 1.3 GiB, ") + c.problem);
    }
  }
}

// A scripted mouse state with the pointer at (x, y), typing a text.
ScriptStep pointer(int x, int y, int buttons, const std::string& typed = "") {
  ScriptStep step;
  step.mouse = MouseState{x, y, 0, buttons};
  step.typed = typed;
  return step;
}

// Runs the program, which must end at start-up; returns its exit code and the stderr text.
std::pair<int, std::string> failingStart(const std::vector<std::string>& args, const std::string& exe) {
  freshProgram();
  setExeFolder(exe);
  headlessScript({pointer(600, 400, 0), pointer(600, 400, 0), pointer(600, 400, 0, "x")});
  ::testing::internal::CaptureStderr();
  int code = -1;
  try {
    runProgram(args);
  } catch (const HeadlessExit& e) {
    code = e.code;
  }
  setExeFolder(KELP_RUNTIME_DIR);
  return {code, ::testing::internal::GetCapturedStderr()};
}

TEST(Program, AMissingDataFolderOrProjectIsToldOnStderrAndInTheWindow) {
  testing::TempFolder root("program_missing");
  std::filesystem::create_directories(root.path / "bin");
  const auto [code, said] = failingStart({}, (root.path / "bin").string());
  EXPECT_EQ(code, 1);
  EXPECT_EQ(said, "kelp: the data folder is missing: looked for " + (root.path / "share/kelp/datas").string() +
                      " and " + (root.path / "bin/datas").string() + "\n");
  EXPECT_EQ(headlessStepsLeft(), 0) << "the window waits for a key";
  EXPECT_EQ(headlessWindowTitle(), std::string("KELP ") + kVersion + " 10000x7000");

  for (const std::string& project : {std::string("no_such_project"), (root.path / "gone.sv1").string()}) {
    const auto [missingCode, missingSaid] = failingStart({project}, KELP_RUNTIME_DIR);
    EXPECT_EQ(missingCode, 1) << project;
    EXPECT_EQ(missingSaid.rfind("kelp: ", 0), 0u) << missingSaid;
    EXPECT_NE(missingSaid.find(project), std::string::npos) << missingSaid;
    EXPECT_EQ(std::count(missingSaid.begin(), missingSaid.end(), '\n'), 1) << missingSaid;
  }
}

// An installed program in a temporary root: PREFIX/bin, the demos in
// PREFIX/share/kelp/datas/saves and the user's folder under XDG_DATA_HOME.
class InstalledTest : public ::testing::Test {
 protected:
  testing::TempFolder root{"installed"};
  std::string shipped = (root.path / "usr/share/kelp").string();
  std::string user = (root.path / "home/data/kelp").string();

  void SetUp() override {
    freshProgram();
    std::filesystem::create_directories(root.path / "usr/bin");
    std::filesystem::create_directories(shipped + "/datas/saves");
    setExeFolder((root.path / "usr/bin").string());
    // The demos, written as the build writes them.
    useFolders(FolderChoice{shipped, shipped + "/datas", false, ""});
    for (auto [name, mode] : {std::pair{"alpha", 1}, std::pair{"zeta", 2}}) {
      scene.colourMode = mode;
      fillProjectSettings(scene);
      ASSERT_EQ(writeProject(name), "");
    }
    const FolderChoice choice = chooseFolders(exeFolder(), (root.path / "home/data").string(), "/nowhere");
    ASSERT_TRUE(choice.installed) << choice.problem;
    useFolders(choice);
    ASSERT_EQ(makeUserFolders(), "");
  }
  void TearDown() override { setExeFolder(KELP_RUNTIME_DIR); }

  // Saves the scene with the save command under a typed name.
  void saveTyped(const std::string& name, int mode) {
    scene.colourMode = mode;
    headlessReset();
    headlessPush({MouseState{}, {}, name + "\r", 0, {}, 0, false});
    saveProject();
  }
  // Picks entry i of the load list and returns the colour mode loaded.
  int pickLoaded(int i) {
    const int y = 80 + 8 * i + 3;  // entry i on text row 11 + i
    headlessReset();
    headlessScript({pointer(50, y, 0), pointer(50, y, 1), pointer(50, y, 0)});
    loadProject();
    return scene.colourMode;
  }
};

TEST_F(InstalledTest, SavesGoToTheUsersFolderAndTheListShowsThemBeforeTheDemos) {
  std::vector<uint8_t> demoBefore;
  ASSERT_TRUE(readWholeFile(shipped + "/datas/saves/alpha.sv5", demoBefore));
  const auto demosChanged = std::filesystem::last_write_time(shipped + "/datas/saves");
  saveTyped("mine", 4);
  saveTyped("alpha", 3);  // the user's own alpha, beside the demo
  EXPECT_TRUE(std::filesystem::exists(user + "/saves/mine.sv5"));
  EXPECT_TRUE(std::filesystem::exists(user + "/saves/alpha.sv5"));
  std::vector<uint8_t> demoAfter;
  ASSERT_TRUE(readWholeFile(shipped + "/datas/saves/alpha.sv5", demoAfter));
  EXPECT_EQ(demoAfter, demoBefore) << "a demo is never written";
  size_t shippedFiles = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(shipped)) shippedFiles += entry.is_regular_file();
  EXPECT_EQ(shippedFiles, 10u);
  // The list: alpha and mine of the user's, then the demos alpha and zeta.
  const int loaded[] = {3, 4, 1, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pickLoaded(i), loaded[i]) << "entry " << i;
  // By name the user's own comes first; a demo alone loads as it is.
  EXPECT_TRUE(loadNamedProject("alpha"));
  EXPECT_EQ(scene.colourMode, 3);
  EXPECT_TRUE(loadNamedProject("zeta"));
  EXPECT_EQ(scene.colourMode, 2);
  EXPECT_EQ(std::filesystem::last_write_time(shipped + "/datas/saves"), demosChanged)
      << "nothing, not even a lock, is made beside the demos";
}

}  // namespace
}  // namespace kelp
