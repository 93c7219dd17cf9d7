// The headless backend, for the tests and the data tools: no window, a
// clock the caller drives, a scripted mouse and keyboard, an in-memory
// clipboard, counters of mouse queries and presents, and a BMP look at the
// visible page. exitProcess throws HeadlessExit instead of ending.
#include "platform/headless.h"

#include <deque>
#include <fstream>

namespace kelp {

namespace {

std::deque<ScriptStep> gScript;     // steps not yet taken
ScriptStep gCurrent;                // the step taken last (mouse outside at first)
std::deque<std::string> gTyped;     // typed keys not yet read, one key each
double gClock = 0.0;                // seconds
double gClockTick = 0.0;            // seconds added by each clock read
long gMouseQueries = 0;
long gPresents = 0;
bool gCloseRequested = false;
std::string gClipboard;
std::string gTitle;

// Splits a step's typed text into keys: "\xFF" + scan code is one key.
void queueTyped(const std::string& typed) {
  for (size_t i = 0; i < typed.size(); ++i) {
    if (static_cast<unsigned char>(typed[i]) == 0xFF && i + 1 < typed.size()) {
      gTyped.push_back(typed.substr(i, 2));
      ++i;
    } else {
      gTyped.push_back(typed.substr(i, 1));
    }
  }
}

// Writes a little-endian value of some bytes into a buffer.
void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

}  // namespace

// Empties the script, the typed keys, the counters and the close request;
// the mouse rests outside the window. The clock and its tick stay.
void headlessReset() {
  gScript.clear();
  gCurrent = ScriptStep{};
  gTyped.clear();
  gMouseQueries = 0;
  gPresents = 0;
  gCloseRequested = false;
}

// Appends steps to the script.
void headlessScript(const std::vector<ScriptStep>& steps) {
  gScript.insert(gScript.end(), steps.begin(), steps.end());
}

// Appends one step to the script.
void headlessPush(const ScriptStep& step) { gScript.push_back(step); }

// Returns the number of scripted steps not yet taken.
int headlessStepsLeft() { return int(gScript.size()); }

// Sets the fixed clock.
void headlessSetClock(double seconds) { gClock = seconds; }

// Advances the fixed clock.
void headlessAdvanceClock(double seconds) { gClock += seconds; }

// Sets how much each clock read advances the clock.
void headlessSetClockTick(double seconds) { gClockTick = seconds; }

// Returns the mouse queries since the last reset.
long headlessMouseQueries() { return gMouseQueries; }

// Returns the presents since the last reset.
long headlessPresents() { return gPresents; }

// Returns the window title last set.
std::string headlessWindowTitle() { return gTitle; }

// Writes the visible page as a 24-bit bottom-up BMP.
bool headlessWriteVisibleBmp(const std::string& path) {
  const uint32_t* pixels = pagePixelsOf(visiblePage());
  const uint32_t stride = kScreenWidth * 3;  // 3840, a multiple of 4
  const uint32_t dataSize = stride * kScreenHeight;
  std::vector<uint8_t> out;
  out.reserve(54 + dataSize);
  out.push_back('B');
  out.push_back('M');
  putLe(out, 54 + dataSize, 4);
  putLe(out, 0, 4);
  putLe(out, 54, 4);
  putLe(out, 40, 4);
  putLe(out, kScreenWidth, 4);
  putLe(out, kScreenHeight, 4);
  putLe(out, 1, 2);
  putLe(out, 24, 2);
  putLe(out, 0, 4);
  putLe(out, dataSize, 4);
  putLe(out, 2835, 4);
  putLe(out, 2835, 4);
  putLe(out, 0, 4);
  putLe(out, 0, 4);
  for (int y = kScreenHeight - 1; y >= 0; --y)
    for (int x = 0; x < kScreenWidth; ++x) putLe(out, pixels[y * kScreenWidth + x], 3);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
  file.close();
  return bool(file);
}

// Marks the window as closed by the user.
void headlessRequestClose() { gCloseRequested = true; }

// Opens the headless screen: only the title is kept.
void backendOpen(int, int, const std::string& title) { gTitle = title; }

// Keeps the window title.
void backendSetTitle(const std::string& title) { gTitle = title; }

// Counts a present; the pages stay where they are.
void backendPresent(const uint32_t*, int, int) { ++gPresents; }

// Reports whether the window was closed.
bool backendPump() { return gCloseRequested; }

// Tells whether a key is held in the current step.
bool backendKeyHeld(int scanCode) {
  for (int code : gCurrent.keysHeld)
    if (code == scanCode) return true;
  return false;
}

// Returns the next typed key of the queue, or "".
std::string backendTypedKey() {
  if (gTyped.empty()) return "";
  std::string key = gTyped.front();
  gTyped.pop_front();
  return key;
}

// Takes the next scripted step (the last one repeats) and reports its mouse.
MouseState backendMouse() {
  ++gMouseQueries;
  if (!gScript.empty()) {
    gCurrent = gScript.front();
    gScript.pop_front();
    gClock += gCurrent.advanceClock;
    queueTyped(gCurrent.typed);
  }
  return gCurrent.mouse;
}

// Reads the clock, which then moves on by the tick.
double backendClock() {
  const double now = gClock;
  gClock += gClockTick;
  return now;
}

// Reads the clock without moving it.
double backendPaceClock() { return gClock; }

// Waits by moving the clock on.
void backendWait(int ms) { gClock += ms / 1000.0; }

// Returns the clipboard's text.
std::string backendClipboard() { return gClipboard; }

// Sets the clipboard's text.
void backendSetClipboard(const std::string& text) { gClipboard = text; }

// Ends the "process" by throwing HeadlessExit with the code.
void backendExit(int code) { throw HeadlessExit{code}; }

}  // namespace kelp
