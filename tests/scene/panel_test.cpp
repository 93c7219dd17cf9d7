// Tests of the property panel: labels, places, number and choice texts,
// the empty panel and the redraw only on a change of the current object.
#include <string>
#include <vector>

#include "platform/platform.h"
#include "../render/render_support.h"
#include "scene/objects.h"
#include "scene/panel.h"

namespace kelp {
namespace {

// Puts one object at a time into the scene, makes it current, lets showProperties draw it and
// reads the characters and pixels back from the screen. addShown stores the parameters and makes
// the panel call itself, so a test can compare text straight after it; field finds a parameter's
// text by its number, textAt by character row and column. The panel keeps the object it last
// handled in panelObject and redraws only when scene.currentObject differs, so the tests that show
// several types in turn call freshProgram between them.
class Panel : public RenderTest {
 protected:
  // Adds an object with its position and parameters 2 on, and makes it current.
  int addShown(const char* type, const char* kind, float x, float y, std::initializer_list<float> params) {
    const int slot = addObject(type, kind);
    objectParam(0, slot) = x;
    objectParam(1, slot) = y;
    int k = 2;
    for (float p : params) objectParam(k++, slot) = p;
    // k has run one past the last value by now: seven values fill parameters 2 to 8 and leave k at
    // 9, so 8 is stored.
    scene.objectLastParam[slot] = k - 1;
    scene.currentObject = slot;
    showProperties();
    return slot;
  }
  // The text of parameter k's field: label and count more characters.
  static std::string field(int k, int count) { return textAt(panelRowOf(k), panelColumnOf(k), 12 + count); }
};

TEST_F(Panel, PointSourceAtTheGridCentre) {
  addShown("source ponctuelle", "source", 5119.5f, 3583.5f, {32, 1, 0, 0, 0, 0, 10000});
  // Positions are shown relative to (5119.5, 3583.5), so an object exactly there reads 0 on both
  // axes.
  EXPECT_EQ(textAt(99, 3, 7), " X 0   ");
  EXPECT_EQ(textAt(101, 3, 7), " Y 0   ");
  // The label takes 12 characters; the other five cover the value and the three blanks after it,
  // so leftover characters right behind the number would fail the comparison.
  EXPECT_EQ(field(2, 5), " Wavelength 32   ");
  EXPECT_EQ(field(3, 4), "  Amplitude 1   ");
  EXPECT_EQ(field(4, 4), "      Phase 0   ");
  EXPECT_EQ(field(6, 4), " 0 +- 1+ 2- 0   ");
  EXPECT_EQ(field(8, 8), "   Duration 10000   ");
  EXPECT_EQ(textAt(99, 90, 12), "   Duration ");
  // The strip covers pixel rows 775 to 818 over the full width of 1280; row 774 just above must
  // stay untouched.
  EXPECT_EQ(screenPixel(0, 775), 0x230000u);
  EXPECT_EQ(screenPixel(1279, 818), 0x230000u);
  EXPECT_EQ(screenPixel(0, 774), 0u);
  EXPECT_EQ(panelObject, 1);
}

TEST_F(Panel, NumberTextsHaveNoTrailingPointAndKeepTheirSign) {
  addShown("sources alignees", "source", 100.25f, 3464, {200, 90, 16, 0.075f, -0.5f, 0, 1});
  // 100.25 - 5119.5 = -5019.25, and below 3464 - 3583.5 = -119.5. Whole numbers such as 200 must
  // come out without a decimal point.
  EXPECT_EQ(textAt(99, 3, 14), " X -5019.25   ");
  EXPECT_EQ(textAt(101, 3, 12), " Y -119.5   ");
  EXPECT_EQ(field(2, 6), "      Width 200   ");
  EXPECT_EQ(field(5, 8), "  Amplitude 0.075   ");
  EXPECT_EQ(field(6, 7), "     Offset -0.5   ");
  EXPECT_EQ(field(8, 4), " Apod 0=Off 1   ");
}

// Checks the last label of each type and that the field after it is blank, which catches a label
// list that is one entry too long or too short.
TEST_F(Panel, EveryTypeLabelsItsFieldsInOrder) {
  struct Case {
    const char* type;
    const char* kind;
    int last;
    const char* lastLabel;
  };
  const Case cases[] = {
      {"source offset", "source", 3, " Trig level "},
      {"source en rotation", "source", 11, "   Duration "},
      {"source en translation", "source", 10, "   Duration "},
      {"source circulaire", "source", 13, "   Duration "},
      {"source AM", "source", 9, "   Duration "},
      {"source FM", "source", 9, "   Duration "},
      {"surface parabolique", "objet", 4, "     Inclin "},
      {"surface plane", "objet", 8, "   Priority "},
      {"attenuateur", "attenuateur", 3, "     Inclin "},
      {"observateur", "observ", 3, "    Y speed "},
      {"my mask", "objetbmp", 5, " prio 1< 2> "},
  };
  for (const Case& c : cases) {
    freshProgram();
    // Twelve values go in whatever the type, so objectLastParam is 13 in each case. The blank
    // field expected below therefore shows that the type decides how many fields appear, not the
    // number of stored parameters.
    addShown(c.type, c.kind, 5120, 3584, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    EXPECT_EQ(field(c.last, 0), c.lastLabel) << c.type;
    // Parameter 13 is the last field of the panel, so the circular source has no following field
    // to look at.
    if (c.last < 13) {
      EXPECT_EQ(textAt(panelRowOf(c.last + 1), panelColumnOf(c.last + 1), 12), std::string(12, ' ')) << c.type;
    }
    EXPECT_EQ(textAt(99, 3, 9), " X 0.5   ") << c.type;
  }
  // The default circular source fills all twelve fields, the last at (101, 138).
  freshProgram();
  addShown("source circulaire", "source", 5120, 3584, {300, 300, 200, 96, 2, 180, 0, 0.1f, 0, 0, 0, 10000});
  // Fields are laid out in pairs, 24 columns apart: parameter 2 stands at row 99, column 18,
  // parameter 6 at column 66, and parameter 13 at row 101, column 138.
  EXPECT_EQ(textAt(101, 138, 17), "   Duration 10000");
  EXPECT_EQ(textAt(99, 18, 15), "   X radius 300");
  EXPECT_EQ(textAt(99, 66, 15), "  Rot.phase 2  ");
}

TEST_F(Panel, EveryLabelOfEveryTypeIsPrintedAtItsField) {
  struct Case {
    const char* type;
    const char* kind;
    std::vector<std::string> labels;  // parameters 2 on
  };
  // The bitmap mask is recognised by its kind, objetbmp: its type name differs from the one in the
  // test above, yet the same labels are expected.
  const Case cases[] = {
      {"source ponctuelle", "source",
       {" Wavelength ", "  Amplitude ", "      Phase ", "     Offset ", " 0 +- 1+ 2- ", " Trig level ", "   Duration "}},
      {"source offset", "source", {"     Offset ", " Trig level "}},
      {"sources alignees", "source",
       {"      Width ", "     Inclin ", " Wavelength ", "  Amplitude ", "     Offset ", " 0 +- 1+ 2- ", " Apod 0=Off "}},
      {"source en rotation", "source",
       {"   X radius ", "   Y radius ", " WavL.rotat ", " WaveLength ", "  Amplitude ", "      Phase ", "     Offset ",
        " 0 +- 1+ 2- ", " Trig level ", "   Duration "}},
      {"source en translation", "source",
       {"    X speed ", "    Y speed ", " WaveLength ", "  Amplitude ", "      Phase ", "     Offset ", " 0 +- 1+ 2- ",
        " Trig level ", "   Duration "}},
      {"source circulaire", "source",
       {"   X radius ", "   Y radius ", " Sources Nb ", " WaveLength ", "  Rot.phase ", " Ang.sector ", "     Inclin ",
        "  Amplitude ", "     Offset ", " 0 +- 1+ 2- ", " Trig level ", "   Duration "}},
      {"source AM", "source",
       {" WaveLength ", " Min Amplit ", " Max Amplit ", " Modul WavL ", "     Offset ", " 0 +- 1+ 2- ", " Trig level ",
        "   Duration "}},
      {"source FM", "source",
       {"  Min WaveL ", "  Max WaveL ", " Modul WavL ", "  Amplitude ", "     Offset ", " 0 +- 1+ 2- ", " Trig level ",
        "   Duration "}},
      {"surface parabolique", "objet", {"   X radius ", "   Y radius ", "     Inclin "}},
      {"surface circulaire", "objet",
       {"   X radius ", "   Y radius ", "     Inclin ", "  Int index ", "  Ext index ", "  Variation ", "   Priority ",
        "Half circle "}},
      {"surface plane", "objet",
       {"      Width ", "     Lenght ", "     Inclin ", "  Int index ", "  Ext index ", "  Variation ", "   Priority "}},
      {"surface triangulaire", "objet", {"      Width ", "     Lenght ", "     Inclin ", " Reac index ", "   Priority "}},
      {"observateur", "observ", {"    X speed ", "    Y speed "}},
      {"attenuateur", "attenuateur", {"      Width ", "     Inclin "}},
      {"any mask", "objetbmp", {"      Width ", "     Height ", "     Inclin ", " prio 1< 2> "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    freshProgram();
    // Only labels are compared here, so plain ones and zeros do as values.
    addShown(c.type, c.kind, 5120, 3584, {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0});
    EXPECT_EQ(textAt(99, 3, 3), " X ");
    EXPECT_EQ(textAt(101, 3, 3), " Y ");
    for (size_t i = 0; i < c.labels.size(); ++i) EXPECT_EQ(field(int(i) + 2, 0), c.labels[i]) << "parameter " << i + 2;
    // Labels start at parameter 2, so seven labels end at parameter 8 and the first blank field is
    // 9. Twelve labels give 14, which is outside the panel and skipped.
    const int past = int(c.labels.size()) + 2;
    if (past <= 13) {
      EXPECT_EQ(field(past, 0), std::string(12, ' ')) << "nothing past the last field";
    }
  }
}

TEST_F(Panel, ChoicesShowTheirTextOrNothing) {
  // The values fill parameters 2 to 9, so Variation gets 1.5, Priority 2 and Half circle 1.
  addShown("surface circulaire", "objet", 5120, 3584, {256, 256, 0, 0.25f, 1, 1.5f, 2, 1});
  EXPECT_EQ(field(5, 7), "  Int index 0.25   ");
  // The field is read eight characters past its label, so any choice text printed there would show
  // up.
  EXPECT_EQ(field(7, 8), "  Variation         ") << "1.5 is no choice";
  EXPECT_EQ(field(8, 7), "   Priority If >   ");
  EXPECT_EQ(field(9, 5), "Half circle On   ");
  freshProgram();
  addShown("surface plane", "objet", 5120, 3584, {1000, 500, 0, 0.25f, 1, 3, 0});
  EXPECT_EQ(field(7, 6), "  Variation Exp   ");
  EXPECT_EQ(field(8, 6), "   Priority Off   ");
  freshProgram();
  addShown("surface triangulaire", "objet", 5120, 3584, {800, 2400, 0, 0.5f, 1});
  // Together the three objects cover each priority text: 0 is Off, 1 is If < and 2 is If >.
  EXPECT_EQ(textAt(99, 66, 19), "   Priority If <   ");
  EXPECT_EQ(field(5, 6), " Reac index 0.5   ");
}

TEST_F(Panel, DrawsOnlyWhenTheCurrentObjectChanges) {
  addShown("source ponctuelle", "source", 5119.5f, 3583.5f, {32, 1, 0, 0, 0, 0, 10000});
  setDrawPage(0);
  // A pixel inside the strip serves as a marker: it survives a call that draws nothing and is
  // painted over by a redraw.
  setPixel(20, 790, 0x123456);
  showProperties();
  EXPECT_EQ(screenPixel(20, 790), 0x123456u);
  // -1 matches no slot, so the next call redraws although the current object is still the same.
  panelObject = -1;
  showProperties();
  EXPECT_NE(screenPixel(20, 790), 0x123456u);
  // No object: an empty dark red strip.
  scene.currentObject = 0;
  // The redraw above has painted over the marker, so it is set again; otherwise the empty strip
  // could not be told from one that was never cleared.
  setPixel(20, 790, 0x123456);
  showProperties();
  bool empty = true;
  for (int y = 775; y < 819; ++y)
    for (int x = 0; x < 1280; ++x) empty = empty && screenPixel(x, y) == 0x230000;
  EXPECT_TRUE(empty);
  EXPECT_EQ(panelObject, 0);
  // A type the panel does not know draws nothing, and is taken as shown.
  const int odd = addObject("no such type", "source");
  scene.currentObject = odd;
  setPixel(20, 790, 0x123456);
  showProperties();
  // The marker survives, so what was on the strip before stays visible.
  EXPECT_EQ(screenPixel(20, 790), 0x123456u);
  // The slot is recorded even though nothing was drawn, so later calls with the same current
  // object do not try again.
  EXPECT_EQ(panelObject, odd);
}

}  // namespace
}  // namespace kelp
