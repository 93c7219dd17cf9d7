// Captures (colours pending).
#include "files/capture.h"

#include "core/loop.h"

namespace kelp {

int captureLetter = 0;

void captureView() { lastCaptureStep = stepCount; }
std::string captureFileName(long, int) { return ""; }
uint32_t captureColour(int, int) { return 0; }

}  // namespace kelp
