// The loop state that every folder reads: the step counter and simulation
// time, the pause and repaint switches, the deferred save, load and capture
// requests, and the status text every module sets. The loop itself is in
// app/loop.h.
#pragma once

#include <string>

namespace kelp {

// The state of the run the main loop advances.
struct LoopState {
  int paused = 0;                      // 1 = the loop does not step
  long stepCount = 0;                  // steps since the last reset of the run
  float simTime = 0.0f;                // simulation time, advanced by timeStep per step
  float timeStep = 1.0f;               // time per step, 1
  float dopplerShift = 0.0f;           // horizontal displacement of every source, cells
  int renderCounter = 0;               // steps since the last repaint
  int movieRecording = 0;              // 1 while a movie is recorded
  long autoCaptureInterval = 1000000;  // steps between automatic captures
  long lastCaptureStep = 0;            // stepCount at the last capture
  int captureRequested = 0;            // 1 = capture at the end of this step
  int saveRequested = 0;               // 1 = save at the end of this step
  int loadRequested = 0;               // 1 = load at the end of this step
  float runStartTime = 0.0f;           // clock seconds when the run was last reset
};

extern LoopState loop;          // the run of this program
extern std::string statusText;  // status line text, prompt text

}  // namespace kelp
