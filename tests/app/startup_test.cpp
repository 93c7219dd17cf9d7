// Start-up survives whatever lies in its folders: damaged start-up pictures
// and button bitmaps leave those pictures blank, a missing intro keeps the
// defaults, and the main loop runs on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "../platform/temp_folder.h"
#include "../support.h"
#include "app/loop.h"
#include "core/loop.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"

namespace kelp {
namespace {

// Writes bytes to a file of the folder.
void writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(StartUp, DamagedPicturesAndNoIntroStillStart) {
  freshProgram();
  testing::TempFolder root("startup");
  std::mt19937 gen(5);
  std::vector<uint8_t> noise(5000);
  for (auto& b : noise) b = uint8_t(gen());
  // A BMP header claiming a huge picture, a block picture cut short, random bytes.
  std::vector<uint8_t> hugeBmp = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0,
                                  0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0, 0, 0, 1, 0, 24, 0};
  hugeBmp.resize(60, 0);
  writeBytes(root.path / "datas/fnd.bmm", hugeBmp);
  writeBytes(root.path / "datas/about.bml", {0xFE, 0x40, 0, 0, 0, 1, 2, 3});
  writeBytes(root.path / "datas/boutons/boutonnew.bmp", noise);
  writeBytes(root.path / "datas/boutons/boutonopen.bmp", {'B', 'M'});
  std::filesystem::create_directories(root.path / "datas/saves");
  setExeFolder(root.path.string());
  startUp();
  setExeFolder(KELP_RUNTIME_DIR);
  EXPECT_EQ(statusShown, "No intro project was found");
  EXPECT_EQ(scene.objectCount, 0);
  EXPECT_EQ(view.aboutImage.width, 0);
  // The defaults hold and the loop steps.
  EXPECT_EQ(scene.colourMode, 2);
  for (int i = 0; i < 3; ++i) mainLoopPass();
  EXPECT_EQ(loop.stepCount, 3);
}

}  // namespace
}  // namespace kelp
