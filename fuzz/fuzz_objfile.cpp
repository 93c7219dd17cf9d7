// Fuzzes the reader of the ".obj" files made from bitmap masks: the input is
// written where a bitmap object's file lives, "datas/objs/" under a run-time
// folder of its own, and read back as drawing a bitmap object reads it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "scene/bitmap.h"

namespace {

constexpr const char* kObjectFile = "datas/objs/fz.obj";

// Prepares a run-time folder whose objs folder takes the input.
void prepare() {
  const std::string folder =
      (std::filesystem::temp_directory_path() / ("kelp_fuzz_objfile_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder + "/datas/objs");
  kelp::setExeFolder(folder);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = (prepare(), true);
  (void)ready;
  FILE* f = std::fopen(kelp::dataPath(kObjectFile).c_str(), "wb");
  if (f == nullptr) __builtin_trap();  // the reader would be reached by nothing
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  kelp::readMaskFile(kObjectFile);
  return 0;
}
