// Selection and editing of objects as a whole: copy and delete the
// selection, step the current object through the table, move it in the
// drawing order, move the view to the current object, and the steps of the
// mouse's moves and turns (whose pointer loops are in ui/drags.h). Each
// command leaves the maps consistent with the table.
#pragma once

namespace kelp {

// The kinds of objects a move carries, by the maps they feed.
enum : int { kDragsDamping = 1, kDragsSources = 2, kDragsMedium = 4 };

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
// Refills the visible part of the maps that objects of the given kinds feed.
void refillVisibleMaps(int kinds);
// Rebuilds over the whole grid what moved objects of the given kinds feed.
void rebuildAfterMove(int kinds);
// Turns an object by one step of its kind (a line source, an attenuation
// area, a surface or a bitmap object) and refills what it feeds over the
// view; false when its kind does not turn.
bool turnOneStep(int slot);
// Rebuilds over the whole grid what a turned object feeds.
void rebuildAfterTurn(int slot);

}  // namespace kelp
