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
// One field of a type's panel: its label without the blanks around it and,
// for a choice, its entries (the stored value is the entry's index).
struct PanelFieldInfo {
  std::string label;
  std::vector<std::string> choices;
};

// Returns the fields of a type's panel, k = 0 on: "X", "Y", then its
// parameters (bitmap objects share one panel whatever their type name);
// only X and Y for a type without a panel.
std::vector<PanelFieldInfo> panelFieldsOfType(const std::string& typeName, bool bitmap);
// Returns the type names that have a panel of their own, in the toolbar's order.
std::vector<std::string> panelTypeNames();
// Whether two field names are the same once case and blanks are left aside.
bool sameFieldName(const std::string& a, const std::string& b);
// Returns the labels of a slot's panel without their blanks, k = 0 on: "X", "Y", then its parameters.
std::vector<std::string> panelLabelsOf(int slot);
// Returns the parameter shown after a label in a slot's panel, the label's
// case and blanks left aside; -1 when none is.
int panelParamOfLabel(int slot, const std::string& label);

}  // namespace kelp
