// A run-time folder of its own for the file tests: datas/saves, datas/objs
// and imagesbmp under a temporary folder, made the executable's folder for
// the test and the working folder for captures and movies.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../platform/temp_folder.h"
#include "../support.h"
#include "platform/platform.h"

namespace kelp::testing {

// A fresh program whose files live in a temporary run-time folder.
class FilesTest : public ::testing::Test {
 protected:
  TempFolder root{std::string("files_") + ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  std::filesystem::path savedCwd;

  void SetUp() override {
    freshProgram();
    for (const char* sub : {"datas/saves", "datas/objs", "imagesbmp"})
      std::filesystem::create_directories(root.path / sub);
    setExeFolder(root.path.string());
    savedCwd = std::filesystem::current_path();
    std::filesystem::current_path(root.path);
    failNthWrite(0);
  }
  void TearDown() override {
    failNthWrite(0);
    std::filesystem::current_path(savedCwd);
    setExeFolder(KELP_RUNTIME_DIR);
  }
  // Full path of a file below the run-time folder.
  std::string at(const std::string& relative) const { return (root.path / relative).string(); }
  // Size of a file below the run-time folder, -1 when missing.
  long long sizeOf(const std::string& relative) const {
    std::error_code ec;
    const auto n = std::filesystem::file_size(root.path / relative, ec);
    return ec ? -1 : static_cast<long long>(n);
  }
};

// Whether a command-line tool can be run.
inline bool haveTool(const std::string& probe) {
  return std::system((probe + " >/dev/null 2>&1").c_str()) == 0;
}

// Runs a command and returns its standard output.
inline std::string runOutput(const std::string& command) {
  std::string out;
  FILE* p = ::popen(command.c_str(), "r");
  if (p == nullptr) return out;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ::pclose(p);
  return out;
}

}  // namespace kelp::testing

namespace kelp::testing {

// A Python interpreter that has PIL, or "" when none has.
inline std::string pythonWithPil() {
  for (const char* py : {"/usr/bin/python3", "python3"})
    if (haveTool(std::string(py) + " -c 'import PIL.Image'")) return py;
  return "";
}

}  // namespace kelp::testing
