// Tests of the palettes of modes 1 to 4, the multicolour variants and the
// brightness steps.
#include <cmath>

#include "core/loop.h"
#include "core/pointer.h"
#include "render/palette.h"
#include "render_support.h"
#include "render/view.h"
#include "scene/scene.h"
#include "ui/poll.h"

namespace kelp {
namespace {

using Palette = RenderTest;

// Pairs a palette level, which may be negative for the amplitude palettes, with the expected
// 0xRRGGBB colour.
struct LevelColour {
  int level;
  uint32_t colour;
};

TEST_F(Palette, AmplitudePalettesFollowTheirRamps) {
  // Going up, red fills first, then green, then blue; going down, the order is blue, green, red.
  // Each takes 256 levels: level 300 has full red and 300 - 256 = 44, or 0x2C, of green. The end
  // of one ramp and the start of the next share a colour, as at 255 and 256.
  const LevelColour redBlue[] = {{0, 0x000000},    {1, 0x010000},    {255, 0xFF0000},  {256, 0xFF0000},
                                 {300, 0xFF2C00},  {511, 0xFFFF00},  {512, 0xFFFF00},  {767, 0xFFFFFF},
                                 {-1, 0x000001},   {-255, 0x0000FF}, {-256, 0x0000FF}, {-400, 0x0090FF},
                                 {-511, 0x00FFFF}, {-600, 0x58FFFF}, {-767, 0xFFFFFF}};
  // Here blue is the second channel on both sides, after red going up and after green going down.
  const LevelColour redGreen[] = {{0, 0x000000},    {100, 0x640000},  {256, 0xFF0000},  {300, 0xFF002C},
                                  {511, 0xFF00FF},  {600, 0xFF58FF},  {767, 0xFFFFFF},  {-1, 0x000100},
                                  {-255, 0x00FF00}, {-300, 0x00FF2C}, {-511, 0x00FFFF}, {-767, 0xFFFFFF}};
  scene.colourMode = 1;
  buildPalette();
  for (const LevelColour& e : redBlue) EXPECT_EQ(ampEntry(e.level), e.colour) << "red-blue " << e.level;
  EXPECT_EQ(paletteMin, -767);
  EXPECT_EQ(paletteMax, 767);
  scene.colourMode = 2;
  buildPalette();
  for (const LevelColour& e : redGreen) EXPECT_EQ(ampEntry(e.level), e.colour) << "red-green " << e.level;
}

TEST_F(Palette, RedPowerPaletteRisesSteeplyThenAtHalfSpeed) {
  // Red gains one step per level up to 64, then one step for two levels: at 447 it is 64 + 383 / 2
  // = 255 in whole numbers. Green starts from 448 and blue from 960, both at the half rate, so
  // level 1000 has 40 / 2 = 20, or 0x14, of blue.
  const LevelColour entries[] = {{0, 0x000000},   {1, 0x010000},   {63, 0x3F0000},   {64, 0x400000},
                                 {65, 0x400000},  {66, 0x410000},  {447, 0xFF0000},  {448, 0xFF0000},
                                 {959, 0xFFFF00}, {960, 0xFFFF00}, {1000, 0xFFFF14}, {1471, 0xFFFFFF}};
  scene.colourMode = 3;
  // A value that the amplitude build would replace with -767, so the check below can tell whether
  // this build writes it.
  paletteMin = -5;
  buildPalette();
  for (const LevelColour& e : entries) EXPECT_EQ(powerPalette[e.level], e.colour) << e.level;
  EXPECT_EQ(paletteMax, 1471);
  EXPECT_EQ(paletteMin, -5) << "the power builders leave paletteMin alone";
}

TEST_F(Palette, MulticolourSegmentsEndAtTheirReferenceColours) {
  const LevelColour entries[] = {{0, 0x000000},    {127, 0x0D3340}, {255, 0x1A00A0},  {510, 0xD90020},
                                 {659, 0xFE0000},  {1168, 0xFEFE00}, {3209, 0x00FF00}, {11370, 0xFFFFFF}};
  scene.colourMode = 4;
  scene.multicolourVariant = 0;
  buildPalette();
  for (const LevelColour& e : entries) EXPECT_EQ(powerPalette[e.level], e.colour) << e.level;
  EXPECT_EQ(paletteMax, 11370);
  // The three mix values are left at full strength, matching the white at level 11370.
  EXPECT_FLOAT_EQ(mixA, 255);
  EXPECT_FLOAT_EQ(mixB, 255);
  EXPECT_FLOAT_EQ(mixC, 255);
}

// Splits a colour into its red, green and blue.
void channels(uint32_t c, uint32_t out[3]) {
  // The shift binds tighter than the mask, so this moves red down first and then cuts it to 8
  // bits.
  out[0] = c >> 16 & 0xFF;
  out[1] = c >> 8 & 0xFF;
  out[2] = c & 0xFF;
}

TEST_F(Palette, MulticolourVariantsOnlyReorderTheChannels) {
  // Variant 0 holds (B, A, C), variant 1 (A, B, C), variant 2 (B, C, A).
  scene.colourMode = 4;
  // Levels 0 to 11370 need 11371 entries. The array is static because three such tables take about
  // 136 KB, which is a lot for the stack.
  static uint32_t built[3][11371];
  for (int v = 0; v < 3; ++v) {
    scene.multicolourVariant = v;
    buildPalette();
    // The next build overwrites powerPalette, so each variant is copied before the loop goes on.
    for (int level = 0; level <= 11370; ++level) built[v][level] = powerPalette[level];
  }
  // Variant 0 has 0x0D3340 at this level, so B is 0x0D, A is 0x33 and C is 0x40; the other two
  // variants place the same three bytes in their own order.
  EXPECT_EQ(built[1][127], 0x330D40u);
  EXPECT_EQ(built[2][127], 0x0D4033u);
  for (int level = 0; level <= 11370; ++level) {
    uint32_t v0[3], v1[3], v2[3];
    channels(built[0][level], v0);
    channels(built[1][level], v1);
    channels(built[2][level], v2);
    const uint32_t a = v0[1], b = v0[0], c = v0[2];
    ASSERT_EQ(v1[0], a) << level;
    ASSERT_EQ(v1[1], b) << level;
    ASSERT_EQ(v1[2], c) << level;
    ASSERT_EQ(v2[0], b) << level;
    ASSERT_EQ(v2[1], c) << level;
    ASSERT_EQ(v2[2], a) << level;
  }
}

TEST_F(Palette, ThreeMulticolourPressesReturnToTheSamePalette) {
  scene.colourMode = 4;
  scene.multicolourVariant = 0;
  buildPalette();
  static uint32_t first[11371];
  for (int level = 0; level <= 11370; ++level) first[level] = powerPalette[level];
  for (int press = 0; press < 3; ++press) {
    scene.colourMode = 4;
    // The variant is raised without a limit here, so the third press makes it 3 and the build has
    // to bring it back to 0.
    ++scene.multicolourVariant;
    buildPalette();
  }
  EXPECT_EQ(scene.multicolourVariant, 0);
  for (int level = 0; level <= 11370; ++level) ASSERT_EQ(powerPalette[level], first[level]) << level;
}

TEST_F(Palette, EveryBuildAsksForTheOverlayAgain) {
  for (int mode = 0; mode <= 4; ++mode) {
    // Cleared before each build, so a 1 afterwards comes from this build and not from the one
    // before.
    view.redrawAll = 0;
    scene.colourMode = mode;
    buildPalette();
    EXPECT_EQ(view.redrawAll, 1) << mode;
  }
}

TEST_F(Palette, BrightnessStepsShowTheValueAndChangeItOnlyWhileHeld) {
  scene.colourMode = 0;
  pointer.mouseButtons = 0;
  increaseBrightness();
  // The text shows the value before the step. With no button held it stays 800; with one held the
  // text still says 800 while the stored value becomes 800 * 1.1 = 880.
  EXPECT_EQ(statusText, "Increase the brightness        now = 800");
  EXPECT_EQ(scene.brightness[0], 800.0f);
  pointer.mouseButtons = 1;
  increaseBrightness();
  EXPECT_EQ(statusText, "Increase the brightness        now = 800");
  EXPECT_EQ(scene.brightness[0], 880.0f);
  pointer.mouseButtons = 1;
  reduceBrightness();
  EXPECT_EQ(statusText, "Reduce the brightness        now = 880");
  // Dividing by 1.1 in floating point may not give back exactly 800, so a small difference is
  // allowed.
  EXPECT_NEAR(scene.brightness[0], 800.0f, 1e-4f);
  EXPECT_EQ(scene.brightness[1], 2000.0f) << "each mode keeps its own value";
  // This text has 38 characters and the one before it 40, so the two blanks at the end show that
  // nothing of the longer text is left.
  EXPECT_EQ(textAt(2, 2, 40), "Reduce the brightness        now = 880  ");
}

}  // namespace
}  // namespace kelp
