// PNG captures and masks: a PNG capture holds every pixel of the BMP taken
// of the same field, as PIL reads both, with the program named in a text
// chunk; Shift with the capture button makes one; a mask drawn as an 8-bit
// grey or a 24-bit PNG makes the same object as the same mask in a BMP.
#include <cmath>
#include <fstream>
#include <sstream>

#include "../ui/script.h"
#include "app/loop.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "files/capture.h"
#include "files_fixture.h"
#include "platform/headless.h"
#include "platform/png.h"
#include "render/palette.h"
#include "scene/bitmap.h"
#include "scene/objects.h"
#include "scene/scene.h"
#include "scene/sources.h"
#include "ui/commands.h"
#include "ui/poll.h"
#include "ui/toolbar.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Asks PIL whether two pictures hold the same pixels: "same", or what differs.
std::string pilCompare(const std::string& a, const std::string& b) {
  std::ostringstream script;
  script << testing::pythonWithPil() << " -c \"from PIL import Image; a = Image.open('" << a
         << "').convert('RGB'); b = Image.open('" << b
         << "'); print(b.format, b.mode, b.info.get('Software')); "
            "print('same' if a.size == b.size and a.tobytes() == b.convert('RGB').tobytes() else 'differ %s %s' % (a.size, b.size))\"";
  return testing::runOutput(script.str());
}

TEST_F(FilesTest, PngCaptureHoldsTheBmpsPixels) {
  if (testing::pythonWithPil().empty()) GTEST_SKIP() << "PIL is not installed";
  // A field with waves, a surface with outlines, in an amplitude and a power mode.
  const int source = placeObject("source ponctuelle", "source", 5119.5f, 3583.5f);
  const float point[] = {16, 1, 0, 0, 0, 0, 10000};
  for (int k = 2; k <= 8; ++k) objectParam(k, source) = point[k - 2];
  scene.objectLastParam[source] = 8;
  for (int i = 0; i < 40; ++i) advanceOneStep();
  for (int r = 3300; r < 3400; ++r)
    for (int c = 5000; c < 5300; ++c) indexMap[cellIndex(r, c)] = 0.5f * scene.reactionBase;
  scene.drawObjects = 1;
  scene.zoomLevel = -1;
  for (const int mode : {2, 3}) {
    SCOPED_TRACE(mode);
    scene.colourMode = mode;
    buildPalette();
    captureView(CaptureFormat::kBmp);
    const std::string bmp = captureFileName(loop.stepCount, captureLetter, CaptureFormat::kBmp);
    captureView(CaptureFormat::kPng);
    const std::string png = captureFileName(loop.stepCount, captureLetter, CaptureFormat::kPng);
    EXPECT_EQ(png.substr(png.size() - 4), ".png");
    EXPECT_FALSE(std::filesystem::exists(at(png + ".tmp")));
    EXPECT_LT(sizeOf(png), sizeOf(bmp) / 10);
    EXPECT_EQ(pilCompare(at(bmp), at(png)), "PNG RGB KELP " KELP_PROJECT_VERSION "\nsame\n");
  }
}

TEST_F(FilesTest, ShiftWithTheCaptureButtonTakesAPng) {
  loadToolbar();
  scene.zoomLevel = -1;
  loop.paused = 1;
  loop.stepCount = 12;
  for (const bool shift : {false, true}) {
    headlessReset();
    ScriptStep press = kelp::at(24 * 46 + 24, 34, 1), release = kelp::at(24 * 46 + 24, 34, 0);
    if (shift) press.keysHeld = release.keysHeld = {42};
    headlessScript({press, release});
    mainLoopPass();
  }
  loop.paused = 0;
  EXPECT_EQ(sizeOf("c12a.BMP"), 73330758);
  EXPECT_GT(sizeOf("c12b.png"), 0);
}

// Writes a picture of grey levels as a PNG: 8-bit grey, or 24-bit RGB with the level in every channel.
void writeGreyPng(const std::string& path, int side, bool grey, int (*level)(int, int)) {
  std::ostringstream script;
  script << testing::pythonWithPil() << " -c \"from PIL import Image; im = Image.new('L', (" << side << ", " << side
         << ")); im.putdata([";
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) script << level(x, y) << ",";
  script << "]); im" << (grey ? "" : ".convert('RGB')") << ".save('" << path << "')\"";
  testing::runOutput(script.str());
}

// The mask of the test: a disc of index 0.5 in plain medium, a ramp around it.
int discLevel(int x, int y) {
  const int dx = x - 50, dy = y - 50;
  return dx * dx + dy * dy < 30 * 30 ? 128 : (x * 2) % 256;
}

TEST_F(FilesTest, PngMasksMakeTheSameObjectAsABmp) {
  if (testing::pythonWithPil().empty()) GTEST_SKIP() << "PIL is not installed";
  writeGreyPng(at("imagesbmp/grey.png"), 100, true, discLevel);
  writeGreyPng(at("imagesbmp/colour.png"), 100, false, discLevel);
  // The same picture as a BMP, by PIL too.
  testing::runOutput(testing::pythonWithPil() + " -c \"from PIL import Image; Image.open('" + at("imagesbmp/grey.png") +
                     "').convert('RGB').save('" + at("imagesbmp/plain.bmp") + "')\"");
  std::vector<std::vector<uint8_t>> objects;
  for (const char* name : {"plain", "grey", "colour"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(sampleMask(std::string("imagesbmp/") + name + (name[0] == 'p' ? ".bmp" : ".png"),
                           std::string("datas/objs/") + name + ".obj"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(readWholeFile(at(std::string("datas/objs/") + name + ".obj"), bytes));
    objects.push_back(bytes);
  }
  EXPECT_TRUE(objects[1] == objects[0]);
  EXPECT_TRUE(objects[2] == objects[0]);
  // A file that only looks like a PNG is refused.
  std::ofstream(at("imagesbmp/cut.png"), std::ios::binary) << "\x89PNG\r\n\x1a\n\0\0\0\rIHDR";
  EXPECT_FALSE(sampleMask("imagesbmp/cut.png", "datas/objs/cut.obj"));
}

}  // namespace
}  // namespace kelp
