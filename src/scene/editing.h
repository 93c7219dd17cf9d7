// Selection and editing of objects as a whole: copy and delete the
// selection, step the current object through the table, move it in the
// drawing order, move the selection and turn the current object with the
// mouse, drag the view, and move the view to the current object. Each
// command leaves the maps consistent with the table. Owns scrollPause.
#pragma once

namespace kelp {

extern int scrollPause;  // 1 after a drag or turn step that scrolled or turned; the loop waits, then clears it

// Whether a slot belongs to the selection: flagged, or the current object.
bool inSelection(int slot);
// Copies the selected objects, observers excepted, 32 cells right and down; restarts the run.
void copySelection();
// Deletes the selected objects and closes the gaps; restarts the run.
void deleteSelection();
// Makes the next object current, wrapping to slot 1, and moves the view to it.
void selectNext();
// Moves the view so that the current object is in its middle.
void viewCurrentObject();
// Exchanges the current object with the next slot, so it is drawn later.
void orderForward();
// Exchanges the current object with the previous slot, so it is drawn earlier.
void orderBack();
// Moves the selection with the pointer while the left button is held.
void moveSelection();
// Turns the current object step by step while the right button is held.
void turnCurrent();
// Moves the view with the pointer while the right button is held.
void dragView();

}  // namespace kelp
