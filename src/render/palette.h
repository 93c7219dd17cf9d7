// The palettes of the colour modes 1 to 4 and the brightness of every mode:
// the amplitude palette (modes 1 and 2), the power palette (modes 3 and 4)
// with the seven-segment multicolour builder, and the two brightness steps
// of the toolbar.
#pragma once

#include <cstdint>

namespace kelp {

constexpr int kAmpPaletteHalf = 2048;    // ampPalette holds levels -2048..2048
constexpr int kPowerPaletteSize = 16385; // powerPalette holds levels 0..16384

extern uint32_t ampPalette[2 * kAmpPaletteHalf + 1];  // amplitude palette; level L at [L + 2048]
extern uint32_t powerPalette[kPowerPaletteSize];      // power palette; level L at [L]
extern int paletteMin;           // lowest amplitude level with an entry (-767)
extern int paletteMax;           // highest level with an entry in the current mode's palette
extern float mixA, mixB, mixC;   // multicolour accumulators, each within 0..255

constexpr float kBrightnessLowest = 0.01f;   // the brightness steps hold every mode's gain
constexpr float kBrightnessHighest = 1e9f;   // within these limits
constexpr double kBrightnessRepeatDelay = 0.4;  // seconds a press is held before the step repeats

// Entry of the amplitude palette at a level (-2048..2048).
inline uint32_t ampEntry(int level) { return ampPalette[level + kAmpPaletteHalf]; }
// Sets redrawAll and builds the palette of the current colour mode.
void buildPalette();
// Shows the brightness tooltip; a press raises the brightness by 1.1, and
// holding it repeats the step once the press has lasted the repeat delay.
void increaseBrightness();
// Shows the brightness tooltip; a press lowers the brightness by 1.1, and
// holding it repeats the step once the press has lasted the repeat delay.
void reduceBrightness();

}  // namespace kelp
