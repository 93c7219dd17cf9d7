// Text scenes: every shipped project goes binary -> text -> binary byte for
// byte and text -> binary -> text to the same text; numbers come back as the
// same singles; a hand-written text is read with names in any case; a text
// that is refused says where and what was expected and keeps the scene.
#include "files/scene_toml.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ui/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "ui/file_list.h"
#include "files_fixture.h"
#include "platform/headless.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/objects.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Bytes of a whole file.
std::string bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Writes a text file.
void writeText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(TextScene, EveryShippedProjectRoundTripsByteForByte) {
  freshProgram();
  const std::vector<std::string> names = listedNames("datas/saves/*.sv1", 9);
  ASSERT_GE(names.size(), 9u);
  const testing::TempFolder copies("scene_toml_copies");
  std::filesystem::create_directories(copies.path / "datas/saves");
  for (const std::string& name : names) {
    if (name == "autosave") continue;
    SCOPED_TRACE(name);
    std::string text;
    ASSERT_EQ(projectFilesAsToml(dataPath("datas/saves/" + name + ".sv1"), name, text), "");
    // The text the build ships beside the project is this very text.
    EXPECT_EQ(bytesOf(dataPath("datas/saves/" + name + ".toml")), text);
    TextScene scene;
    ASSERT_EQ(parseTextScene(text, name + ".toml", scene), "");
    resetDefaults();
    storeTextScene(scene);
    setExeFolder(copies.path.string());
    const std::string problem = writeProject(name);
    std::string again;
    const std::string readBack = projectFilesAsToml(projectPath(name, 1), name, again);
    setExeFolder(KELP_RUNTIME_DIR);
    ASSERT_EQ(problem, "");
    ASSERT_EQ(readBack, "");
    for (int file = 1; file <= 5; ++file) {
      const std::string shipped = bytesOf(projectPath(name, file));
      EXPECT_FALSE(shipped.empty());
      EXPECT_TRUE(bytesOf((copies.path / "datas/saves" / (name + ".sv" + std::to_string(file))).string()) == shipped)
          << ".sv" << file;
    }
    EXPECT_EQ(again, text);
  }
}

TEST(TextScene, NumbersReadBackAsTheSameSingle) {
  const float values[] = {0.1f, 0.075f, 1.0f / 48, 1e-30f, 1e-45f, 3.4028235e38f, -0.0f, 16777216.0f, 123456.79f,
                          std::nextafter(1.0f, 2.0f), std::nextafter(0.3f, 0.0f), 5119.5f, 1e-7f};
  for (const float v : values) {
    const std::string text = exactNumberText(v);
    const float back = float(std::strtod(text.c_str(), nullptr));
    EXPECT_EQ(std::memcmp(&back, &v, 4), 0) << text;
  }
  EXPECT_EQ(exactNumberText(0.075f), "0.075");
  EXPECT_EQ(exactNumberText(32.0f), "32");
  // Through a scene: a parameter, a position off the half cells, the reaction base.
  freshProgram();
  const int slot = placeObject("source ponctuelle", "source", 4321.3f, 77.25f);
  scene.objectLastParam[slot] = 8;
  for (int k = 2; k <= 8; ++k) objectParam(k, slot) = values[k];
  scene.reactionBase = std::nextafter(1.0f / 48, 0.0f);
  fillProjectSettings(scene);
  TextScene scene;
  ASSERT_EQ(parseTextScene(sceneAsToml("numbers"), "numbers.toml", scene), "");
  ASSERT_EQ(scene.objects.size(), 1u);
  EXPECT_EQ(scene.objects[0].params[0], 4321.3f);
  EXPECT_EQ(scene.objects[0].params[1], 77.25f);
  for (int k = 2; k <= 8; ++k) EXPECT_EQ(std::memcmp(&scene.objects[0].params[size_t(k)], &values[k], 4), 0) << k;
  EXPECT_EQ(scene.reactionBase, std::nextafter(1.0f / 48, 0.0f));
}

// A short scene written by hand: names in other cases and without blanks,
// a choice by its text, settings and a field left out.
const char* const kHandWritten = R"(# two sources and a lens
[settings]
COLOURMODE = 3      # power
zoomlevel = -1

[[object]]
type = "source ponctuelle"
x = -200
y = 0.5
wavelength = 24
amplitude = 1
phase = 0
offset = 0
"0 +- 1+ 2-" = 0
TrigLevel = 0

[[object]]
type = "surface circulaire"
X = 300
Y = 0
"X radius" = 200
"Y radius" = 200
inclin = 0
intindex = 0.5
extindex = 1
variation = "linear"
priority = 0
"half circle" = "On"
)";

