// The observer probe.
#include "scene/observer.h"

namespace kelp {

float traceGain = 60.0f;
Image observerBackdrop;

// Samples the probe; the probe comes with the medium objects.
void sampleObserver() {}

}  // namespace kelp
