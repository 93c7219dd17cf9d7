// The observer probe: one object ("observateur") that samples the field at
// one, possibly moving, cell every step, keeps the last 256 samples,
// measures period and amplitude from its zero crossings and shows a small
// trace, scaled to the signal, with the period, its frequency and the
// amplitude in the bottom strip of the screen. Every sample is also kept
// for the probe's CSV file (scene/probe_history.h).
#pragma once

#include <string>

#include "platform/platform.h"

namespace kelp {

extern float traceGain;          // trace scale of a signal too weak to scale, 60
extern Image observerBackdrop;   // 256 x 96 backdrop of the trace
extern float observerTrace[256]; // samples, index 255 the newest
extern int crossingToggle;       // alternates on every sign change, 0 or 1
extern float lastCrossTime;      // simTime at the last measuring crossing
extern float prevCrossTime;      // simTime at the one before
extern float measuredPeriod;     // steps between the last two measuring crossings
extern float measuredAmplitude;  // half the peak-to-peak value over the last period
extern int observerRunCrossings; // measuring crossings seen since the last break in the samples, 0..2
extern float observerLastSample; // simTime of the last sample; any other next time than one step on is a break

// Creates the observer object unless one exists, and shows it; false when
// there is none and the table is full.
bool addObserver();
// Samples the probe cell in the current plane and measures at every second sign change.
void sampleObserver();
// Draws the trace, the period and the amplitude, and marks the probe in the view.
void drawObserver();
// Text shown after "WaveL " ("" until the run has a measured period).
std::string observerPeriodText();
// Text shown for the amplitude ("" when there is none to show).
std::string observerAmplitudeText();
// The frequency in cycles per step shown under the period ("" until the run has a period).
std::string observerFrequencyText();
// Pixels per field unit of the trace: its peak fills the display's height.
double observerTraceScale();
// The probe cell at the current simulation time, held to the grid.
void observerCell(int& px, int& py);

}  // namespace kelp
