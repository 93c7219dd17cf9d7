// The object table: slots, the full table, the add commands on a full
// table and stored names.
#include "scene/objects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "../render/render_support.h"
#include "../support.h"
#include "core/loop.h"
#include "render/status.h"
#include "scene/attenuation.h"
#include "scene/bitmap.h"
#include "scene/observer.h"
#include "scene/panel.h"
#include "scene/sources.h"
#include "scene/surfaces.h"
#include "ui/commands.h"

namespace kelp {
namespace {

TEST(ObjectTable, AddsAtTheEndAndRefusesWhenFull) {
  freshProgram();
  EXPECT_EQ(addObject("source ponctuelle", "source"), 1);
  EXPECT_TRUE(typeIs(1, "source ponctuelle"));
  EXPECT_TRUE(kindIs(1, "source"));
  scene.objectCount = 1021;
  EXPECT_EQ(addObject("surface plane", "objet"), 1022);
  EXPECT_EQ(addObject("attenuateur", "attenuateur"), 0);
  EXPECT_EQ(scene.objectCount, 1022);
  EXPECT_TRUE(typeIs(1022, "surface plane"));
  EXPECT_EQ(statusText, kTableFullText);
}

// Every add command of the toolbar, on a table that holds 1022 objects, the
// current one in slot 1022 with its panel drawn: nothing is added or lost,
// the status line says why, and the panel still shows the current object.
TEST_F(RenderTest, AddCommandsOnAFullTableAddNothingAndSaySo) {
  const struct {
    const char* name;
    void (*command)();
  } cases[] = {
      {"point", addPointSource},          {"offset", addOffsetSource},
      {"line", addLineSource},            {"rotating", addRotatingSource},
      {"translating", addTranslatingSource}, {"circular", addCircularSource},
      {"AM", addAmSource},                {"FM", addFmSource},
      {"parabolic", addParabolicMirror},  {"circle", addCircularSurface},
      {"plane", addPlaneSurface},         {"prism", addTriangularSurface},
      {"attenuation", addAttenuationArea}, {"bitmap", importBitmapMask},
      {"observer", toggleObserver},
  };
  for (const auto& c : cases) {
    freshProgram();
    for (int i = 1; i <= kMaxObjects; ++i) {
      placeObject("source offset", "source", 5000.0f + i, 3000);
      objectParam(2, i) = 0.25f;
      objectParam(3, i) = 0;
      scene.objectLastParam[i] = 3;
    }
    scene.currentObject = kMaxObjects;
    showProperties();
    statusShown = "";
    c.command();
    EXPECT_EQ(scene.objectCount, kMaxObjects) << c.name;
    EXPECT_TRUE(typeIs(kMaxObjects, "source offset")) << c.name;
    EXPECT_EQ(objectParam(0, kMaxObjects), 5000.0f + kMaxObjects) << c.name;
    EXPECT_EQ(objectParam(2, kMaxObjects), 0.25f) << c.name;
    EXPECT_EQ(scene.currentObject, kMaxObjects) << c.name;
    EXPECT_EQ(panelObject, kMaxObjects) << c.name;
    EXPECT_EQ(textAt(99, panelColumnOf(2), 16), "     Offset 0.25") << c.name;
    EXPECT_EQ(statusShown, kTableFullText) << c.name;
    EXPECT_EQ(scene.observerEnabled, 0) << c.name;
  }
}

TEST(ObjectTable, NamesAreCutTo32Characters) {
  freshProgram();
  const std::string forty(40, 'n');
  int slot = addObject(forty, "objetbmp");
  EXPECT_EQ(std::strlen(scene.objectTypeName[slot]), 32u);
  EXPECT_TRUE(typeIs(slot, std::string(32, 'n').c_str()));
  EXPECT_FALSE(typeIs(slot, forty.c_str()));
}

}  // namespace
}  // namespace kelp
