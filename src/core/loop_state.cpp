// The loop state: the step counter and simulation time, the pause and
// repaint switches, the deferred save, load and capture requests, and the
// status text every module sets.
#include "core/loop.h"

namespace kelp {

int paused = 0;
long stepCount = 0;
float simTime = 0.0f;
float timeStep = 1.0f;
float dopplerShift = 0.0f;
int renderCounter = 0;
int movieRecording = 0;
long autoCaptureInterval = 1000000;
long lastCaptureStep = 0;
int captureRequested = 0;
int saveRequested = 0;
int loadRequested = 0;
float runStartTime = 0.0f;
std::string statusText;

}  // namespace kelp
