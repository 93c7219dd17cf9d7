// The state of the keyboard and the mouse buttons that both backends feed:
// the window from its events, the headless backend from its script. It is
// kept here once so that both latch a short press in the same way: a key or
// button pressed and released between two queries is still seen by the next
// query. No other module needs these procedures.
#pragma once

#include <string>

namespace kelp {

constexpr int kInputKeyCount = 128;  // set-1 scan codes kept

// Records a key going down (not a repeat of a held key).
void inputKeyDown(int scanCode);
// Records a key going up.
void inputKeyUp(int scanCode);
// Appends one typed key: one character, or "\xFF" + scan code.
void inputTyped(const std::string& key);
// Records a mouse button going down (bit 1 left, 2 right).
void inputButtonDown(int bit);
// Records a mouse button going up.
void inputButtonUp(int bit);
// Lets go of every key and button (the window lost the focus).
void inputReleaseAll();
// Forgets every key, button, latch and typed key, and the close handler's run.
void resetInput();

}  // namespace kelp
