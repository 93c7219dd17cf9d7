// Captures of the whole grid.
#include "files/capture.h"

#include "core/loop.h"

namespace kelp {

// Records the capture step; the picture file comes with the captures.
void captureView() { lastCaptureStep = stepCount; }

}  // namespace kelp
