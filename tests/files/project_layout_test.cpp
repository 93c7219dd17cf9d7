// The project files' layout pinned apart from the code that writes them: a
// project built byte by byte loads into the right settings and objects, and
// a saved project holds what was set at the offsets a reader expects.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "files_fixture.h"
#include "core/loop.h"
#include "engine/region.h"
#include "files/project.h"
#include "platform/headless.h"
#include "render/palette.h"
#include "render/view.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "ui/poll.h"

namespace kelp {
namespace {

using testing::FilesTest;

// One block file: the mark 0xFE, the payload length, the payload.
struct Block {
  std::vector<uint8_t> bytes;
  // The zero fill matters: whatever a test does not set reads as 0, and names get their terminator
  // from it.
  explicit Block(size_t payload) : bytes(5 + payload, 0) {
    bytes[0] = 0xFE;
    const uint32_t n = static_cast<uint32_t>(payload);
    std::memcpy(&bytes[1], &n, 4);
  }
  // Offsets of the three setters count from the payload, so they add the 5 bytes of mark and
  // length themselves. That leaves the numbers unaligned, hence memcpy instead of a cast pointer.
  void single(size_t at, float v) { std::memcpy(&bytes[5 + at], &v, 4); }
  void integer(size_t at, int32_t v) { std::memcpy(&bytes[5 + at], &v, 4); }
  void text(size_t at, const char* s) { std::memcpy(&bytes[5 + at], s, std::strlen(s)); }
  bool writeTo(const std::string& path) const {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and the result of fclose counts too, because
    // buffered bytes may fail to reach the disk only then.
    return std::fclose(f) == 0 && ok;
  }
};

// Unlike the setters of Block, the three readers take offsets from the start of the file, so
// callers add the 5 bytes of the container.
float singleAt(const std::vector<uint8_t>& b, size_t at) {
  float v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
int32_t integerAt(const std::vector<uint8_t>& b, size_t at) {
  int32_t v;
  std::memcpy(&v, &b[at], 4);
  return v;
}
std::string textAt(const std::vector<uint8_t>& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at])); }

// Offset in ".sv1" of parameter k of a slot, container included.
size_t paramOffset(int k, int slot) { return 5 + 4 * (static_cast<size_t>(k) * 1024 + slot); }

// The settings that the hand-built project stores, by index, none a default.
struct Setting {
  int index;
  float value;
};
// Indices 10 and 25 both hold the current object. They differ here, 1 and 2, so the test can see
// which of them wins.
const Setting kSettings[] = {
    {3, 1234}, {4, 2345}, {5, 0.5f / 48}, {6, 0.75f}, {7, 0.25f}, {8, 0.5f}, {9, 2}, {10, 1},
    {11, 110}, {12, 220}, {13, 330}, {14, 440}, {15, 550}, {16, 2}, {17, 3}, {18, 1}, {19, 0},
    {20, 0},   {21, 0},   {22, -1},      {23, 1},    {24, 1},    {25, 2},
};

TEST_F(FilesTest, HandBuiltProjectLoadsIntoItsSettingsAndObjects) {
  // The payloads follow from the tables: 32 * 1024 singles and one more make 131076, 1024 names of
  // 33 bytes make 33792, 1025 integers make 4100 and 129 singles make 516.
  Block sv1(131076), sv2(33792), sv3(33792), sv4(4100), sv5(516);
  sv1.single(4 * (0 * 1024 + 1), 4000.5f);
  sv1.single(4 * (1 * 1024 + 1), 3100.0f);
  sv1.single(4 * (2 * 1024 + 1), 640.0f);
  sv1.single(4 * (0 * 1024 + 2), 6000.0f);
  sv1.single(4 * (1 * 1024 + 2), 3200.0f);
  sv1.single(4 * (2 * 1024 + 2), 40.0f);
  sv1.single(4 * (31 * 1024 + 1023), 9.5f);  // the last parameter of the last slot
  sv1.single(131072, 1.0f / 48);
  // Names take 33 bytes a slot and objects start at slot 1, so slot 0 stays empty in each table.
  sv2.text(33 * 1, "surface plane");
  sv2.text(33 * 2, "source ponctuelle");
  sv3.text(33 * 1, "objet");
  sv3.text(33 * 2, "source");
  sv4.integer(4 * 1, 8);
  sv4.integer(4 * 2, 8);
  for (const Setting& s : kSettings) sv5.single(4 * static_cast<size_t>(s.index), s.value);
  const Block* blocks[] = {&sv1, &sv2, &sv3, &sv4, &sv5};
  for (int f = 1; f <= 5; ++f) ASSERT_TRUE(blocks[f - 1]->writeTo(at("datas/saves/hand.sv" + std::to_string(f))));

  loadNamedProject("hand");
  ASSERT_EQ(scene.objectCount, 2);
  EXPECT_TRUE(typeIs(1, "surface plane"));
  EXPECT_TRUE(kindIs(1, "objet"));
  EXPECT_TRUE(typeIs(2, "source ponctuelle"));
  EXPECT_TRUE(kindIs(2, "source"));
  EXPECT_EQ(scene.objectLastParam[1], 8);
  EXPECT_EQ(scene.objectLastParam[2], 8);
  EXPECT_EQ(objectParam(0, 1), 4000.5f);
  EXPECT_EQ(objectParam(1, 1), 3100.0f);
  EXPECT_EQ(objectParam(2, 1), 640.0f);
  EXPECT_EQ(objectParam(0, 2), 6000.0f);
  EXPECT_EQ(objectParam(2, 2), 40.0f);
  EXPECT_EQ(objectParam(31, 1023), 9.5f);
  EXPECT_EQ(scene.viewX, 1234.0f);
  EXPECT_EQ(scene.viewY, 2345.0f);
  EXPECT_FLOAT_EQ(scene.indexFill, 0.5f / 48);
  EXPECT_EQ(scene.dampingFill, 0.75f);
  EXPECT_EQ(scene.dopplerSpeed, 0.25f);
  EXPECT_EQ(scene.dopplerVc, 0.5f);
  const float bright[] = {110, 220, 330, 440, 550};
  for (int m = 0; m < 5; ++m) EXPECT_EQ(scene.brightness[m], bright[m]) << m;
  EXPECT_EQ(scene.multicolourVariant, 2);
  EXPECT_EQ(scene.colourMode, 3);
  EXPECT_EQ(scene.drawObjects, 1);
  EXPECT_EQ(scene.renderEveryStep, 0);
  EXPECT_EQ(scene.zoomLevel, -1);
  EXPECT_EQ(scene.lastZoomLevel, 1);
  EXPECT_EQ(scene.gridShown, 1);
  EXPECT_EQ(scene.currentObject, 2) << "the second copy of the current object is applied last";
  EXPECT_EQ(view.aboutShown, 0);
  // The load wrote these into the global scene, which outlives the test, so they are put back by
  // hand.
  scene.renderEveryStep = 1;
  scene.dopplerSpeed = 0;
  scene.dopplerVc = 0;
}

