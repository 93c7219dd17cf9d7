// The layers painted over the field at every repaint: the grid dots, the
// object markers with the current line source and the selection band, and
// the recording indicator. Owns the indicator's blink; the band's corners are in
// core/pointer.h.
#pragma once

namespace kelp {

extern int blinkCounter;  // repaints since the recording indicator last changed phase
extern int blinkOn;       // 1 = indicator in its visible phase

// Sets a dot every 16 pixels over the view, in the colour of the mode.
void drawGridDots();
// Puts back what the last row of dots covered on the panel's top row; the
// view's own rows are painted over by every repaint.
void eraseGridDots();
// Draws a cross on every object in the view, the current line source's line and the selection band.
void drawObjectMarkers();
// Blinks the recording disc while a movie is recorded.
void drawRecordingIndicator();

}  // namespace kelp
