// The drive of every source: the dispatch by type name, the free-running or
// triggered time base, the gain by wavelength, the polarity filter and the
// 21-cell patch that receives a source's signal in the current field plane.
// In bounds mode the same code only records the cells it would write.
#pragma once

#include "scene/objects.h"

namespace kelp {

constexpr int kSubSources = 512;  // sub-sources of a circular source

extern float srcX, srcY;          // drive point, integer values
extern float srcWavelength;       // wavelength for the gain look-up
extern float srcValue;            // drive value at the current drive time
extern float srcIncrement;        // change of the drive value over one time step
extern float srcOffset;           // 0 = soft source, else hard
extern int srcPolarity;           // 0 both, 1 positive only, 2 negative only
extern float triggerState[kSlotCount][kSubSources];  // [slot][j]: 1e-26 armed, >1e-26 triggered at, <0 resting, 0 silent

// Writes every source into the current plane (or records its cells in bounds mode).
void injectSources();
// Arms every source's trigger.
void armTriggers();
// Writes the prepared source values around (srcX, srcY).
void depositSource();
// Writes already scaled values into the 21-cell patch around (cx, cy).
void depositPatch(int cx, int cy, float a, float b);

}  // namespace kelp
