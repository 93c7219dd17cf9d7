// The toolbar: 52 bitmap buttons in the band y 20..52, their hover frame,
// pressed look and click, the tooltip each shows on the status line, and
// the command each runs. Owns toolbarButtons; the commands themselves are
// in ui/commands.
#pragma once

#include <string>

namespace kelp {

struct ToolbarButton {
  std::string bitmapPath;  // executable's folder + the button's file name
  int textColumn = 0;      // 3i + 3 for button i
  int textRow = 0;         // 4 for every button
  int highlighted = 0;     // 1 while the white hover frame is drawn
  int clicked = 0;         // 1 when the last check completed a click
};

constexpr int kToolbarButtons = 52;
constexpr int kLastToolbarButton = 51;        // index of the last button
extern ToolbarButton toolbarButtons[kToolbarButtons];

// The file name of button i under the executable's folder ("/datas/boutons/...").
const char* toolbarBitmapName(int i);
// Whether button i is a separator slot that never reacts.
bool isToolbarSeparator(int i);
// Fills toolbarButtons and draws every button.
void loadToolbar();
// Draws one button bitmap at its text cell with a black outline.
void drawToolbarButton(const std::string& path, int textColumn, int textRow);
// Updates a button's hover frame and sets clicked when a left click was completed on it.
void checkToolbarButton(ToolbarButton& button, int x, int y, int buttons);
// Checks every active button, shows the hovered button's tooltip and runs a clicked button's command.
void dispatchToolbar();

}  // namespace kelp
