// The property panel. Each type's layout is a row of the label table: the
// label of each parameter from 2 on and whether it is a number or a choice.
// A panel is the dark red strip, " X " and " Y " with the centred position,
// then every label followed by its value and three blanks.
#include "scene/panel.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "scene/objects.h"

namespace kelp {

int panelObject = -1;  // slot, -1 = none yet

enum FieldKind { kNumber = 0, kVariation, kPriority, kHalfCircle };

// One parameter field: its label and how its value is written.
struct PanelField {
  const char* label;  // 12 characters
  FieldKind kind = kNumber;
};

// The fields of one type, parameters 2 on; a null label ends the list.
struct PanelLayout {
  const char* typeName;
  PanelField fields[12] = {};
};

static const PanelLayout kLayouts[] = {
    {"source ponctuelle", {{" Wavelength "}, {"  Amplitude "}, {"      Phase "}, {"     Offset "},
                           {" 0 +- 1+ 2- "}, {" Trig level "}, {"   Duration "}}},
    {"sources alignees", {{"      Width "}, {"     Inclin "}, {" Wavelength "}, {"  Amplitude "},
                          {"     Offset "}, {" 0 +- 1+ 2- "}, {" Apod 0=Off "}}},
    {"source en rotation", {{"   X radius "}, {"   Y radius "}, {" WavL.rotat "}, {" WaveLength "},
                            {"  Amplitude "}, {"      Phase "}, {"     Offset "}, {" 0 +- 1+ 2- "},
                            {" Trig level "}, {"   Duration "}}},
    {"source en translation", {{"    X speed "}, {"    Y speed "}, {" WaveLength "}, {"  Amplitude "},
                               {"      Phase "}, {"     Offset "}, {" 0 +- 1+ 2- "}, {" Trig level "},
                               {"   Duration "}}},
    {"source circulaire", {{"   X radius "}, {"   Y radius "}, {" Sources Nb "}, {" WaveLength "},
                           {"  Rot.phase "}, {" Ang.sector "}, {"     Inclin "}, {"  Amplitude "},
                           {"     Offset "}, {" 0 +- 1+ 2- "}, {" Trig level "}, {"   Duration "}}},
    {"source AM", {{" WaveLength "}, {" Min Amplit "}, {" Max Amplit "}, {" Modul WavL "},
                   {"     Offset "}, {" 0 +- 1+ 2- "}, {" Trig level "}, {"   Duration "}}},
    {"source FM", {{"  Min WaveL "}, {"  Max WaveL "}, {" Modul WavL "}, {"  Amplitude "},
                   {"     Offset "}, {" 0 +- 1+ 2- "}, {" Trig level "}, {"   Duration "}}},
    {"source offset", {{"     Offset "}, {" Trig level "}}},
    {"surface parabolique", {{"   X radius "}, {"   Y radius "}, {"     Inclin "}}},
    {"surface circulaire", {{"   X radius "}, {"   Y radius "}, {"     Inclin "}, {"  Int index "},
                            {"  Ext index "}, {"  Variation ", kVariation}, {"   Priority ", kPriority},
                            {"Half circle ", kHalfCircle}}},
    {"surface plane", {{"      Width "}, {"     Lenght "}, {"     Inclin "}, {"  Int index "},
                       {"  Ext index "}, {"  Variation ", kVariation}, {"   Priority ", kPriority}}},
    {"surface triangulaire", {{"      Width "}, {"     Lenght "}, {"     Inclin "}, {" Reac index "},
                              {"   Priority ", kPriority}}},
    {"attenuateur", {{"      Width "}, {"     Inclin "}}},
    {"observateur", {{"    X speed "}, {"    Y speed "}}},
};

static const PanelLayout kBitmapLayout = {
    "", {{"      Width "}, {"     Height "}, {"     Inclin "}, {" prio 1< 2> "}}};

// The choice texts by kind, index = the stored value; null past the last.
static const char* const kChoiceTexts[4][5] = {
    {nullptr},
    {"Sinus", "Linear", "Square", "Exp", nullptr},
    {"Off", "If <", "If >", nullptr},
    {"Off", "On", nullptr},
};

// Returns the text-grid row of parameter k.
int panelRowOf(int k) { return k % 2 == 0 ? 99 : 101; }

// Returns the text-grid column of parameter k.
int panelColumnOf(int k) { return 18 + 24 * ((k - 2) / 2); }

// Text of a choice whose number equals the value exactly; "" when none does.
static std::string choiceText(FieldKind kind, float value) {
  for (int i = 0; kChoiceTexts[kind][i] != nullptr; ++i)
    if (value == static_cast<float>(i)) return std::string(kChoiceTexts[kind][i]) + "   ";
  return "";
}

// Fills the panel strip with its dark red.
static void clearPanel() { fillRect(0, kPanelTop, kScreenWidth - 1, kScreenHeight, kPanelColour); }

// Draws one type's panel for a slot.
static void drawLayout(const PanelLayout& layout, int slot) {
  clearPanel();
  setTextColours(0xFFFFFF, kPanelColour);
  printAt(99, 3, " X " + textOfDouble(static_cast<double>(objectParam(0, slot)) - 5119.5) + "   ");
  printAt(101, 3, " Y " + textOfDouble(static_cast<double>(objectParam(1, slot)) - 3583.5) + "   ");
  for (int f = 0; f < 12 && layout.fields[f].label != nullptr; ++f) {
    const int k = f + 2;
    const PanelField& field = layout.fields[f];
    const float value = objectParam(k, slot);
    const std::string text = field.kind == kNumber ? textOfSingle(value) + "   " : choiceText(field.kind, value);
    printAt(panelRowOf(k), panelColumnOf(k), field.label + text);
  }
}

// Draws the panel of the current object unless it is already shown.
void showProperties() {
  if (scene.currentObject == panelObject) return;
  const int slot = scene.currentObject;
  panelObject = scene.currentObject;
  if (slot < 0 || slot >= kSlotCount) return;
  if (scene.objectTypeName[slot][0] == '\0') clearPanel();
  for (const PanelLayout& layout : kLayouts)
    if (std::strcmp(scene.objectTypeName[slot], layout.typeName) == 0) drawLayout(layout, slot);
  if (kindIs(slot, "objetbmp")) drawLayout(kBitmapLayout, slot);
  if (drawPage() == visiblePage()) markScreenDirty();
}

// Makes the object an add command just placed current and draws its panel,
// also over a panel drawn before for an object that held the same slot.
void showNewObject(int slot) {
  scene.currentObject = slot;
  panelObject = -1;
  showProperties();
}

// Text of a label without the blanks around it.
static std::string trimmedLabel(const char* label) {
  std::string text = label;
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Returns the labels of a slot's panel without their blanks, k = 0 on: "X", "Y", then its parameters.
std::vector<std::string> panelLabelsOf(int slot) {
  std::vector<std::string> labels{"X", "Y"};
  if (slot < 0 || slot >= kSlotCount) return labels;
  const PanelLayout* layout = kindIs(slot, "objetbmp") ? &kBitmapLayout : nullptr;
  for (const PanelLayout& l : kLayouts)
    if (layout == nullptr && std::strcmp(scene.objectTypeName[slot], l.typeName) == 0) layout = &l;
  for (int f = 0; layout != nullptr && f < 12 && layout->fields[f].label != nullptr; ++f)
    labels.push_back(trimmedLabel(layout->fields[f].label));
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
