// The layers painted over the field at every repaint: the grid dots, the
// object markers with the current line source and the selection band, and
// the recording indicator. Owns the band's state and the indicator's blink.
#pragma once

namespace kelp {

extern int bandActive;    // 1 while the selection rectangle is shown
extern int bandAnchorX;   // screen x where the selection rectangle started
extern int bandAnchorY;   // screen y where the selection rectangle started
extern int blinkCounter;  // repaints since the recording indicator last changed phase
extern int blinkOn;       // 1 = indicator in its visible phase

// Sets a dot every 16 pixels over the view, in the colour of the mode.
void drawGridDots();
// Draws a cross on every object in the view, the current line source's line and the selection band.
void drawObjectMarkers();
// Blinks the recording disc while a movie is recorded.
void drawRecordingIndicator();

}  // namespace kelp