TEST_F(FilesTest, HandWrittenTextLoadsWithDefaultsForWhatItLeavesOut) {
  writeText(at("lesson.toml"), kHandWritten);
  resetDefaults();
  const float defaultBrightness = scene.brightness[3];
  ASSERT_TRUE(loadTextSceneAt(at("lesson.toml")));
  EXPECT_EQ(scene.objectCount, 2);
  EXPECT_EQ(scene.colourMode, 3);
  EXPECT_EQ(scene.zoomLevel, -1);
  EXPECT_EQ(scene.brightness[3], defaultBrightness);
  EXPECT_STREQ(scene.objectKind[1], "source");
  EXPECT_EQ(scene.objectLastParam[1], 8);
  EXPECT_EQ(objectParam(0, 1), 5119.5f - 200);
  EXPECT_EQ(objectParam(1, 1), 3584.0f);
  EXPECT_EQ(objectParam(2, 1), 24.0f);
  EXPECT_EQ(objectParam(8, 1), 10000.0f);  // Duration, left out: a new point source's
  EXPECT_STREQ(scene.objectKind[2], "objet");
  EXPECT_EQ(scene.objectLastParam[2], 9);
  EXPECT_EQ(objectParam(7, 2), 1.0f);  // Linear
  EXPECT_EQ(objectParam(9, 2), 1.0f);  // On
  // The lens is in the medium: its centre holds the graded index.
  EXPECT_NE(indexMap[cellIndex(3583, 5419)], scene.indexFill);
  // The text written from the loaded scene reads back to the same text.
  fillProjectSettings(scene);
  const std::string text = sceneAsToml("lesson");
  TextScene scene;
  ASSERT_EQ(parseTextScene(text, "again.toml", scene), "");
  resetDefaults();
  storeTextScene(scene);
  EXPECT_EQ(sceneAsToml("lesson"), text);
}

TEST_F(FilesTest, RefusedTextSaysWhereAndWhatAndKeepsTheScene) {
  const std::string source = std::string(kHandWritten);
  // Replaces the first occurrence of a line.
  auto with = [&](const std::string& from, const std::string& to) {
    std::string text = source;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
  };
  struct Case {
    std::string text;
    std::string expected;  // the message holds this
  } cases[] = {
      {with("[settings]", "[settings"), "line 2, column 10: "},
      {with("wavelength = 24", "wavelenght = 24"), "line 10, column 1: slot 1 (source ponctuelle) has no field wavelenght; expected one of X, Y, Wavelength"},
      {with("wavelength = 24", "wavelength = \"long\""), "line 10, column 14: expected a finite number for wavelength"},
      {with("amplitude = 1", "amplitude = 1e300"), "line 11, column 13: expected a finite number for amplitude"},
      {with("type = \"surface circulaire\"", "type = \"surface magique\""), "line 18, column 8: there is no type \"surface magique\""},
      {with("x = -200\n", ""), "line 6, column 1: slot 1 (source ponctuelle): expected a value for X"},
      {with("zoomlevel = -1", "zoom = -1"), "line 4, column 1: no setting is named zoom; expected one of viewX, viewY, indexFill"},
      {with("zoomlevel = -1", "brightness = [1, 2, 3]"), "line 4, column 14: expected brightness as a list of 5 numbers"},
      {with("variation = \"linear\"", "variation = \"wavy\""), "line 26, column 13: expected a finite number or one of \"Sinus\", \"Linear\""},
      {with("phase = 0", "phase = 0\nPHASE = 1"), "line 12, column 1: slot 1 (source ponctuelle): phase gives a field given before"},
      {with("[settings]", "colours = 3\n[settings]"), "line 2, column 1: expected a [settings] table or [[object]] tables"},
      {with("type = \"source ponctuelle\"", "type = 7"), "line 7, column 8: expected type = one of \"source ponctuelle\", \"sources alignees\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    freshProgram();
    headlessSetClockTick(0.0);  // the message is held while the clock stands
    const int slot = placeObject("attenuateur", "attenuateur", 3000, 3000);
    scene.objectLastParam[slot] = 3;
    scene.colourMode = 1;
    writeText(at("bad.toml"), c.text);
    releaseMessage();
    EXPECT_FALSE(loadTextSceneAt(at("bad.toml")));
    EXPECT_EQ(scene.objectCount, 1);
    EXPECT_STREQ(scene.objectTypeName[1], "attenuateur");
    EXPECT_EQ(scene.colourMode, 1);
    EXPECT_TRUE(messageHeld());
    EXPECT_NE(statusText.find("Text scene refused: " + at("bad.toml") + " " + c.expected), std::string::npos)
        << statusText;
  }
}

}  // namespace
}  // namespace kelp
