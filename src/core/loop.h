// The loop state that every folder reads: the step counter and simulation
// time, the pause and repaint switches, the deferred save, load and capture
// requests, and the status text every module sets. The loop itself is in
// app/loop.h.
#pragma once

#include <string>

namespace kelp {

extern int paused;               // 1 = the loop does not step
extern long stepCount;           // steps since the last reset of the run
extern float simTime;            // simulation time, advanced by timeStep per step
extern float timeStep;           // time per step, 1
extern float dopplerShift;       // horizontal displacement of every source, cells
extern int renderCounter;        // steps since the last repaint
extern int movieRecording;       // 1 while a movie is recorded
extern long autoCaptureInterval; // steps between automatic captures
extern long lastCaptureStep;     // stepCount at the last capture
extern int captureRequested;     // 1 = capture at the end of this step
extern int saveRequested;        // 1 = save at the end of this step
extern int loadRequested;        // 1 = load at the end of this step
extern float runStartTime;       // clock seconds when the run was last reset
extern std::string statusText;   // status line text, prompt text, project name

}  // namespace kelp
