// Controls of the headless backend, for the tests and the data tools: a
// clock the caller drives, a scripted mouse and keyboard, and a look at the
// visible page. Each mouse query takes the next scripted state (the last one
// repeats when the script runs out) and feeds the shared input state with
// what changed since the step before, as the window's events would: keys
// and buttons that go down or up, taps between two queries (latched until
// queried), and typed keys, which join a queue and come out one per
// typedKey call ("\xFF" + scan code counts as one key). Typing an extended
// key, Esc, Backspace, Tab, Enter or a blank also taps its scan code, as
// the real key would; other keys are tapped with keysTapped. readLine queries the mouse once
// per turn, so a script can type a line. The clock moves only when the
// caller moves it, by a step's advanceClock, by waitMilliseconds (which
// adds its milliseconds at once) and by the tick of each clockSeconds read;
// presents are paced on this clock like the window's.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"

namespace kelp {

struct ScriptStep {
  MouseState mouse;                // what this mouse query reports
  std::vector<int> keysHeld;       // scan codes held during this step
  std::string typed;               // typed keys delivered in this step, one per query
  double advanceClock = 0.0;       // seconds added to the clock when the step is taken
  std::vector<int> keysTapped;     // scan codes pressed and released just before this step
  int buttonsTapped = 0;           // buttons clicked and released just before this step
  bool closeWindow = false;        // the user closes the window as this step is taken
};

// Empties the script and the typed-key queue; the mouse rests outside the
// window, no key is held, the counters start from 0 and the close request
// is dropped. The clock and its tick stay as they are.
void headlessReset();
// Appends steps to the script.
void headlessScript(const std::vector<ScriptStep>& steps);
void headlessPush(const ScriptStep& step);
// Number of scripted steps not yet taken.
int headlessStepsLeft();
// Sets and advances the fixed clock (seconds).
void headlessSetClock(double seconds);
void headlessAdvanceClock(double seconds);
// Each clock read also advances the clock by this much (0 by default), so
// busy waits on the clock end.
void headlessSetClockTick(double seconds);
// Counts of mouse queries and presents since the last reset.
long headlessMouseQueries();
long headlessPresents();
// Writes the visible page as a 24-bit BMP; false on failure.
bool headlessWriteVisibleBmp(const std::string& path);
// Returns the window title set by openScreen or setWindowTitle.
std::string headlessWindowTitle();
// Under the headless backend exitProcess never ends the process: it closes
// all files and throws HeadlessExit with the exit code, which a test can
// catch to check the code.
struct HeadlessExit {
  int code;
};
// Marks the window as closed by the user.
void headlessRequestClose();

}  // namespace kelp