TEST_F(FilesTest, SavedProjectHoldsWhatWasSetAtItsOffsets) {
  const int plane = placeObject("surface plane", "objet", 4000.5f, 3100);
  objectParam(2, plane) = 640;
  scene.objectLastParam[plane] = 8;
  const int src = placeObject("source ponctuelle", "source", 6000, 3200);
  scene.objectLastParam[src] = 8;
  // Slot 1023 is far beyond the two objects placed, so finding this value in the file shows that
  // the whole table is saved, not just the slots in use.
  objectParam(31, 1023) = 9.5f;
  scene.currentObject = 1;
  scene.viewX = 1234;
  scene.viewY = 2345;
  scene.dampingFill = 0.75f;
  for (int m = 0; m < 5; ++m) scene.brightness[m] = 110.0f * (m + 1);
  scene.multicolourVariant = 2;
  scene.colourMode = 3;
  scene.drawObjects = 1;
  scene.renderEveryStep = 0;
  scene.zoomLevel = -1;
  scene.lastZoomLevel = 1;
  scene.gridShown = 1;
  // saveProject takes the name from typed input, so the name and its Enter are queued before the
  // call.
  headlessPush({MouseState{}, {}, "out\r", 0, {}, 0, false});
  saveProject();
  // This is put back before the first ASSERT, since a failing one would leave the test at once.
  scene.renderEveryStep = 1;

  std::vector<uint8_t> b1, b2, b3, b4, b5;
  ASSERT_TRUE(readWholeFile(at("datas/saves/out.sv1"), b1));
  ASSERT_TRUE(readWholeFile(at("datas/saves/out.sv2"), b2));
  ASSERT_TRUE(readWholeFile(at("datas/saves/out.sv3"), b3));
  ASSERT_TRUE(readWholeFile(at("datas/saves/out.sv4"), b4));
  ASSERT_TRUE(readWholeFile(at("datas/saves/out.sv5"), b5));
  for (const auto* b : {&b1, &b2, &b3, &b4, &b5}) {
    ASSERT_GE(b->size(), 5u);
    EXPECT_EQ((*b)[0], 0xFE);
    // The stored length counts the payload alone, without the 5 bytes of mark and length.
    EXPECT_EQ(static_cast<size_t>(integerAt(*b, 1)), b->size() - 5);
  }
  EXPECT_EQ(singleAt(b1, paramOffset(0, 1)), 4000.5f);
  EXPECT_EQ(singleAt(b1, paramOffset(1, 1)), 3100.0f);
  EXPECT_EQ(singleAt(b1, paramOffset(2, 1)), 640.0f);
  EXPECT_EQ(singleAt(b1, paramOffset(0, 2)), 6000.0f);
  EXPECT_EQ(singleAt(b1, paramOffset(31, 1023)), 9.5f);
  EXPECT_EQ(singleAt(b1, 5 + 131072), scene.reactionBase);
  EXPECT_EQ(textAt(b2, 5 + 33), "surface plane");
  EXPECT_EQ(textAt(b2, 5 + 66), "source ponctuelle");
  EXPECT_EQ(textAt(b3, 5 + 33), "objet");
  EXPECT_EQ(textAt(b3, 5 + 66), "source");
  EXPECT_EQ(integerAt(b4, 5 + 4), 8);
  EXPECT_EQ(integerAt(b4, 5 + 8), 8);
  // Index 25 repeats the current object of index 10. Index 26 is the border kind, where 0 means
  // the ramp, and 127 is the last entry of the settings record.
  const Setting saved[] = {{3, 1234}, {4, 2345}, {6, 0.75f}, {9, 2},   {10, 1}, {11, 110}, {12, 220},
                           {13, 330}, {14, 440}, {15, 550},  {16, 2},  {17, 3}, {18, 1},   {19, 0},
                           {22, -1},  {23, 1},  {24, 1},    {25, 1},  {0, 0},  {26, 0},   {127, 0}};
  for (const Setting& s : saved) EXPECT_EQ(singleAt(b5, 5 + 4 * static_cast<size_t>(s.index)), s.value) << s.index;
}

}  // namespace
}  // namespace kelp
