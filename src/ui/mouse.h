// Mouse handling in the view: the grid cell under the pointer and the
// readout of the medium there, the object handles that select by hovering,
// the choice between moving, turning, the selection rectangle and dragging
// the view, and the pointer tracking that the drags loop on. Owns the
// pointer's cell, the drag deltas, the handle flag, the kinds of the
// selection and the selection rectangle.
#pragma once

#include "core/pointer.h"

namespace kelp {

extern int mouseCellX, mouseCellY;              // grid column and row under the pointer
extern float mouseDeltaCellsX, mouseDeltaCellsY;  // pointer movement since the last tracked query, cells
extern int overHandle;                          // 1 when the pointer is on a handle in this poll
extern int dragKindMask;                        // kinds selected: 4 medium object, 2 source, 1 attenuation area

// Sets mouseCellX, mouseCellY from the pointer, the view origin and the zoom level.
void screenToCell();
// Queries the mouse and, with the pointer in the window, finds its cell.
void readMouseCell();
// Queries the mouse, holds the pointer to the view and measures its movement in cells.
// With the pointer outside the window the movement is zero and the result false.
bool trackMouseDelta();
// Whether the pointer cell is within 13 screen pixels of a handle cell.
bool isNearHandle(double handleColumn, double handleRow);
// Handles the pointer over the view: readout, handles, and the press that follows.
void handleViewMouse();
// Draws the selection rectangle while the left button is held and selects what it encloses.
void rubberBandSelect();
// Computes dragKindMask over the selected objects.
void computeDragKindMask();

}  // namespace kelp
