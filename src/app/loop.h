// Start-up, the main loop and the exit: the program's top, which uses every
// folder. The loop state it runs on is in core/loop.h.
#pragma once

#include <string>

namespace kelp {

// Starts the workers (0 = one per usable core), opens the window, prepares
// pictures and toolbar, resets everything and loads the first project:
// "intro", or the one named (a path ending in ".sv1", or a saved project's
// name). Returns "" or why the window could not open (nothing is loaded then).
std::string startUp(int threads = 0, const std::string& firstProject = "");
// The window's title: "KELP " + version + " 10000x7000".
std::string windowTitle();
// Runs one pass of the main loop: a step, or a poll and repaint while paused.
void mainLoopPass();
// Advances the run by one step: counts it, moves time and the Doppler drift,
// injects the sources, samples the observer and sweeps the field (polling
// the user between bands).
void advanceOneStep();
// Runs the main loop forever.
[[noreturn]] void runMainLoop();
// Prints the step counter and the elapsed seconds on the status line.
void showStepStatus();
// Saves the scene as "autosave", finishes a movie, closes the files and
// ends the program with code 0. When the autosave cannot be written it
// says why (on the status line and on stderr) and returns, forgetting the
// close request; called again within a minute it leaves without it.
void finishAndExit();
// Text of an integer as the status line prints numbers: a sign position, then the digits.
std::string signedNumberText(long value);

}  // namespace kelp
