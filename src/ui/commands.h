// The commands of the toolbar buttons and the tooltips that depend on the
// settings. Each command calls what its module provides; a command whose
// module has not come yet says so on the status line.
#pragma once

#include <string>

namespace kelp {

constexpr long kMinCaptureInterval = 2;            // steps; the shortest auto-capture interval
constexpr long kMaxCaptureInterval = 1000000000;   // steps; longer answers are cut to this


// The commands, in the order of the buttons.
void newProject();
void requestLoad();
void requestSave();
void resetToTimeZero();
void togglePause();
void toggleScanningRate();
void toggleGrid();
void toggleDrawObjects();
void drawBlackAndWhite();
void drawRedAndBlue();
void drawRedAndGreen();
void drawPowerRed();
void drawPowerMulticolour();
void nextMulticolourPalette();
void toggleObserver();
void requestCapture();
void askAutoCaptureInterval();
void beginMovie();
void stopMovie();
void toggleAbout();
void importBitmapMask();
void loadProject();

// The interval an auto-capture answer gives: its number rounded to the
// nearest step, at least 2; an answer that is no positive number keeps the
// current interval.
long autoCaptureIntervalFor(const std::string& answer, long current);

// The tooltips that show a setting.
std::string pauseTooltip();
std::string drawObjectsTooltip();
std::string observerTooltip();
std::string reactionTooltip();
std::string attenuationTooltip();
std::string dopplerTooltip();

}  // namespace kelp
