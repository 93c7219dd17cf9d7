// The headless backend, for the tests and the data tools: no window, a
// clock the caller drives, a scripted mouse and keyboard, an in-memory
// clipboard, counters of mouse queries and presents, and a BMP look at the
// visible page. Each step taken feeds the shared input state with the key
// and button changes it brings, as the window's events would. exitProcess
// throws HeadlessExit instead of ending.
#include "platform/headless.h"

#include <algorithm>
#include <deque>
#include <fstream>

#include "platform/input.h"

namespace kelp {

namespace {

std::deque<ScriptStep> gScript;     // steps not yet taken
ScriptStep gCurrent;                // the step taken last (mouse outside at first)
int gButtonsHeld = 0;               // buttons held since the last step inside the window
double gClock = 0.0;                // seconds
double gClockTick = 0.0;            // seconds added by each clock read
long gMouseQueries = 0;
long gPresents = 0;
bool gCloseRequested = false;
std::string gClipboard;
std::string gTitle;

// Whether a list of scan codes holds one.
bool holds(const std::vector<int>& codes, int code) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// Returns the scan code whose press types a key, or 0 when it is no key the window would latch here.
int scanCodeOfTyped(const std::string& key) {
  if (key.size() == 2) return static_cast<unsigned char>(key[1]);
  switch (key[0]) {
    case '\x1B': return 1;
    case '\b': return 14;
    case '\t': return 15;
    case '\r': return 28;
    case ' ': return 57;
    default: return 0;
  }
}

// Presses and releases a key between two queries, unless the step holds it.
void tapKey(const ScriptStep& step, int code) {
  if (code <= 0 || holds(step.keysHeld, code)) return;
  inputKeyDown(code);
  inputKeyUp(code);
}

// Splits a step's typed text into keys ("\xFF" + scan code is one key) and
// queues them; the keys with a scan code of their own are tapped as they type.
void queueTyped(const ScriptStep& step) {
  const std::string& typed = step.typed;
  for (size_t i = 0; i < typed.size(); ++i) {
    const bool extended = static_cast<unsigned char>(typed[i]) == 0xFF && i + 1 < typed.size();
    const std::string key = typed.substr(i, extended ? 2 : 1);
    if (extended) ++i;
    tapKey(step, scanCodeOfTyped(key));
    inputTyped(key);
  }
}

// Feeds the input state with what changed from the step taken last to the next one.
void feedStep(const ScriptStep& next) {
  for (int code : gCurrent.keysHeld)
    if (!holds(next.keysHeld, code)) inputKeyUp(code);
  for (int code : next.keysHeld)
    if (!holds(gCurrent.keysHeld, code)) inputKeyDown(code);
  for (int code : next.keysTapped) tapKey(next, code);
  if (next.mouse.buttons >= 0) {  // outside the window the buttons stay as they were
    for (int bit : {1, 2}) {
      if ((next.mouse.buttons & bit) && !(gButtonsHeld & bit)) inputButtonDown(bit);
      if (!(next.mouse.buttons & bit) && (gButtonsHeld & bit)) inputButtonUp(bit);
    }
    gButtonsHeld = next.mouse.buttons & 3;
  }
  for (int bit : {1, 2})
    if ((next.buttonsTapped & bit) && !(gButtonsHeld & bit)) inputButtonDown(bit), inputButtonUp(bit);
  queueTyped(next);
  if (next.closeWindow) gCloseRequested = true;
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
  gButtonsHeld = 0;
  resetInput();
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
std::string backendOpen(int, int, const std::string& title) {
  gTitle = title;
  return "";
}

// Keeps the window title.
void backendSetTitle(const std::string& title) { gTitle = title; }

// Counts a present; the pages stay where they are.
void backendPresent(const uint32_t*, int, int) { ++gPresents; }

// Reports whether the window was closed.
bool backendPump() { return gCloseRequested; }
void backendForgetClose() { gCloseRequested = false; }

// Takes the next scripted step (the last one repeats), feeds its changes and reports its mouse.
MouseState backendMouse() {
  ++gMouseQueries;
  if (!gScript.empty()) {
    const ScriptStep next = gScript.front();
    gScript.pop_front();
    feedStep(next);
    gCurrent = next;
    gClock += gCurrent.advanceClock;
  }
  return gCurrent.mouse;
}

// Reports the mouse of the step taken last while no scripted step waits.
bool backendMouseNow(MouseState& mouse) {
  mouse = gCurrent.mouse;
  return gScript.empty();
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
