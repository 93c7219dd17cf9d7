// The observer probe: samples the field at one cell every step, measures
// period and amplitude and shows its trace over a backdrop.
#pragma once

#include "platform/platform.h"

namespace kelp {

extern float traceGain;        // trace scale, 60
extern Image observerBackdrop; // 256 x 96 backdrop of the trace

// Samples the probe in the current plane.
void sampleObserver();

}  // namespace kelp
