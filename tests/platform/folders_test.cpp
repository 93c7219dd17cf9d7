// Tests of the folder choice between a build folder and an install, the menu
// start's output folder and the one-time naming of the output folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/folders.h"
#include "platform/platform.h"
#include "temp_folder.h"

namespace kelp {
namespace {

TEST(Folders, ABuildReadsAndWritesBesideTheExecutableAnInstallSplitsThem) {
  testing::TempFolder root("folders");
  const std::string build = (root.path / "build").string();
  const std::string prefix = (root.path / "usr").string();
  // Two layouts are built: "build" has its datas folder beside the executable, while "usr" keeps
  // the executable in bin and the data in share/kelp. "bare/bin" has data in neither place.
  std::filesystem::create_directories(build + "/datas");
  std::filesystem::create_directories(prefix + "/bin");
  std::filesystem::create_directories(prefix + "/share/kelp/datas");
  std::filesystem::create_directories(root.path / "bare/bin");
  struct Case {
    std::string exe, xdg, home;
    std::string shipped, user;  // "" when the choice fails
    bool installed;
  };
  // A datas folder beside the executable decides for a build, whatever the other two arguments
  // say. An install writes under xdg only when that is an absolute path: "/xdg/" gives
  // "/xdg/kelp", while "" and "relative/data" both fall back to "/home/u/.local/share/kelp".
  const Case cases[] = {
      {build, "/xdg", "/home/u", build, build + "/datas", false},
      {build + "/", "", "/home/u", build, build + "/datas", false},
      {prefix + "/bin", "/xdg", "/home/u", prefix + "/share/kelp", "/xdg/kelp", true},
      {prefix + "/bin", "/xdg/", "/home/u", prefix + "/share/kelp", "/xdg/kelp", true},
      {prefix + "/bin", "", "/home/u", prefix + "/share/kelp", "/home/u/.local/share/kelp", true},
      {prefix + "/bin", "relative/data", "/home/u", prefix + "/share/kelp", "/home/u/.local/share/kelp", true},
      {(root.path / "bare/bin").string(), "/xdg", "/home/u", "", "", false},
  };
  for (const Case& c : cases) {
    const FolderChoice choice = chooseFolders(c.exe, c.xdg, c.home);
    EXPECT_EQ(choice.shipped, c.shipped) << c.exe << " " << c.xdg;
    EXPECT_EQ(choice.user, c.user) << c.exe << " " << c.xdg;
    EXPECT_EQ(choice.installed, c.installed) << c.exe;
    // A problem text is present exactly when no shipped folder was found, so either one tells
    // whether the choice succeeded.
    EXPECT_EQ(choice.problem.empty(), !c.shipped.empty()) << c.exe;
  }
  // The message names both places tried, the install's first. From "bare/bin" that one is reached
  // through the parent folder, as "bare/share/kelp/datas".
  const FolderChoice none = chooseFolders((root.path / "bare/bin").string(), "", "/home/u");
  EXPECT_EQ(none.problem, "the data folder is missing: looked for " + (root.path / "bare/share/kelp/datas").string() +
                              " and " + (root.path / "bare/bin/datas").string());
}

TEST(Folders, PathsJoinTheChosenFoldersUntilTheExecutableFolderIsSetAgain) {
  const std::string saved = exeFolder();
  setExeFolder("/opt/build");
  // userPath adds "/datas" itself while dataPath expects it in its argument, so in a build
  // "saves/a.sv1" and "datas/saves/a.sv1" name the same file.
  EXPECT_EQ(userPath("saves/a.sv1"), "/opt/build/datas/saves/a.sv1");
  EXPECT_EQ(dataPath("datas/saves/a.sv1"), "/opt/build/datas/saves/a.sv1");
  // From here the two functions lead to different trees, and the user folder is taken as given,
  // with no "datas" added.
  useFolders(FolderChoice{"/usr/share/kelp", "/home/u/.local/share/kelp", true, ""});
  EXPECT_EQ(userPath("\\saves\\a.sv1"), "/home/u/.local/share/kelp/saves/a.sv1");
  EXPECT_EQ(dataPath("datas/boutons/b.bmp"), "/usr/share/kelp/datas/boutons/b.bmp");
  // Setting the executable folder drops the installed choice and derives both folders from it
  // again. It also leaves the state as later tests expect it.
  setExeFolder(saved);
  EXPECT_EQ(shippedFolder(), saved);
  EXPECT_EQ(userFolder(), saved + "/datas");
}

TEST(Folders, TheMenuStartWritesInThePicturesFolderOrTheHome) {
  // The pictures folder counts only when it is an absolute path; "" and "Pictures" lead to the
  // home. A trailing slash is not doubled before "KELP".
  const std::tuple<const char*, const char*, const char*> cases[] = {
      {"/home/u/Pictures", "/home/u", "/home/u/Pictures/KELP"},
      {"/home/u/Bilder/", "/home/u", "/home/u/Bilder/KELP"},
      {"/home/u", "/home/u", "/home/u/KELP"},  // xdg-user-dir answers the home when none is set
      {"/home/u/", "/home/u", "/home/u/KELP"},
      {"", "/home/u", "/home/u/KELP"},
      {"Pictures", "/home/u", "/home/u/KELP"},
  };
  for (auto [pictures, home, folder] : cases) EXPECT_EQ(menuOutputFolder(pictures, home), folder) << pictures;
}

TEST(Folders, TheFirstOutputAloneNamesItsFolder) {
  setOutputFolderToName("");
  EXPECT_EQ(shownOutputName("c10a.BMP"), "c10a.BMP");
  setOutputFolderToName("/home/u/Pictures/KELP");
  // The first name shown after the folder is set carries it, and that uses the folder up: the
  // names after it come back bare.
  EXPECT_EQ(shownOutputName("c10a.BMP"), "/home/u/Pictures/KELP/c10a.BMP");
  EXPECT_EQ(shownOutputName("v12.avi"), "v12.avi");
  EXPECT_EQ(shownOutputName("probe3.csv"), "probe3.csv");
  // Clears the pending folder, which is kept outside the test, so that no later test gets it in
  // front of a name.
  setOutputFolderToName("");
}

}  // namespace
}  // namespace kelp
