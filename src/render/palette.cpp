// The palettes are plain tables rebuilt on every colour-mode change, so the
// painters only clamp a level and read one entry per pixel. Entries outside
// the range last built keep whatever they held; nothing reads them.
#include "render/palette.h"

#include <cmath>
#include <string>

#include "core/loop.h"
#include "core/pointer.h"
#include "platform/platform.h"
#include "render/status.h"
#include "render/view.h"
#include "scene/scene.h"

namespace kelp {

uint32_t ampPalette[2 * kAmpPaletteHalf + 1] = {};  // 0x00RRGGBB by amplitude level
uint32_t powerPalette[kPowerPaletteSize] = {};      // 0x00RRGGBB by power level
int paletteMin = -767;        // amplitude levels, -767 after building modes 1 and 2
int paletteMax = 767;         // 767 (amplitude), 1471 (power red), 11370 (multicolour)
float mixA = 0, mixB = 0, mixC = 0;  // 0..255

// One ramp of the amplitude palette: 256 entries base + k * unit at level start + sign * k.
struct AmpRamp {
  int start;      // level of k = 0
  int sign;       // +1 upwards, -1 downwards
  uint32_t base;  // colour at k = 0
  uint32_t unit;  // colour step per k
};

static const AmpRamp kRedBlue[6] = {
    {0, 1, 0x000000, 0x010000},     {256, 1, 0xFF0000, 0x000100},  {512, 1, 0xFFFF00, 0x000001},
    {0, -1, 0x000000, 0x000001},    {-256, -1, 0x0000FF, 0x000100}, {-512, -1, 0x00FFFF, 0x010000}};
static const AmpRamp kRedGreen[6] = {
    {0, 1, 0x000000, 0x010000},     {256, 1, 0xFF0000, 0x000001},  {512, 1, 0xFF00FF, 0x000100},
    {0, -1, 0x000000, 0x000100},    {-256, -1, 0x00FF00, 0x000001}, {-512, -1, 0x00FFFF, 0x010000}};

// Builds the amplitude palette of mode 1 or 2 from its six ramps.
static void buildAmplitudePalette(const AmpRamp* ramps) {
  for (int r = 0; r < 6; ++r)
    for (uint32_t k = 0; k < 256; ++k)
      ampPalette[ramps[r].start + ramps[r].sign * static_cast<int>(k) + kAmpPaletteHalf] =
          ramps[r].base + k * ramps[r].unit;
  paletteMin = -767;
  paletteMax = 767;
}

// Builds the power palette of mode 3: red rising steeply, then at half speed, then green, then blue.
static void buildRedPowerPalette() {
  for (uint32_t level = 0; level <= 1471; ++level) {
    uint32_t colour;
    if (level < 64) colour = level << 16;
    else if (level < 448) colour = ((level + 64) / 2) << 16;
    else if (level < 960) colour = 0xFF0000 | (((level - 448) / 2) << 8);
    else colour = 0xFFFF00 | ((level - 960) / 2);
    powerPalette[level] = colour;
  }
  paletteMax = 1471;
}

// One segment of the multicolour builder: its length and the three increments.
struct MixSegment {
  int entries;
  float incA, incB, incC;
};

static const MixSegment kMixSegments[7] = {
    {128, 0.4f, 0.1f, 0.5f},     {128, -0.4f, 0.1f, 0.75f},      {255, -0.125f, 0.75f, -0.5f},
    {149, 0.0f, 0.25f, -0.25f},  {509, 0.5f, 0.0f, 0.0f},        {2041, 0.125f, -0.125f, 0.0f},
    {8161, 0.0625f, 0.0625f, 0.0625f}};

// Adds an increment to an accumulator and keeps it within 0..255.
static float mixStep(float value, float increment) {
  float v = value + increment;
  return v < 0.0f ? 0.0f : (v > 255.0f ? 255.0f : v);
}

// Rounds an accumulator to a channel value, halves to even.
static uint32_t channelOf(float value) { return static_cast<uint32_t>(std::nearbyint(value)); }

// Writes one multicolour entry from the accumulators in the current channel order.
static uint32_t mixEntry() {
  uint32_t a = channelOf(mixA), b = channelOf(mixB), c = channelOf(mixC);
  if (scene.multicolourVariant == 1) return a << 16 | b << 8 | c;
  if (scene.multicolourVariant == 2) return b << 16 | c << 8 | a;
  return b << 16 | a << 8 | c;
}

// Builds the power palette of mode 4 from the seven segments.
static void buildMulticolourPalette() {
  if (scene.multicolourVariant > 2 || scene.multicolourVariant < 0) scene.multicolourVariant = 0;
  mixA = mixB = mixC = 0.0f;
  int level = 0;
  for (const MixSegment& s : kMixSegments)
    for (int i = 0; i < s.entries; ++i) {
      mixA = mixStep(mixA, s.incA);
      mixB = mixStep(mixB, s.incB);
      mixC = mixStep(mixC, s.incC);
      powerPalette[level++] = mixEntry();
    }
  paletteMax = level - 1;
}

// Sets redrawAll and builds the palette of the current colour mode.
void buildPalette() {
  view.redrawAll = 1;
  if (scene.colourMode == 1) buildAmplitudePalette(kRedBlue);
  if (scene.colourMode == 2) buildAmplitudePalette(kRedGreen);
  if (scene.colourMode == 3) buildRedPowerPalette();
  if (scene.colourMode == 4) buildMulticolourPalette();
}

// The press on a brightness button in progress: its direction (+1 raise,
// -1 reduce, 0 none), the time of its first step and the last time a poll
// saw it held. A poll that sees no button ends it; so does a gap of more
// than kPressGap between two polls that see it, which means the button was
// released off the control and pressed again.
static int pressDirection = 0;
static double pressStart = 0.0;     // seconds
static double pressLastSeen = 0.0;  // seconds
constexpr double kPressGap = 0.25;  // seconds
constexpr double kStepWait = 0.015; // seconds a step waits for the release

// One step of a gain by 1.1, held within the brightness limits (a gain that
// is not a number comes back at the lowest).
static float steppedGain(float gain, bool raise) {
  const float next = raise ? static_cast<float>(gain * 1.1) : static_cast<float>(gain / 1.1);
  if (!(next > kBrightnessLowest)) return kBrightnessLowest;
  return next < kBrightnessHighest ? next : kBrightnessHighest;
}

// Shows the tooltip with the current value and, for a press, scales the
// brightness of the current mode once, then again on every poll once the
// press has been held for the repeat delay; each step repaints and waits a little.
static void stepBrightness(const char* tooltip, bool raise) {
  if (scene.colourMode < 0 || scene.colourMode > 4) return;
  float& gain = scene.brightness[scene.colourMode];
  statusText = std::string(tooltip) + textOfSingle(gain);
  printStatus();
  if (pointer.mouseButtons <= 0) {
    pressDirection = 0;
    return;
  }
  const int direction = raise ? 1 : -1;
  const double now = clockSeconds();
  const bool newPress = pressDirection != direction || now - pressLastSeen > kPressGap;
  pressLastSeen = now;
  if (newPress) {
    pressDirection = direction;
    pressStart = now;
  } else if (now - pressStart < kBrightnessRepeatDelay) {
    return;
  }
  gain = steppedGain(gain, raise);
  renderView();
  const double waitStart = clockSeconds();
  waitReleaseOrTimeout(kStepWait);
  pressLastSeen = clockSeconds();
  if (pressLastSeen - waitStart <= kStepWait) pressDirection = 0;  // released within the wait
}

// Shows the brightness tooltip; while a button is held raises the brightness by 1.1.
void increaseBrightness() { stepBrightness("Increase the brightness        now = ", true); }

// Shows the brightness tooltip; while a button is held lowers the brightness by 1.1.
void reduceBrightness() { stepBrightness("Reduce the brightness        now = ", false); }

}  // namespace kelp
