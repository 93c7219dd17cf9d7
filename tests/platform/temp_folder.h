// A fresh temporary folder for one test, removed again afterwards.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

namespace kelp::testing {

// Makes a folder of its own under the system's temporary folder.
inline std::filesystem::path makeTempFolder(const std::string& name) {
  auto path = std::filesystem::temp_directory_path() /
              ("kelp_" + name + "_" + std::to_string(::getpid()));
  std::filesystem::remove_all(path);
  std::filesystem::create_directories(path);
  return path;
}

// Owns a temporary folder for the lifetime of a test.
struct TempFolder {
  std::filesystem::path path;
  explicit TempFolder(const std::string& name) : path(makeTempFolder(name)) {}
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  // Returns the full path of a file in the folder.
  std::string file(const std::string& name) const { return (path / name).string(); }
};

}  // namespace kelp::testing
