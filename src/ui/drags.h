// The pointer loops of the mouse's edits: moving the selection and turning
// the current object while a button is held, and dragging the view. Each
// pass of a loop follows the pointer and calls the scene's edit for it
// (scene/editing.h). Owns scrollPause.
#pragma once

namespace kelp {

extern int scrollPause;  // 1 after a drag or turn step that scrolled or turned; the loop waits, then clears it

// Moves the selection with the pointer while the left button is held.
void moveSelection();
// Turns the current object step by step while the right button is held.
void turnCurrent();
// Moves the view with the pointer while the right button is held.
void dragView();

}  // namespace kelp
