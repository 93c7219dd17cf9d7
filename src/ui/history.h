// The history of the scene's edits. Each edit the user makes (an add, a
// delete, a copy, a whole drag or turn, a property edit, a choice, an order
// change, a mask import, a coefficient, New project, a load) is one step
// that holds the scene as it was before and after it, so Ctrl+Z brings the
// one back and Ctrl+Y (or Ctrl+Shift+Z) the other. A scene is the object
// table with the current object and the selection, and the settings a
// project stores. It is kept in pages of 4 KB; a page equal to the same page
// of the scene stored last is shared, so a step costs about what it changed.
// Owns the steps and the count of steps done.
#pragma once

#include <cstddef>
#include <string>

namespace kelp {

constexpr int kHistorySteps = 256;  // steps kept; the oldest is dropped beyond this

// Forgets every step.
void clearHistory();
// Remembers the scene as it is before an edit (edits may nest; the outermost counts).
void beginEdit();
// Ends the edit begun last: when the scene changed it becomes one step named
// label, and the steps that could be redone are dropped.
void endEdit(const char* label);
// Runs a command; when it is one of the scene's edits it becomes one step.
void runCommand(void (*command)());
// Brings back the scene before the last step done; says what was undone.
void undoEdit();
// Brings back the scene after the next step undone; says what was redone.
void redoEdit();
// Acts on a typed key: Ctrl+Z undoes, Ctrl+Y and Ctrl+Shift+Z redo.
void handleHistoryKey(const std::string& typed);
// Called by the poll once it has followed a change of zoom level: when the
// scene an edit, undo or redo has just left still had that follow to come,
// the view it settled on becomes that scene's view.
void settleView();
// Steps that can be undone, and that can be redone.
int stepsToUndo();
int stepsToRedo();
// Bytes of scene pages the history holds.
size_t historyBytes();

}  // namespace kelp
