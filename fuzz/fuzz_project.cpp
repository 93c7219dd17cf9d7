// Fuzzes the project reader: the input is cut into the five files of a
// project (each block behind a 32-bit length), which are read into the
// object table and settings, held to their ranges; then the property panel
// is drawn and the sources are driven once, as a load would go on to do.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/loop.h"
#include "core/workers.h"
#include "engine/field.h"
#include "files/project.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/sources.h"
#include "ui/defaults.h"

namespace {

std::string folder;

// Prepares a run-time folder and the program once.
void prepare() {
  folder = (std::filesystem::temp_directory_path() / ("kelp_fuzz_project_" + std::to_string(getpid()))).string();
  std::filesystem::create_directories(folder + "/datas/saves");
  kelp::setExeFolder(folder);
  kelp::startWorkers(1);
  kelp::allocatePlanes();
  kelp::openScreen(kelp::kScreenWidth, kelp::kScreenHeight, kelp::kPageCount, "fuzz");
  kelp::headlessReset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (folder.empty()) prepare();
  size_t at = 0;
  for (int file = 1; file <= 5; ++file) {
    uint32_t length = 0;
    if (at + 4 <= size) std::memcpy(&length, data + at, 4);
    at += 4;
    const size_t n = at < size ? std::min<size_t>(length, size - at) : 0;
    const std::string path = kelp::projectPath("fz", file);
    std::vector<uint8_t> bytes(data + std::min(at, size), data + std::min(at, size) + n);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f != nullptr) {
      if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
    at += n;
  }
  kelp::resetDefaults();
  kelp::readProjectState("fz");
  kelp::panelObject = -1;
  kelp::showProperties();
  kelp::armTriggers();
  kelp::injectSources();
  return 0;
}
