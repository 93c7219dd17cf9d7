// The keys, typed keys and mouse buttons as both backends feed them, and the
// queries the program makes of them. A press is latched: a key or button
// pressed and released between two queries is still reported once. A modal
// loop that has used the keys typed while it ran consumes their presses, so
// a key typed into a field or a prompt is never taken for a command as well;
// a consumed key counts as up until it is pressed again. Ctrl, Alt and the
// Shifts are never consumed, as they are held with other keys, but their
// taps last only until a modal loop ends or the poll has read the keys, so
// a Shift used for a capital is not taken for one held with a later
// command. A close of the
// window seen by a query ends the program at once, wherever the query was
// made, through the procedure the program handed over.
#include "platform/input.h"

#include <deque>

#include "platform/pacing.h"
#include "platform/platform.h"

namespace kelp {

namespace {

bool gKeyDown[kInputKeyCount] = {};      // keys held now
bool gKeyTapped[kInputKeyCount] = {};    // pressed since that key's last query
bool gKeyConsumed[kInputKeyCount] = {};  // the press held now was used by a modal loop
int gButtonsDown = 0;                    // bits 1 left, 2 right, held now
int gButtonsTapped = 0;                  // pressed since the last mouse query
std::deque<std::string> gTyped;          // typed keys not yet read
void (*gCloseHandler)() = nullptr;       // ends the program when the window is closed
bool gClosing = false;                   // the close handler is running
MouseState gLastMouse;                   // what the backend reported to the last mouse query

// Whether a scan code is one the latch keeps.
bool keptCode(int scanCode) { return scanCode > 0 && scanCode < kInputKeyCount; }

// Whether a key only changes other keys (Ctrl, the Shifts, Alt); those are never consumed.
bool isModifier(int scanCode) {
  return scanCode == kKeyCtrl || scanCode == kKeyLeftShift || scanCode == kKeyRightShift || scanCode == kKeyAlt;
}

// Ends the program when the window was closed: by the handed-over
// procedure, else plainly. A procedure that returns keeps the program
// going (it could not yet leave) and has forgotten the request.
void endWhenClosed() {
  if (gClosing || !closeRequestSeen()) return;
  gClosing = true;
  if (gCloseHandler == nullptr) exitProcess(0);
  gCloseHandler();
  gClosing = false;
}

}  // namespace

// Records a key going down; a repeat of a held key changes nothing.
void inputKeyDown(int scanCode) {
  if (!keptCode(scanCode) || gKeyDown[scanCode]) return;
  gKeyDown[scanCode] = true;
  gKeyTapped[scanCode] = true;
  gKeyConsumed[scanCode] = false;
}

// Records a key going up; its latch stays until it is queried.
void inputKeyUp(int scanCode) {
  if (keptCode(scanCode)) gKeyDown[scanCode] = false;
}

// Appends one typed key to the queue.
void inputTyped(const std::string& key) {
  if (!key.empty()) gTyped.push_back(key);
}

// Records a mouse button going down.
void inputButtonDown(int bit) {
  gButtonsDown |= bit;
  gButtonsTapped |= bit;
}

// Records a mouse button going up; its latch stays until the next query.
void inputButtonUp(int bit) { gButtonsDown &= ~bit; }

// Lets go of every key and button.
void inputReleaseAll() {
  for (bool& down : gKeyDown) down = false;
  gButtonsDown = 0;
}

// Forgets every key, button, latch and typed key.
void resetInput() {
  for (int i = 0; i < kInputKeyCount; ++i) gKeyDown[i] = gKeyTapped[i] = gKeyConsumed[i] = false;
  gButtonsDown = gButtonsTapped = 0;
  gTyped.clear();
  gClosing = false;
  gLastMouse = MouseState{};
}

// Hands over the procedure that ends the program when the window is closed.
void setCloseHandler(void (*handler)()) { gCloseHandler = handler; }

// Ends the program by the handed-over procedure, else plainly.
void endProgram() {
  if (gCloseHandler == nullptr) exitProcess(0);
  gCloseHandler();
}

// Tells whether a key is held, or was pressed since its last query; a consumed press counts as up.
bool keyHeld(int scanCode) {
  pumpEventsWhenDue();
  if (!keptCode(scanCode)) return false;
  const bool held = gKeyTapped[scanCode] || (gKeyDown[scanCode] && !gKeyConsumed[scanCode]);
  gKeyTapped[scanCode] = false;
  return held;
}

// Consumes the presses of every key: the latches go and held keys but the
// modifiers count as up; a modifier still held stays held.
void consumeKeyPresses() {
  pumpEvents();
  for (int i = 0; i < kInputKeyCount; ++i) {
    gKeyTapped[i] = false;
    if (!isModifier(i)) gKeyConsumed[i] = gKeyDown[i];
  }
}

// Forgets the taps of Ctrl, Alt and the Shifts; held ones stay held.
void forgetModifierTaps() {
  for (int i = 0; i < kInputKeyCount; ++i)
    if (isModifier(i)) gKeyTapped[i] = false;
}

// Forgets the latched key presses and the typed keys not yet read; held keys stay held.
void forgetKeyTaps() {
  for (bool& tapped : gKeyTapped) tapped = false;
  gTyped.clear();
}

// Returns the pending typed key, or "".
std::string typedKey() {
  keepPace();
  pumpEvents();
  endWhenClosed();
  if (gTyped.empty()) return "";
  std::string key = gTyped.front();
  gTyped.pop_front();
  return key;
}

// Queries the mouse: position, wheel count and the buttons held or latched, or all -1 outside.
MouseState queryMouse() {
  keepPace();
  pumpEvents();
  endWhenClosed();
  MouseState m = backendMouse();
  gLastMouse = m;
  if (m.x < 0) {
    gButtonsTapped = 0;  // a click the pointer took out of the window is seen by nothing
    return MouseState{};
  }
  m.buttons = gButtonsDown | gButtonsTapped;
  gButtonsTapped = 0;
  return m;
}

// Tells whether the user asked to close the window.
bool windowCloseRequested() {
  pumpEvents();
  return closeRequestSeen();
}

// Tells whether a poll now would find nothing new since the last mouse query.
bool inputIdle() {
  pumpEvents();
  if (closeRequestSeen() || gButtonsDown != 0 || gButtonsTapped != 0 || !gTyped.empty()) return false;
  for (int i = 0; i < kInputKeyCount; ++i)
    if (gKeyDown[i] || gKeyTapped[i]) return false;
  MouseState now;
  if (!backendMouseNow(now)) return false;
  return now.x == gLastMouse.x && now.y == gLastMouse.y && now.wheel == gLastMouse.wheel;
}

}  // namespace kelp
