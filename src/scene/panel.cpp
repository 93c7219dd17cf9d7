// The property panel. Each type's layout comes from its descriptor: the
// label of each parameter from 2 on and whether it is a number or a choice.
// A panel is the dark red strip, " X " and " Y " with the centred position,
// then every label followed by its value and three blanks.
#include "scene/panel.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scene/object_types.h"
#include "scene/objects.h"

namespace kelp {

int panelObject = -1;  // slot, -1 = none yet

// Returns the text-grid row of parameter k.
int panelRowOf(int k) { return k % 2 == 0 ? 99 : 101; }

// Returns the text-grid column of parameter k.
int panelColumnOf(int k) { return 18 + 24 * ((k - kFirstTypeParam) / 2); }

// Text of a choice whose number equals the value exactly; "" when none does.
static std::string choiceText(const ChoiceList& choices, float value) {
  for (int i = 0; i <= choices.last; ++i)
    if (value == static_cast<float>(i)) return std::string(choices.entries[i]) + "   ";
  return "";
}

// Fills the panel strip with its dark red.
static void clearPanel() { fillRect(0, kPanelTop, kScreenWidth - 1, kScreenHeight, kPanelColour); }

// Draws one type's panel for a slot.
static void drawLayout(const ObjectType& type, int slot) {
  clearPanel();
  setTextColours(0xFFFFFF, kPanelColour);
  printAt(99, 3, " X " + textOfDouble(static_cast<double>(objectParam(kParamX, slot)) - kGridCentreX) + "   ");
  printAt(101, 3, " Y " + textOfDouble(static_cast<double>(objectParam(kParamY, slot)) - kGridCentreY) + "   ");
  for (int k = kFirstTypeParam; k <= type.lastParam; ++k) {
    const ParamInfo& param = type.params[k];
    const float value = objectParam(k, slot);
    const std::string text = param.choices == nullptr ? textOfSingle(value) + "   " : choiceText(*param.choices, value);
    printAt(panelRowOf(k), panelColumnOf(k), param.label + text);
  }
}

// Draws the panel of the current object unless it is already shown.
void showProperties() {
  if (scene.currentObject == panelObject) return;
  const int slot = scene.currentObject;
  panelObject = scene.currentObject;
  if (slot < 0 || slot >= kSlotCount) return;
  if (scene.objectTypeName[slot][0] == '\0') clearPanel();
  if (const ObjectType* type = objectTypeOf(slot)) drawLayout(*type, slot);
  if (drawPage() == visiblePage()) markScreenDirty();
}

// Makes the object an add command just placed current and draws its panel,
// also over a panel drawn before for an object that held the same slot.
void showNewObject(int slot) {
  scene.currentObject = slot;
  panelObject = -1;
  showProperties();
}

// Returns the labels of a slot's panel without their blanks, k = 0 on: "X", "Y", then its parameters.
std::vector<std::string> panelLabelsOf(int slot) {
  std::vector<std::string> labels{"X", "Y"};
  const ObjectType* type = objectTypeOf(slot);
  for (int k = kFirstTypeParam; type != nullptr && k <= type->lastParam; ++k) labels.push_back(paramLabel(*type, k));
  return labels;
}

// Returns the parameter shown after a label (without its blanks) in a slot's panel; -1 when none is.
int panelParamOfLabel(int slot, const std::string& label) {
  const std::vector<std::string> labels = panelLabelsOf(slot);
  for (size_t k = 0; k < labels.size(); ++k)
    if (labels[k] == label) return int(k);
  return -1;
}

}  // namespace kelp
