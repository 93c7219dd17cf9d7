// The drive of every source: the dispatch by type name, the free-running or
// triggered time base, the gain by wavelength, the polarity filter and the
// 21-cell patch that receives a source's signal in the current field plane.
// In bounds mode the same code only records the cells it would write.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "scene/object_types.h"
#include "scene/objects.h"

namespace kelp {

constexpr int kSubSources = 512;  // sub-sources of a circular source

extern float srcX, srcY;          // drive point, integer values, any distance off the grid
extern float srcWavelength;       // wavelength for the gain look-up
extern float srcValue;            // drive value at the current drive time
extern float srcIncrement;        // change of the drive value over one time step
extern float srcOffset;           // 0 = soft source, else hard
extern int srcPolarity;           // 0 both, 1 positive only, 2 negative only
extern float triggerState[kSlotCount][kSubSources];  // [slot][j]: 1e-26 armed, >1e-26 triggered at, <0 resting, 0 silent

// One write of a source into its plane: the cell set to value (hard) or
// changed by adding value (soft), kept only where the result is finite.
struct SourceWrite {
  size_t cell;
  float value;
  bool hard;
};
// While set, the sources note their writes here, in the order they make
// them, instead of making them, and a trigger that would look at the field
// marks fieldLooked and stays as it is; the runner's fused steps compute a
// few steps' writes ahead this way.
struct SourceWriteLog {
  std::vector<SourceWrite> writes;
  bool fieldLooked = false;
};
extern SourceWriteLog* sourceWriteLog;
// Makes one noted write into a plane, as the source would have made it.
inline void applySourceWrite(float* plane, const SourceWrite& w) {
  float& cell = plane[w.cell];
  const float next = w.hard ? w.value : cell + w.value;
  if (std::isfinite(next)) cell = next;
}

// The signal a source's drive evaluates at drive time tau.
enum class SignalKind { Sine, AmplitudeModulated, FrequencyModulated };
struct SourceSignal {
  SignalKind kind = SignalKind::Sine;
  float amplitude = 0;   // A, or the mean amplitude of an AM source
  float omega = 0;       // carrier angular frequency, radians per time unit
  float phase = 0;       // radians
  float depth = 0;       // AM depth m
  float modOmega = 0;    // modulation angular frequency (0 = no modulation)
  float modIndex = 0;    // FM index, delta f / fm
};

// Value of a signal at drive time tau.
float signalAt(const SourceSignal& s, float tau);
// Fires an armed trigger state when the older field at (srcX, srcY) reaches the level.
void testTrigger(float& state, float level);
// Runs the common emission logic for sub-source j of a slot: free running
// or triggered with level T, emission length lambda * n, re-arming for point sources.
void driveSource(int slot, int j, float level, float lambda, float periods, bool rearm, const SourceSignal& s);
// Writes every source into the current plane (or records its cells in bounds mode).
void injectSources();
// Arms every source's trigger.
void armTriggers();
// Writes the prepared source values around (srcX, srcY).
void depositSource();
// Writes already scaled values a (soft) or b (hard) into the 21-cell patch around (cx, cy).
void depositPatch(int cx, int cy, float a, float b);
// Angular frequency 2 pi / lambda; 0 for a zero or non-finite wavelength (a silent signal).
float angularFrequency(float lambda);
// Rounds to the nearest integer, ties to even, held to a range safe for index arithmetic (0 for NaN).
int roundToInt(float v);

// The per-type injections.
void injectPointSource(int slot);
void injectOffsetSource(int slot);
void injectLineSource(int slot);
void injectRotatingSource(int slot);
void injectTranslatingSource(int slot);
void injectCircularSource(int slot);
void injectAmSource(int slot);
void injectFmSource(int slot);

// The toolbar's add commands.
void addPointSource();
void addOffsetSource();
void addLineSource();
void addRotatingSource();
void addTranslatingSource();
void addCircularSource();
void addAmSource();
void addFmSource();
// Adds a source of a type with its defaults (parameters 2..last) and runs the
// add sequence; returns its slot, or 0 when the table is full.
int addSourceOfType(const ObjectType& type);

}  // namespace kelp
