// Project files: sizes, the listing, round trips of the settings record and
// the object table, atomic saves, refused names and hostile files.
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <random>

#include "core/defaults.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "files/project.h"
#include "files/project_settings.h"
#include "files_fixture.h"
#include "platform/headless.h"
#include "render/palette.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/bitmap.h"
#include "scene/objects.h"
#include "scene/observer.h"
#include "ui/commands.h"
#include "ui/defaults.h"
#include "ui/file_list.h"
#include "ui/poll.h"

namespace kelp {
namespace {

using testing::FilesTest;

// Fills the table with a pattern that differs in every slot and parameter.
void fillPatternTable() {
  for (int slot = 0; slot < kSlotCount; ++slot) {
    setObjectTypeName(slot, slot == 0 ? "" : "thing" + std::to_string(slot));
    setObjectKind(slot, slot % 2 ? "odd" : "even");
    scene.objectLastParam[slot] = slot % 32;
    // Parameter 3 of slot 5 becomes 3005.25, the value the failed-save test looks for. A quarter
    // is exact in a float at this size, so tables can be compared bit by bit.
    for (int k = 0; k < kParamCount; ++k) objectParam(k, slot) = float(k * 1000 + slot) + 0.25f;
  }
  scene.objectCount = 40;
  scene.currentObject = 7;
  // This comes after the loop, which names slot 12 "even". A load drops an observer slot whose
  // object is not an observer, so the round trip of observerSlot = 12 needs this kind.
  setObjectKind(12, "observ");
}

// A scripted mouse state with the pointer at (x, y).
ScriptStep pointer(int x, int y, int buttons) {
  ScriptStep step;
  step.mouse = MouseState{x, y, 0, buttons};
  return step;
}

// Saves the current state as a project.
void saveAs(const std::string& name) {
  // writeProject takes the settings from the record, not from the scene, so the record is filled
  // first. It returns an empty string on success. A failing ASSERT leaves just this helper, and
  // the calling test goes on.
  fillProjectSettings(scene);
  ASSERT_EQ(writeProject(name), "");
}

// Loads a project by name.
void loadAs(const std::string& name) {
  loadNamedProject(name);
}

TEST_F(FilesTest, ProjectFilesHaveTheirSizesAndAreListed) {
  saveAs("demo");
  // Each size is the payload plus 5 bytes of mark and length, such as 33 * 1024 + 5 = 33797 for a
  // table of names.
  const long long sizes[5] = {131081, 33797, 33797, 4105, 521};
  for (int f = 1; f <= 5; ++f) EXPECT_EQ(sizeOf("datas/saves/demo.sv" + std::to_string(f)), sizes[f - 1]);
  saveAs("other");
  EXPECT_EQ(listedNames("datas/saves/*.sv1", 9), (std::vector<std::string>{"demo", "other"}));
  EXPECT_FALSE(std::filesystem::exists(at("datas/saves/demo.sv1.tmp")));
}

TEST_F(FilesTest, EmptyFolderListsOneEmptyName) {
  // An empty folder gives one empty string rather than an empty vector, so a caller must not take
  // the size of the list as the number of projects.
  EXPECT_EQ(listedNames("datas/saves/*.sv1", 9), std::vector<std::string>{""});
}

TEST_F(FilesTest, RoundTripRestoresEverySettingAndTheTable) {
  fillPatternTable();
  scene.viewX = 1234.5f, scene.viewY = 2345.25f, scene.indexFill = scene.reactionBase * 0.5f, scene.dampingFill = 0.75f;
  scene.dopplerVc = 1.25f, scene.dopplerSpeed = 0.6262f;
  for (int m = 0; m < 5; ++m) scene.brightness[m] = 100.5f + float(m);
  scene.multicolourVariant = 2, scene.colourMode = 3, scene.drawObjects = 1, scene.renderEveryStep = 0;
  scene.observerSlot = 12, scene.observerEnabled = 1, scene.zoomLevel = -1, scene.lastZoomLevel = -1,
  scene.gridShown = 1;
  // The load writes into scene.objectParams in place, so the expected values are copied out before
  // it.
  std::vector<float> params(&scene.objectParams[0][0], &scene.objectParams[0][0] + kParamCount * kSlotCount);
  saveAs("demo");
  // The defaults wipe the pattern, so whatever matches afterwards must have come from the files.
  resetDefaults();
  loadAs("demo");
  EXPECT_EQ(scene.viewX, 1234.5f);
  EXPECT_EQ(scene.viewY, 2345.25f);
  EXPECT_EQ(scene.indexFill, scene.reactionBase * 0.5f);
  EXPECT_EQ(scene.dampingFill, 0.75f);
  EXPECT_EQ(scene.dopplerVc, 1.25f);
  EXPECT_EQ(scene.dopplerSpeed, 0.6262f);
  for (int m = 0; m < 5; ++m) EXPECT_EQ(scene.brightness[m], 100.5f + float(m));
  EXPECT_EQ(scene.multicolourVariant, 2);
  EXPECT_EQ(scene.colourMode, 3);
  EXPECT_EQ(scene.drawObjects, 1);
  EXPECT_EQ(scene.renderEveryStep, 0);
  EXPECT_EQ(scene.observerSlot, 12);
  EXPECT_EQ(scene.observerEnabled, 1);
  EXPECT_EQ(scene.zoomLevel, -1);
  EXPECT_EQ(scene.lastZoomLevel, -1);
  EXPECT_EQ(scene.gridShown, 1);
  EXPECT_EQ(scene.objectCount, 40);
  EXPECT_EQ(scene.currentObject, 7);
  EXPECT_EQ(paletteMax, 1471) << "the palette of mode 3 is rebuilt";
  EXPECT_EQ(view.aboutShown, 0);
  EXPECT_EQ(std::memcmp(params.data(), scene.objectParams, params.size() * 4), 0);
  for (int slot = 1; slot < kSlotCount; ++slot) {
    ASSERT_TRUE(typeIs(slot, ("thing" + std::to_string(slot)).c_str())) << slot;
    ASSERT_EQ(scene.objectLastParam[slot], slot % 32);
  }
  EXPECT_TRUE(kindIs(3, "odd"));
  EXPECT_TRUE(kindIs(12, "observ"));
}

TEST_F(FilesTest, LoadingIntroShowsTheAboutPicture) {
  saveAs("intro");
  resetDefaults();
  loadAs("intro");
  EXPECT_EQ(view.aboutShown, 1);
}

TEST_F(FilesTest, MissingIntroKeepsTheDefaultsAndSaysSo) {
  projectSettings[17] = 0;  // an all-zero record from no earlier load
  // With a zeroed record a load that applied it despite the missing files would give colour mode 0
  // and zoom 0, not the defaults 2 and 1 expected below.
  std::fill(std::begin(projectSettings), std::end(projectSettings), 0.0f);
  loadAs("intro");
  EXPECT_EQ(statusText, "No intro project was found");
  EXPECT_EQ(scene.colourMode, 2);
  EXPECT_EQ(scene.indexFill, scene.reactionBase);
  EXPECT_EQ(scene.dampingFill, 1.0f);
  EXPECT_EQ(scene.brightness[2], 2000.0f);
  EXPECT_EQ(scene.zoomLevel, 1);
}

TEST_F(FilesTest, FailedSaveLeavesTheEarlierProjectWhole) {
  fillPatternTable();
  saveAs("demo");
  for (int fail = 1; fail <= 5; ++fail) {
    // The scene is changed before each failing save, so 3005.25 and "thing5" can return only from
    // the earlier files. The load at the end of a round also restores the pattern for the next
    // one.
    objectParam(3, 5) = -1.0f;
    setObjectTypeName(5, "changed");
    fillProjectSettings(scene);
    failNthWrite(fail);
    EXPECT_NE(writeProject("demo"), "") << "write " << fail;
    failNthWrite(0);
    resetDefaults();
    loadAs("demo");
    EXPECT_EQ(objectParam(3, 5), 3005.25f) << "write " << fail;
    EXPECT_TRUE(typeIs(5, "thing5"));
    EXPECT_EQ(scene.objectCount, 40);
    for (int f = 1; f <= 5; ++f)
      EXPECT_FALSE(std::filesystem::exists(at("datas/saves/demo.sv" + std::to_string(f) + ".tmp")));
  }
}

TEST_F(FilesTest, SaveCommandWritesTheTypedName) {
  headlessPush({MouseState{}, {}, "demo\r", 0, {}, 0, false});
  saveProject();
  EXPECT_EQ(loop.saveRequested, 0);
  EXPECT_EQ(sizeOf("datas/saves/demo.sv5"), 521);
}

TEST_F(FilesTest, SaveCommandRefusesNamesThatLeaveTheFolder) {
  const char* names[] = {"", "../escape", "a/b", "a\\b", "..", "bad:name", "a|b", "what?", " lead", "trail."};
  for (const char* name : names) {
    // Each name starts with fresh scripted input, so nothing left unread after one refusal can run
    // into the next name.
    headlessReset();
    headlessPush({MouseState{}, {}, std::string(name) + "\r", 0, {}, 0, false});
    saveProject();
    EXPECT_NE(statusText.find("Save refused"), std::string::npos) << name;
  }
  size_t files = 0;
  // The walk covers the whole test root, not just the saves folder, so a file that "../escape" put
  // one level up would be counted as well. A default-made iterator marks the end.
  for (auto it = std::filesystem::recursive_directory_iterator(root.path); it != decltype(it)(); ++it)
    files += it->is_regular_file();
  EXPECT_EQ(files, 0u);
}

TEST_F(FilesTest, LoadCommandLoadsThePickedProject) {
  scene.colourMode = 1;
  saveAs("first");
  scene.colourMode = 4;
  saveAs("second");
  scene.colourMode = 3;
  saveAs("third");
  // The list opens below row 9: entry i on text row 11 + i, pixel rows 80 + 8 i.
  const int y = 80 + 8 * 2 + 3;
  // The list is worked inside loadProject, so the whole click is scripted beforehand: pointer over
  // the entry, button down, button up.
  headlessScript({pointer(50, y, 0), pointer(50, y, 1), pointer(50, y, 0)});
  loadProject();
  EXPECT_EQ(scene.colourMode, 3);
  EXPECT_EQ(loop.loadRequested, 0);
  EXPECT_EQ(view.aboutShown, 0);
}

TEST_F(FilesTest, ListsLeftWithoutAPickChangeNothing) {
  scene.colourMode = 4;
  saveAs("first");
  saveAs("second");
  std::filesystem::create_directories(at("imagesbmp"));
  // Two masks that a pick would import: copies of a sample mask of the build.
  std::filesystem::path sample;
  for (const auto& entry : std::filesystem::directory_iterator(std::string(KELP_RUNTIME_DIR) + "/imagesbmp"))
    if (entry.path().extension() == ".bmp") sample = entry.path();
  // Without a sample the copies below would fail, and the import list would have no entry that a
  // wrong pick could take.
  ASSERT_FALSE(sample.empty());
  for (const char* name : {"aaa", "bbb"})
    std::filesystem::copy_file(sample, at(std::string("imagesbmp/") + name + ".bmp"));
  struct List {
    // Both commands open a list whose first row is at the same height but at a different x, so one
    // set of ways out serves for both.
    void (*command)();
    int entryX;  // over the list's entries, whose first row is pixel row 80
  };
  for (const List list : {List{loadProject, 50}, List{importBitmapMask, 850}}) {
    ScriptStep esc = pointer(list.entryX, 83, 0);
    esc.typed = "\x1B";
    const std::vector<ScriptStep> ways[] = {
        {pointer(900, 600, 0), pointer(900, 600, 1), pointer(900, 600, 0)},  // released away from the list
        // Esc over an entry, then a click there that would pick it were the list still open
        {pointer(list.entryX, 83, 0), esc, pointer(list.entryX, 83, 1), pointer(list.entryX, 83, 0)},
    };
    for (const std::vector<ScriptStep>& way : ways) {
      resetDefaults();
      // Mode 1 and the source at X = 5000 differ from the saved projects, which are in mode 4, so
      // a project loaded by mistake would show.
      scene.colourMode = 1;
      const int slot = addObject("source ponctuelle", "source");
      objectParam(0, slot) = 5000;
      headlessReset();
      headlessScript(way);
      list.command();
      EXPECT_EQ(scene.objectCount, 1);
      EXPECT_EQ(objectParam(0, 1), 5000);
      EXPECT_EQ(scene.colourMode, 1);
    }
  }
}

// Writes raw bytes as one project file.
void writeRaw(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the next call reads it. An empty vector still creates the file, with no bytes.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Reads a project file's bytes.
std::vector<uint8_t> readRaw(const std::string& path) {
  std::vector<uint8_t> bytes;
  readWholeFile(path, bytes);
  return bytes;
}

TEST_F(FilesTest, HostileFilesNeverBreakTheLoad) {
  fillPatternTable();
  saveAs("good");
  // The fixed seed gives the same noise in every run, so a failure can be repeated.
  std::mt19937 random(7);
  for (int f = 1; f <= 5; ++f) {
    const std::string good = at("datas/saves/good.sv" + std::to_string(f));
    const std::vector<uint8_t> bytes = readRaw(good);
    std::vector<std::vector<uint8_t>> variants;
    // The first half keeps its header, which still gives the full length.
    variants.push_back(std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)));
    std::vector<uint8_t> longer = bytes;
    longer.resize(bytes.size() + 5000, 0xAB);
    // The length is rewritten to match, so the block agrees with itself but is 5000 bytes larger
    // than its table. For the first file it is 136076, bytes 8C 13 02. The fourth length byte
    // stays 0, as every size here is below 2^24.
    longer[1] = uint8_t(longer.size() - 5), longer[2] = uint8_t((longer.size() - 5) >> 8), longer[3] = uint8_t((longer.size() - 5) >> 16);
    variants.push_back(longer);
    std::vector<uint8_t> foreign = bytes;
    foreign[0] = 'B';
    variants.push_back(foreign);
    std::vector<uint8_t> noise(bytes.size());
    for (auto& b : noise) b = uint8_t(random());
    // The mark is put back so that the noise is not turned away at the first byte.
    noise[0] = 0xFE;
    variants.push_back(noise);
    variants.push_back({});
    variants.push_back({0xFE, 0, 0, 0, 0});  // a block that holds nothing
    for (const auto& v : variants) {
      writeRaw(at("datas/saves/bad.sv" + std::to_string(f)), v);
      // The other four files come from the good project, so file f is the only damaged one. Copies
      // overwrite, because the previous variant left its files behind.
      for (int g = 1; g <= 5; ++g)
        if (g != f) std::filesystem::copy_file(at("datas/saves/good.sv" + std::to_string(g)),
                                               at("datas/saves/bad.sv" + std::to_string(g)),
                                               std::filesystem::copy_options::overwrite_existing);
      resetDefaults();
      loadAs("bad");
      // A variant may be refused or loaded in part. Either way the indices must stay inside their
      // tables, names must end in a zero byte and parameters must be finite.
      ASSERT_GE(scene.objectCount, 0);
      ASSERT_LE(scene.objectCount, kMaxObjects);
      ASSERT_GE(scene.currentObject, 0);
      ASSERT_LE(scene.currentObject, scene.objectCount);
      ASSERT_GE(scene.colourMode, 0);
      ASSERT_LE(scene.colourMode, 4);
      ASSERT_GE(scene.zoomLevel, -1);
      ASSERT_LE(scene.zoomLevel, 1);
      for (int slot = 0; slot < kSlotCount; ++slot) {
        ASSERT_EQ(scene.objectTypeName[slot][kNameBytes - 1], 0);
        ASSERT_GE(scene.objectLastParam[slot], 0);
        ASSERT_LT(scene.objectLastParam[slot], kParamCount);
        for (int k = 0; k < kParamCount; ++k) ASSERT_TRUE(std::isfinite(objectParam(k, slot)));
      }
    }
  }
}

// A scene of one source with a far-off X, in colour mode 1, rebuilt and running.
void sceneOfOneSource() {
  resetDefaults();
  scene.colourMode = 1;
  // addObject returns the slot of the new object, here 1, the slot that the refusal test looks at.
  objectParam(0, addObject("source ponctuelle", "source")) = 5000;
  loop.stepCount = 77;
  releaseMessage();
}

TEST_F(FilesTest, CutOrDamagedProjectIsRefusedWholeAndTheSceneStays) {
  fillPatternTable();
  saveAs("good");
  struct Case {
    const char* what;
    // The bytes come by value, so each kind of damage edits a copy of its own. The lambdas capture
    // nothing, which lets them convert to a plain function pointer.
    void (*damage)(const std::string& path, std::vector<uint8_t> bytes);
    const char* said;  // after "NAME.svN "
  };
  const Case cases[] = {
      {"missing", [](const std::string& path, std::vector<uint8_t>) { std::filesystem::remove(path); }, "is missing"},
      {"empty", [](const std::string& path, std::vector<uint8_t>) { writeRaw(path, {}); }, "is empty"},
      {"foreign", [](const std::string& path, std::vector<uint8_t> b) { b[0] = 'B'; writeRaw(path, b); },
       "does not start with the block mark"},
      {"cut", [](const std::string& path, std::vector<uint8_t> b) { b.pop_back(); writeRaw(path, b); },
       "is cut short: it holds "},
      {"padded", [](const std::string& path, std::vector<uint8_t> b) { b.push_back(0); writeRaw(path, b); },
       "is longer than its header says: it holds "},
      {"a FIFO", [](const std::string& path, std::vector<uint8_t>) {
         // mkfifo fails on a path that exists, so the file goes first. Opening a FIFO for reading
         // blocks until a writer comes, so a load that did not look at the file type would hang
         // the test.
         std::filesystem::remove(path);
         ::mkfifo(path.c_str(), 0644);
       }, "is no regular file"},
  };
  const char* tableSizes[5] = {"131081", "33797", "33797", "4105", "521"};
  for (int f = 1; f <= 5; ++f) {
    const std::string file = "bad.sv" + std::to_string(f);
    for (const Case& c : cases) {
      for (int g = 1; g <= 5; ++g)
        std::filesystem::copy_file(at("datas/saves/good.sv" + std::to_string(g)),
                                   at("datas/saves/bad.sv" + std::to_string(g)),
                                   std::filesystem::copy_options::overwrite_existing);
      c.damage(at("datas/saves/" + file), readRaw(at("datas/saves/" + file)));
      sceneOfOneSource();
      // The list is made from the .sv1 files, so without a regular bad.sv1 there is no entry to
      // click and the project is loaded by name.
      if (f == 1 && (std::string(c.what) == "missing" || std::string(c.what) == "a FIFO")) {
        loadAs("bad");  // not in the list: loaded by name, as start-up and kelp-run do
      } else {
        // "bad" sorts before "good", so it is on the first row, which starts at pixel 80; the 3
        // puts the pointer inside that row.
        const int y = 80 + 3;  // "bad", the first entry of the list
        headlessScript({pointer(50, y, 0), pointer(50, y, 1), pointer(50, y, 0)});
        loadProject();
      }
      std::string said = "The project bad was refused: " + file + " " + c.said;
      // These two messages end with both sizes. The cut first file reads "is cut short: it holds
      // 131080 bytes where its header gives 131081", counting the 5 container bytes in both.
      if (std::string(c.what) == "cut" || std::string(c.what) == "padded")
        said += std::to_string(std::stoll(tableSizes[f - 1]) + (std::string(c.what) == "cut" ? -1 : 1)) +
                " bytes where its header gives " + tableSizes[f - 1];
      EXPECT_EQ(statusShown, said) << file << " " << c.what;
      EXPECT_GT(messageHeldUntil, 0.0) << file << " " << c.what;
      EXPECT_EQ(scene.objectCount, 1) << file << " " << c.what;
      EXPECT_EQ(objectParam(0, 1), 5000) << file << " " << c.what;
      EXPECT_EQ(scene.colourMode, 1) << file << " " << c.what;
      // A load that succeeds sets the step to 0, as the end of this test shows, so 77 means that
      // the run was not restarted.
      EXPECT_EQ(loop.stepCount, 77) << file << " " << c.what;
      // The damaged file is removed because copy_file cannot overwrite a FIFO, and the next round
      // copies good files over these names.
      std::filesystem::remove(at("datas/saves/" + file));
    }
  }
  // A whole block shorter than its table fills its first bytes and loads.
  std::vector<uint8_t> names(kNameBytes * 3, 0);
  std::memcpy(names.data() + 2 * kNameBytes, "short", 5);
  for (int g = 1; g <= 5; ++g)
    std::filesystem::copy_file(at("datas/saves/good.sv" + std::to_string(g)),
                               at("datas/saves/bad.sv" + std::to_string(g)),
                               std::filesystem::copy_options::overwrite_existing);
  // The block is valid, since writeBlockFile is given its real length, but it covers just three
  // slots. The count of 40 comes from the other files, and "short" replaces "thing2" in slot 2.
  ASSERT_TRUE(writeBlockFile(at("datas/saves/bad.sv2"), names.data(), uint32_t(names.size())));
  sceneOfOneSource();
  loadAs("bad");
  EXPECT_EQ(scene.objectCount, 40);
  EXPECT_STREQ(scene.objectTypeName[2], "short");
  EXPECT_EQ(loop.stepCount, 0);
}

TEST_F(FilesTest, ProjectKeepsItsBorderAndAnOlderOneLoadsWithTheRamp) {
  scene.borderKind = kBorderPml;
  scene.dampingFill = 0.75f;
  saveAs("layer");
  // The border kind uses an index inside the record, so the file keeps its size and older projects
  // still fit.
  EXPECT_EQ(sizeOf("datas/saves/layer.sv5"), 521);
  resetDefaults();
  loadAs("layer");
  EXPECT_EQ(scene.borderKind, kBorderPml);
  EXPECT_EQ(borderKind, kBorderPml);
  EXPECT_EQ(dampingMap[cellIndex(3584, 2)], 0.0f) << "the outer ring stays frozen";
  EXPECT_EQ(dampingMap[cellIndex(3584, 3)], 0.75f) << "the frame holds the plain medium's damping";
  // A project written before there was a choice holds 0 at every index it does not list.
  std::fill(std::begin(projectSettings), std::end(projectSettings), 0.0f);
  // 516 bytes is the whole payload of the fifth file, 521 less the 5 container bytes, so this
  // record is accepted with 0 as its border kind.
  std::vector<uint8_t> record(516, 0);
  ASSERT_TRUE(writeBlockFile(at("datas/saves/layer.sv5"), record.data(), uint32_t(record.size())));
  resetDefaults();
  // The other border is set first, so the ramp found after the load must come from the zero in the
  // file.
  scene.borderKind = kBorderPml;
  loadAs("layer");
  EXPECT_EQ(scene.borderKind, kBorderRamp);
  EXPECT_EQ(borderKind, kBorderRamp);
  // The same cell held 0.75 under the other border, so the damping map was rebuilt for the ramp,
  // not just the setting changed.
  EXPECT_EQ(dampingMap[cellIndex(3584, 3)], dampingRamp[1]);
}

TEST_F(FilesTest, OutOfRangeSettingsAreHeldToTheirRanges) {
  saveAs("wild");
  struct Case {
    int index;
    float value;
  };
  const Case cases[] = {{9, 5000}, {10, -3}, {25, 4000}, {16, -1}, {17, 9}, {22, 7}, {23, -8},
                        {20, 2000}, {21, 1}, {3, NAN}, {4, INFINITY}, {5, 1e30f}, {6, -2}, {8, 40}, {26, 7}};
  std::fill(std::begin(projectSettings), std::end(projectSettings), 0.0f);
  for (const Case& c : cases) projectSettings[c.index] = c.value;
  std::vector<uint8_t> record(516, 0);
  // The settings are 128 singles, 512 bytes. The last 4 bytes of the payload stay 0.
  std::memcpy(record.data(), projectSettings, 512);
  ASSERT_TRUE(writeBlockFile(at("datas/saves/wild.sv5"), record.data(), uint32_t(record.size())));
  std::vector<char> names(kSlotCount * kNameBytes, 'x');  // no zero byte anywhere
  ASSERT_TRUE(writeBlockFile(at("datas/saves/wild.sv2"), names.data(), uint32_t(names.size())));
  resetDefaults();
  loadAs("wild");
  EXPECT_EQ(scene.objectCount, kMaxObjects);
  // Index 25 is applied after index 10, so its 4000 replaces the -3 and is then held to the number
  // of objects, itself cut from 5000 to kMaxObjects.
  EXPECT_EQ(scene.currentObject, kMaxObjects);
  EXPECT_EQ(scene.multicolourVariant, 0);
  EXPECT_EQ(scene.colourMode, 4);
  EXPECT_EQ(scene.zoomLevel, 1);
  EXPECT_EQ(scene.lastZoomLevel, -1);
  // The 2000 at index 20 is first held to slot 1022. As that slot has no observer, both the slot
  // and the switch at index 21 fall back to 0.
  EXPECT_EQ(scene.observerSlot, 0) << "slot 1022 holds no observer";
  EXPECT_EQ(scene.observerEnabled, 0);
  EXPECT_TRUE(std::isfinite(scene.viewX));
  EXPECT_LE(scene.viewY, 6806.0f);
  EXPECT_EQ(scene.indexFill, scene.reactionBase);
  EXPECT_EQ(scene.dampingFill, 0.0f);
  EXPECT_EQ(scene.dopplerVc, 3.0f);
  EXPECT_EQ(scene.borderKind, kBorderPml);
  // The file has no zero byte in any name, so the load must end each one itself: 33 bytes a slot
  // leave 32 characters.
  EXPECT_EQ(std::strlen(scene.objectTypeName[5]), 32u);
}

}  // namespace
}  // namespace kelp
