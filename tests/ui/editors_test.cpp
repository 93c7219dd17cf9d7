// The property editors: a value written back, a non-number refused, the
// choice fields of a surface, and a panel that does not react with no object.
#include "ui/editors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/pointer.h"
#include "scene/resets.h"
#include "script.h"
#include "../support.h"
#include "app/loop.h"
#include "core/loop.h"
#include "engine/field.h"
#include "engine/region.h"
#include "scene/medium.h"
#include "platform/headless.h"
#include "platform/platform.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "scene/sources.h"
#include "render/status.h"
#include "ui/poll.h"

namespace kelp {
namespace {

class PropertyEditors : public ::testing::Test {
 protected:
  void SetUp() override {
    freshProgram();
    initPanelFields();
  }
  // Adds an object with its parameters 2..last set to 1..; it becomes current.
  int addCurrent(const char* type, const char* kind, int last) {
    const int slot = addObject(type, kind);
    objectParam(0, slot) = 5119.5f;
    objectParam(1, slot) = 3583.5f;
    scene.objectLastParam[slot] = last;
    for (int k = 2; k <= last; ++k) objectParam(k, slot) = static_cast<float>(k - 1);
    scene.currentObject = slot;
    showProperties();
    return slot;
  }
  // Hashes the IndexMap around the grid centre, where the test objects lie.
  static uint64_t mediumHash() { return hashPlane(indexMap, 2500, 4700, 3600, 6700); }
  // Whether the IndexMap is what a fresh rebuild of the table makes.
  static bool mediumAsRebuilt() {
    const uint64_t now = mediumHash();
    resetIndexMap();
    rebuildMedium();
    return mediumHash() == now;
  }
  // Clicks field k and types a text followed by Enter.
  void typeIntoField(int k, const std::string& typed) {
    pointer.mouseX = panelFields[k].textColumn * 8 + 8;
    pointer.mouseY = panelFields[k].textRow * 8 - 4;
    pointer.mouseButtons = 1;
    headlessScript({at(pointer.mouseX, pointer.mouseY, 0), at(pointer.mouseX, pointer.mouseY, 0, typed),
                    at(pointer.mouseX, pointer.mouseY, 0, "\r")});
    editProperties();
  }
};

TEST_F(PropertyEditors, FieldsSitInPairsOfColumns) {
  EXPECT_EQ(panelFields[0].textColumn, 6);
  EXPECT_EQ(panelFields[1].textRow, 101);
  EXPECT_EQ(panelFields[7].textColumn, 78);
  EXPECT_EQ(panelFields[13].textColumn, 150);
  EXPECT_EQ(clipboardText(), "Clipboard");
}

TEST_F(PropertyEditors, TypedValuesAreWrittenOrRefused) {
  // A refusal, or a text that holds more than the number taken, says on the
  // status line what the field holds now and why; a plain number says nothing.
  struct Case {
    int k;
    const char* typed;
    float expected;  // the parameter afterwards
    const char* said;
  };
  const Case cases[] = {
      {2, "12", 12, ""},
      {2, "-7.5", -7.5f, ""},
      {2, "12abc", 12, "Wavelength took 12: only the number at the start of \"12abc\" counts"},
      {2, "abc", 1, "\"abc\" is not a finite number: Wavelength stays 1"},
      {2, "nan", 1, "\"nan\" is not a finite number: Wavelength stays 1"},
      {2, "1e308", 1, "\"1e308\" is not a finite number: Wavelength stays 1"},  // refused: not finite as stored
      {2, "1e999", 1, "\"1e999\" is not a finite number: Wavelength stays 1"},
      {0, "10", 5129.5f, ""},
      {1, "-3.5", 3580, ""},
      {0, "x", 5119.5f, "\"x\" is not a finite number: X stays 0"},
  };
  for (const Case& c : cases) {
    freshProgram();
    initPanelFields();
    const int slot = addCurrent("source ponctuelle", "source", 8);
    statusShown = "";
    typeIntoField(c.k, c.typed);
    EXPECT_EQ(objectParam(c.k, slot), c.expected) << c.typed;
    EXPECT_EQ(panelObject, slot);
    EXPECT_EQ(statusShown, c.said) << c.typed;
  }
}

TEST_F(PropertyEditors, EditingASourceRestartsTheField) {
  addCurrent("source ponctuelle", "source", 8);
  loop.stepCount = 40;
  typeIntoField(3, "5");
  EXPECT_EQ(loop.stepCount, 0);
}

// A trigger level typed into a new source's panel: one that the resting
// field already meets (the floor, below it, or negative) releases the source
// on the first step; a level above the resting field keeps it waiting.
TEST_F(PropertyEditors, TriggerLevelsTheRestingFieldMeetsFireOnTheFirstStep) {
  const struct {
    const char* type;
    void (*add)();
    int k;  // the trigger level's parameter
  } types[] = {{"point", addPointSource, 7},
               {"offset", addOffsetSource, 3},
               {"translating", addTranslatingSource, 9},
               {"circular", addCircularSource, 12}};
  const struct {
    const char* typed;
    bool emits;
  } levels[] = {{"-1", true}, {"-1e-30", true}, {"1e-30", true}, {"1e-26", true}, {"0.01", false}};
  for (const auto& t : types)
    for (const auto& l : levels) {
      freshProgram();
      initPanelFields();
      t.add();
      const int slot = scene.currentObject;
      typeIntoField(t.k, l.typed);
      ASSERT_EQ(objectParam(t.k, slot), static_cast<float>(std::stod(l.typed))) << t.type;
      headlessReset();
      mainLoopPass();
      const int cx = static_cast<int>(objectParam(0, slot)), cy = static_cast<int>(objectParam(1, slot));
      double moved = 0;
      for (int r = cy - 420; r <= cy + 420; ++r)
        for (int c = cx - 420; c <= cx + 420; ++c)
          moved += std::fabs(fieldA[cellIndex(r, c)] - kFieldFloor) + std::fabs(fieldB[cellIndex(r, c)] - kFieldFloor);
      EXPECT_EQ(moved > 0, l.emits) << t.type << " with level " << l.typed;
    }
}

// Far-off positions, sizes and choices typed into a source's panel: the run goes on,
// and what the sources write stays on the writable band (the field outside
// it, a few steps' travel away, stays as the reset left it). "3e38" in both the
// position and a size puts the drive point at infinity.
TEST_F(PropertyEditors, FarOffSourcesWriteOnlyOnTheBandAndTheRunGoesOn) {
  const struct {
    const char* type;
    void (*add)();
    std::vector<int> sizes;    // the fields that move the drive point away from the position
    std::vector<int> choices;  // polarity, and the line's apodisation
  } types[] = {{"point", addPointSource, {}, {6}},
               {"offset", addOffsetSource, {}, {}},
               {"line", addLineSource, {2}, {7, 8}},
               {"rotating", addRotatingSource, {2, 3}, {9}},
               {"translating", addTranslatingSource, {2, 3}, {8}},
               {"circular", addCircularSource, {2, 3}, {11}},
               {"AM", addAmSource, {}, {7}},
               {"FM", addFmSource, {}, {7}}};
  const char* const farOff[] = {"1e30", "-1e30", "3e9", "-3e9"};
  constexpr int kPasses = 3, kMargin = 8;  // a step carries a wave one cell on
  // Hashes both planes on the rows and columns beyond the band and its margin.
  auto outside = [] {
    constexpr int top = 195 - kMargin - 1, bottom = 6972 + kMargin + 1, left = 195 - kMargin - 1, right = 10044 + kMargin + 1;
    std::vector<uint64_t> h;
    for (const float* plane : {fieldA, fieldB}) {
      h.push_back(hashPlane(plane, 0, top, 0, kGridCols - 1));
      h.push_back(hashPlane(plane, bottom, kGridRows - 1, 0, kGridCols - 1));
      h.push_back(hashPlane(plane, top + 1, bottom - 1, 0, left));
      h.push_back(hashPlane(plane, top + 1, bottom - 1, right, kGridCols - 1));
    }
    return h;
  };
  for (const auto& t : types) {
    std::vector<std::vector<std::pair<int, const char*>>> cases;
    for (int k : {0, 1})
      for (const char* v : farOff) cases.push_back({{k, v}});
    for (int k : t.sizes) {
      for (const char* v : farOff) cases.push_back({{k, v}});
      cases.push_back({{0, "3e38"}, {1, "3e38"}, {k, "3e38"}});
    }
    for (int k : t.choices)
      for (const char* v : farOff) cases.push_back({{k, v}});
    freshProgram();
    initPanelFields();
    const std::vector<uint64_t> untouched = outside();
    t.add();
    const int slot = scene.currentObject;
    std::vector<float> stored(kParamCount);
    for (int k = 0; k < kParamCount; ++k) stored[k] = objectParam(k, slot);
    for (const auto& edits : cases) {
      for (int k = 0; k < kParamCount; ++k) objectParam(k, slot) = stored[k];
      std::string what = t.type;
      for (const auto& [k, text] : edits) {
        typeIntoField(k, text);
        const float centre = k == 0 ? 5119.5f : (k == 1 ? 3583.5f : 0.0f);  // positions are typed from the grid centre
        ASSERT_FLOAT_EQ(objectParam(k, slot), centre + std::stof(text)) << what << " field " << k;
        what.append(" field ").append(std::to_string(k)).append(" = ").append(text);
      }
      headlessReset();
      for (int i = 0; i < kPasses; ++i) mainLoopPass();
      EXPECT_EQ(loop.stepCount, kPasses) << what;
      EXPECT_EQ(outside(), untouched) << what;
    }
  }
}

TEST_F(PropertyEditors, UnchangedTextWritesNothing) {
  const int slot = addCurrent("source ponctuelle", "source", 8);
  loop.stepCount = 40;
  pointer.mouseX = panelFields[4].textColumn * 8 + 8;
  pointer.mouseY = panelFields[4].textRow * 8 - 4;
  pointer.mouseButtons = 1;
  headlessScript({at(pointer.mouseX, pointer.mouseY, 0), at(600, 400, 1)});
  editProperties();
  EXPECT_EQ(objectParam(4, slot), 3);
  EXPECT_EQ(loop.stepCount, 40);
}

TEST_F(PropertyEditors, NoObjectNoReaction) {
  scene.currentObject = 0;
  pointer.mouseX = 60;
  pointer.mouseY = 788;
  pointer.mouseButtons = 1;
  editProperties();
  EXPECT_EQ(headlessMouseQueries(), 0);
}

TEST_F(PropertyEditors, SurfaceChoicePicksOrKeeps) {
  // Variation of a circular surface: box at column 78, row 101; its list opens above, rows 96..99.
  const int slot = addCurrent("surface circulaire", "objet", 9);
  objectParam(2, slot) = objectParam(3, slot) = 300;  // radii
  objectParam(5, slot) = 0.2f;                        // inner index
  objectParam(6, slot) = 1;                           // outer index
  objectParam(7, slot) = 3;
  objectParam(8, slot) = 0;                           // priority "Off"
  resetIndexMap();
  rebuildMedium();
  const uint64_t before = mediumHash();
  pointer.mouseX = 650;
  pointer.mouseY = 800;
  pointer.mouseButtons = 1;
  headlessScript({at(650, 800, 0), at(650, 8 * 97 - 5, 0), at(650, 8 * 97 - 5, 1), at(650, 8 * 97 - 5, 0)});
  editProperties();
  EXPECT_EQ(objectParam(7, slot), 1);  // "Linear"
  EXPECT_NE(mediumHash(), before) << "the circle is drawn again with its new profile";
  EXPECT_TRUE(mediumAsRebuilt());
  const uint64_t linear = mediumHash();
  pointer.mouseButtons = 1;
  headlessScript({at(650, 800, 0), at(300, 300, 1), at(300, 300, 0)});
  editProperties();
  EXPECT_EQ(objectParam(7, slot), 1);  // closed without a pick: unchanged
  EXPECT_EQ(mediumHash(), linear);
}

TEST_F(PropertyEditors, SurfaceNumericFieldRebuildsAndRefusesNonNumbers) {
  const int slot = addCurrent("surface plane", "objet", 8);
  objectParam(3, slot) = 200;   // length
  objectParam(4, slot) = 0;     // inclination
  objectParam(5, slot) = 0.2f;  // inner index
  objectParam(8, slot) = 0;     // priority "Off"
  resetIndexMap();
  rebuildMedium();
  const uint64_t before = mediumHash();
  typeIntoField(2, "640");
  EXPECT_EQ(objectParam(2, slot), 640);
  EXPECT_NE(mediumHash(), before) << "the wider plane is drawn";
  EXPECT_TRUE(mediumAsRebuilt());
  const uint64_t wide = mediumHash();
  typeIntoField(2, "--");
  EXPECT_EQ(objectParam(2, slot), 640);
  EXPECT_EQ(mediumHash(), wide);
}

TEST_F(PropertyEditors, LiveValuesPrintIntoThePanel) {
  const int slot = addCurrent("attenuateur", "attenuateur", 3);
  objectParam(3, slot) = 90;
  showLiveValues();
  // " 90" at row 101 from column 29: its first digit in column 30.
  const uint8_t* nine = glyphOf('9');
  int row = -1;
  for (int j = 0; j < 8 && row < 0; ++j)
    if (nine[j]) row = j;
  ASSERT_GE(row, 0);
  bool match = true;
  for (int i = 0; i < 8; ++i) {
    const bool lit = nine[row] & (0x80 >> i);
    match = match && (getPixel(8 * 29 + i, 8 * 100 + row) == (lit ? 0xFFFFFFu : 0x230000u));
  }
  EXPECT_TRUE(match);
}

}  // namespace
}  // namespace kelp
