// The property panel of the current object at the bottom of the window:
// its position and every parameter of its type, each after a fixed label of
// 12 characters, at places the property editors share.
#pragma once

#include <string>
#include <vector>

namespace kelp {

extern int panelObject;  // slot whose panel is drawn; -1 = none yet

constexpr int kPanelTop = 775;          // first pixel row of the panel
constexpr unsigned kPanelColour = 0x230000;  // panel and text background

// Text-grid row of parameter k (2..13) of the panel.
int panelRowOf(int k);
// Text-grid column of parameter k (2..13) of the panel.
int panelColumnOf(int k);
// Draws the panel of the current object unless it is already shown.
void showProperties();
// Makes a newly added object current and draws its panel afresh.
void showNewObject(int slot);
// Returns the labels of a slot's panel without their blanks, k = 0 on: "X", "Y", then its parameters.
std::vector<std::string> panelLabelsOf(int slot);
// Whether two field names are the same once case and blanks are left aside.
bool sameFieldName(const std::string& a, const std::string& b);
// Returns the parameter shown after a label in a slot's panel, the label's
// case and blanks left aside; -1 when none is.
int panelParamOfLabel(int slot, const std::string& label);

}  // namespace kelp
