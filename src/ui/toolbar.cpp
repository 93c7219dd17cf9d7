// The toolbar. Button i sits at text column 3i + 3 of row 4, that is at
// x = 24i + 16, y = 24, and spans 24 x 24 pixels; the buttons touch. The
// table below gives every button its bitmap, its tooltip (fixed, or built
// from a setting) and its command; separator slots have neither. The two
// brightness buttons react through a round hot spot instead of the frame.
#include "ui/toolbar.h"

#include <cstring>

#include "core/loop.h"
#include "core/pointer.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "render/palette.h"
#include "render/status.h"
#include "scene/attenuation.h"
#include "scene/bitmap.h"
#include "scene/editing.h"
#include "scene/sources.h"
#include "scene/surfaces.h"
#include "ui/coefficients.h"
#include "ui/commands.h"
#include "ui/history.h"
#include "ui/poll.h"

namespace kelp {

ToolbarButton toolbarButtons[kToolbarButtons];

namespace {

enum class Hover { Rect, Spot, None };  // frame and click, round hot spot, separator

struct ButtonEntry {
  const char* file;            // name under the executable's folder
  Hover hover;                 // how the button reacts
  const char* tooltip;         // fixed tooltip, or nullptr
  std::string (*tooltipOf)();  // tooltip built from a setting, or nullptr
  void (*command)();           // what a click runs, or nullptr
  bool runningOnly;            // tooltip only while not paused
};

constexpr const char* kEmpty = "/datas/boutons/boutonvide.bmp";

const ButtonEntry kButtons[kToolbarButtons] = {
    {"/datas/boutons/boutonnew.bmp", Hover::Rect, "New project", nullptr, newProject, false},
    {"/datas/boutons/boutonopen.bmp", Hover::Rect, "Download a project", nullptr, requestLoad, false},
    {"/datas/boutons/boutonsave.bmp", Hover::Rect, "Save the project", nullptr, requestSave, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutontegalzero.bmp", Hover::Rect, "Reset", nullptr, resetToTimeZero, false},
    {"/datas/boutons/boutonpause.bmp", Hover::Rect, nullptr, pauseTooltip, togglePause, false},
    {"/datas/boutons/boutonspeed.bmp", Hover::Rect, "Scanning rate", nullptr, toggleScanningRate, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutongrille.BMP", Hover::Rect, "Grid On/Off", nullptr, toggleGrid, false},
    {"/datas/boutons/boutontraceindice.BMP", Hover::Rect, nullptr, drawObjectsTooltip, toggleDrawObjects, false},
    {"/datas/boutons/boutonnoiretblanc.bmp", Hover::Rect, "Draw the amplitude in black & white color", nullptr,
     drawBlackAndWhite, true},
    {"/datas/boutons/boutonrougeetbleu.bmp", Hover::Rect, "Draw the amplitude in red and blue color", nullptr,
     drawRedAndBlue, true},
    {"/datas/boutons/boutonrougeetvert.bmp", Hover::Rect, "Draw the amplitude in red and green color", nullptr,
     drawRedAndGreen, true},
    {"/datas/boutons/boutonrouge.bmp", Hover::Rect, "Draw the power in red color", nullptr, drawPowerRed, false},
    {"/datas/boutons/boutonmulticolor.bmp", Hover::Rect, "Draw the power in multicolor", nullptr,
     drawPowerMulticolour, false},
    {"/datas/boutons/boutoncol.bmp", Hover::Rect, "change the color palette of the multicolor mode", nullptr,
     nextMulticolourPalette, false},
    {"/datas/boutons/boutonlumnoir.bmp", Hover::Spot, nullptr, nullptr, reduceBrightness, false},
    {"/datas/boutons/boutonlumblanc.bmp", Hover::Spot, nullptr, nullptr, increaseBrightness, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutonduplic.bmp", Hover::Rect, "Copy the selection", nullptr, copySelection, false},
    {"/datas/boutons/boutoncut.bmp", Hover::Rect, "Delete the selection", nullptr, deleteSelection, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutonflechedroite.bmp", Hover::Rect, "Select the next element", nullptr, selectNext,
     false},
    {"/datas/boutons/boutonsourceponctuelle.bmp", Hover::Rect, "Add a point source", nullptr, addPointSource, false},
    {"/datas/boutons/boutonsourcealignee.bmp", Hover::Rect, "Add a straight line source", nullptr, addLineSource,
     false},
    {"/datas/boutons/boutonsourcecirculaire.bmp", Hover::Rect, "Add a cicular source", nullptr, addCircularSource,
     false},
    {"/datas/boutons/boutonsourceentranslation.bmp", Hover::Rect, "Add a lateral motion source", nullptr,
     addTranslatingSource, false},
    {"/datas/boutons/boutonsourceenrotation.bmp", Hover::Rect, "Ajoute a rotational motion source", nullptr,
     addRotatingSource, false},
    {"/datas/boutons/boutonsourceoffset.bmp", Hover::Rect, "Add an offset", nullptr, addOffsetSource, false},
    {"/datas/boutons/boutonsourceAM.bmp", Hover::Rect, "Add an amplitude modulated source", nullptr, addAmSource,
     false},
    {"/datas/boutons/boutonsourceFM.bmp", Hover::Rect, "Add a frequency modulated source", nullptr, addFmSource,
     false},
    {"/datas/boutons/boutonsurfaceparabolique.bmp", Hover::Rect, "Add a parabolic surface", nullptr,
     addParabolicMirror, false},
    {"/datas/boutons/boutonsurfacecirculaire.bmp", Hover::Rect, "Add a circular surface", nullptr,
     addCircularSurface, false},
    {"/datas/boutons/boutonsurfaceplane.bmp", Hover::Rect, "Add a plane surface", nullptr, addPlaneSurface,
     false},
    {"/datas/boutons/boutonsurfacetriangulaire.bmp", Hover::Rect, "Add a triangular surface", nullptr,
     addTriangularSurface, false},
    {"/datas/boutons/boutonimportebmp.bmp", Hover::Rect, "Import a BMP mask", nullptr, importBitmapMask,
     false},
    {"/datas/boutons/boutonajoutezoneaten.bmp", Hover::Rect, "Add an attenuation aera", nullptr,
     addAttenuationArea, false},
    {"/datas/boutons/boutonobjetpriorplus.bmp", Hover::Rect, "Order : forward one", nullptr, orderForward,
     false},
    {"/datas/boutons/boutonobjetpriormoins.bmp", Hover::Rect, "Order : back one", nullptr, orderBack, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutonoeuil.bmp", Hover::Rect, nullptr, observerTooltip, toggleObserver, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutonmodifiecoefreac.bmp", Hover::Rect, nullptr, reactionTooltip, setReactionCoefficient,
     false},
    {"/datas/boutons/boutonmodifiecoefaten.bmp", Hover::Rect, nullptr, attenuationTooltip,
     setAttenuationCoefficient, false},
    {"/datas/boutons/boutonmodifiedoppler.bmp", Hover::Rect, nullptr, dopplerTooltip, setDopplerCoefficient, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutoncapture.bmp", Hover::Rect, "Full aera capture", nullptr, requestCapture, false},
    {"/datas/boutons/boutoncaptureauto.bmp", Hover::Rect, "Auto-Captures", nullptr, askAutoCaptureInterval, false},
    {"/datas/boutons/boutonavidebut.bmp", Hover::Rect, "Begin a movie (hold Shift for MP4)", nullptr, beginMovie, false},
    {"/datas/boutons/boutonavifin.bmp", Hover::Rect, "Stop the movie", nullptr, stopMovie, false},
    {kEmpty, Hover::None, nullptr, nullptr, nullptr, false},
    {"/datas/boutons/boutonabout.bmp", Hover::Rect, "About this programme", nullptr, toggleAbout, false},
};

constexpr int kSpotCentreY = 36;  // centre row of the round brightness buttons

}  // namespace

// The file name of button i.
const char* toolbarBitmapName(int i) { return kButtons[i].file; }

// Whether button i is a separator.
bool isToolbarSeparator(int i) { return kButtons[i].hover == Hover::None; }

// Fills toolbarButtons and draws every button.
void loadToolbar() {
  lockScreen();
  for (int i = 0; i <= kLastToolbarButton; ++i) {
    ToolbarButton& b = toolbarButtons[i];
    b.bitmapPath = dataPath(kButtons[i].file);
    b.textColumn = 3 * i + 3;
    b.textRow = 4;
    b.highlighted = 0;
    b.clicked = 0;
    drawToolbarButton(b.bitmapPath, b.textColumn, b.textRow);
  }
  unlockScreen();
}

// Draws one button; a missing bitmap leaves a plain grey face.
void drawToolbarButton(const std::string& path, int textColumn, int textRow) {
  const int x = 8 * textColumn - 8, y = 8 * textRow - 8;
  Image image;
  if (loadPictureImage(path, image) && image.width == 24 && image.height == 24) {
    drawImage(image, x, y);
  } else {
    fillRect(x, y, x + 23, y + 23, 0xD4D0C8);
  }
  drawRect(x, y, x + 23, y + 23, 0x000000);
}

// Whether the pointer is on the 24 x 24 rectangle at (x, y).
static bool pointerOn(int x, int y, int px, int py) {
  return x <= px && px <= x + 23 && y <= py && py <= y + 23;
}

// Draws a button's outline and marks the screen changed.
static void outline(int x, int y, uint32_t colour) {
  lockScreen();
  drawRect(x, y, x + 23, y + 23, colour);
  unlockScreen();
}

// Whether the left button is down; the -1 of a pointer outside the window counts as released.
static bool leftHeld(const MouseState& m) { return m.buttons > 0 && (m.buttons & 1) != 0; }

// Holds a pressed button until the left button is released; true when released on it.
// Leaving the window ends the press with no click.
static bool holdPressed(int x, int y) {
  for (;;) {
    Image face;  // the pressed look: the face shifted one pixel right
    lockScreen();
    grabImage(face, x + 1, y + 1, 22, 22);
    drawImage(face, x + 2, y + 1);
    drawRect(x, y, x + 23, y + 23, 0x000000);
    unlockScreen();
    MouseState m;
    do {
      waitMilliseconds(1);
      m = queryMouse();
    } while (pointerOn(x, y, m.x, m.y) && leftHeld(m));
    lockScreen();
    drawImage(face, x + 1, y + 1);
    unlockScreen();
    if (pointerOn(x, y, m.x, m.y)) return true;  // released on the button
    outline(x, y, 0x000000);
    do {  // off the button with the left button down: wait for a return or a release
      waitMilliseconds(1);
      m = queryMouse();
      if (pointerOn(x, y, m.x, m.y)) break;
    } while (leftHeld(m));
    if (!pointerOn(x, y, m.x, m.y)) return false;  // released off the button
  }
}

// Updates a button's hover frame and sets clicked when a left click was completed on it.
void checkToolbarButton(ToolbarButton& button, int px, int py, int buttons) {
  const int x = 8 * button.textColumn - 8, y = 8 * button.textRow - 8;
  button.clicked = 0;
  if (!pointerOn(x, y, px, py)) {
    if (button.highlighted == 1) outline(x, y, 0x000000);
    button.highlighted = 0;
    return;
  }
  if (button.highlighted == 0) outline(x, y, 0xFFFFFF);
  button.highlighted = 1;
  if (buttons != 1) return;
  button.highlighted = 0;
  if (!holdPressed(x, y)) return;
  outline(x, y, 0xFFFFFF);
  button.highlighted = 1;
  button.clicked = 1;
}

// Runs the round hot spot of a brightness button.
static void checkSpot(int i) {
  if (isNearPoint(24 * i + 28, kSpotCentreY)) kButtons[i].command();
}

// Checks one framed button: tooltip while hovered, command when clicked.
static void checkFramed(int i) {
  const ButtonEntry& e = kButtons[i];
  ToolbarButton& b = toolbarButtons[i];
  checkToolbarButton(b, pointer.mouseX, pointer.mouseY, pointer.mouseButtons);
  if (b.highlighted == 1 && !(e.runningOnly && loop.paused == 1)) {
    statusText = e.tooltipOf != nullptr ? e.tooltipOf() : e.tooltip;
    printHoverStatus();
  }
  if (b.clicked == 1) runCommand(e.command);
}

// Checks the active buttons in index order and runs a clicked one.
void dispatchToolbar() {
  for (int i = 0; i <= kLastToolbarButton; ++i) {
    if (kButtons[i].hover == Hover::Rect) checkFramed(i);
    if (kButtons[i].hover == Hover::Spot) checkSpot(i);
  }
}

}  // namespace kelp
