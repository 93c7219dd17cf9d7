// The property editors. Field k shows and edits parameter k of the current
// object: X and Y as positions from the grid centre, the others as stored.
// Text that starts with no number, or gives a value that is not finite when
// stored, is refused and the old value stays.
#include "ui/editors.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/pointer.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "scene/medium.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/panel.h"
#include "render/status.h"
#include "scene/resets.h"
#include "ui/history.h"
#include "ui/poll.h"
#include "ui/textfield.h"
#include "ui/widgets.h"

namespace kelp {

PanelField panelFields[kPanelFieldCount];
int caretColumn = 0;  // text column 0..160

namespace {

constexpr uint32_t kPanelBackground = 0x230000;
constexpr TextFieldStyle kPanelStyle{0xFFFFFF, 0x230000, 0x800000};

// Whether a slot holds a surface, whose panel edits its numbers one by one and then its choices.
bool isSurface(int slot) {
  const ObjectType* type = objectTypeOf(slot);
  return type != nullptr && std::strcmp(type->kind, "objet") == 0;
}


// Redraws the panel of the current object.
void redrawPanel() {
  panelObject = -1;
  showProperties();
}

// Runs the hover check of field k and, when clicked, the text editor on it.
// Returns 0 when not clicked, 1 when edited with no change, 2 when the text changed.
int editField(int k, int slot) {
  PanelField& f = panelFields[k];
  checkFieldHover(f.textColumn, f.textRow, f.width, kPanelBackground, pointer.mouseX, pointer.mouseY,
                  pointer.mouseButtons, f.clicked, f.hover);
  if (f.clicked == 0) return 0;
  f.text = fieldValueText(k, slot);
  const std::string old = f.text;
  int endCode = kEditNone;
  editTextField(f.text, f.textColumn, f.textRow, f.width, kPanelStyle, endCode, caretColumn);
  f.hover = 0;
  return f.text != old ? 2 : 1;
}

// Opens the choice list of a surface's choice field k, below its label, and writes a picked value.
void editChoiceField(int k, const ChoiceList& list, int slot) {
  PanelField& f = panelFields[k];
  checkFieldHover(f.textColumn, f.textRow, f.width, kPanelBackground, pointer.mouseX, pointer.mouseY,
                  pointer.mouseButtons, f.clicked, f.hover);
  if (f.clicked == 0) return;
  const int column = panelColumnOf(k) + 12, row = panelRowOf(k);
  const float value = objectParam(k, slot);
  int selected = list.opening;
  for (int i = 0; i <= list.last; ++i) {
    choiceItems[i] = list.entries[i];
    if (value == static_cast<float>(i)) selected = i;
  }
  drawChoiceBox(choiceItems, selected, list.last, column, row, 9, 0xD4D0C8, kPanelBackground);
  const bool picked = openChoiceList(choiceItems, selected, list.last, column, row, 9, 0xD4D0C8, kPanelBackground, 0x800000);
  f.hover = 0;
  if (picked && static_cast<float>(selected) != value) {
    beginEdit();
    objectParam(k, slot) = static_cast<float>(selected);
    resetIndexMap();
    rebuildMedium();
    endEdit("choice");
  }
  redrawPanel();
}

// The choices of parameter k of a surface, or null when k is a number or no field.
const ChoiceList* choicesOf(int k, int slot) {
  const ObjectType* type = objectTypeOf(slot);
  if (!isSurface(slot) || k < kFirstTypeParam || k > type->lastParam) return nullptr;
  return type->params[k].choices;
}

// Last numeric field the panel edits for a slot: a surface's numbers come before its choices.
int lastNumericField(int slot) {
  if (isSurface(slot)) {
    int k = kFirstTypeParam;
    while (k < objectTypeOf(slot)->lastParam && choicesOf(k + 1, slot) == nullptr) ++k;
    return k;
  }
  return std::min<int>(scene.objectLastParam[slot], kPanelFieldCount - 1);
}

// Entry of a choice list named by its text or its number; -1 when none is.
int choiceEntryOf(const ChoiceList& list, const std::string& text) {
  for (int i = 0; i <= list.last; ++i)
    if (text == list.entries[i]) return i;
  if (!startsWithNumber(text)) return -1;
  const double value = numberOfText(text);
  for (int i = 0; i <= list.last; ++i)
    if (value == double(i)) return i;
  return -1;
}

// The entries of a choice list as "0 Sinus, 1 Linear, ...".
std::string choiceEntriesText(const ChoiceList& list) {
  std::string text;
  for (int i = 0; i <= list.last; ++i) text += (i > 0 ? ", " : "") + std::to_string(i) + " " + list.entries[i];
  return text;
}

// Prints a number as the panel's live values do: a blank before a non-negative one.
std::string liveNumber(float value) {
  std::string text = textOfSingle(value);
  if (value >= 0) text.insert(text.begin(), ' ');
  return text;
}

}  // namespace

// Whether a text starts (after blanks and a sign) with a number.
bool startsWithNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i < text.size() && text[i] == '.') ++i;
  return i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]));
}

// Whether parameter k of a slot is one of its choice fields.
bool isChoiceField(int k, int slot) { return choicesOf(k, slot) != nullptr; }

// Rebuilds what depends on an object of a kind after one of its values changed.
void rebuildForKind(int slot) {
  if (kindIs(slot, "source")) {
    clearActiveField();
    resetRegion();
  } else if (kindIs(slot, "objet") || kindIs(slot, "objetbmp")) {
    resetIndexMap();
    rebuildMedium();
  } else if (kindIs(slot, "attenuateur")) {
    resetDampingMap();
    rebuildDamping();
  }
}

// Sets up the sixteen fields; the clipboard starts as "Clipboard" unless it already holds text.
void initPanelFields() {
  for (int k = 0; k < kPanelFieldCount; ++k) {
    PanelField& f = panelFields[k];
    f.textColumn = 12 * (k - k % 2) + 6;
    f.textRow = k % 2 == 0 ? 99 : 101;
    f.width = 10;
    f.text = "";
    f.hover = 0;
    f.clicked = 0;
  }
  if (clipboardText().empty()) setClipboardText("Clipboard");
}

// Returns the value text of parameter k: X and Y from the grid centre with 15 digits, others with 7.
std::string fieldValueText(int k, int slot) {
  if (k == 0) return textOfDouble(static_cast<double>(objectParam(kParamX, slot)) - kGridCentreX);
  if (k == 1) return textOfDouble(static_cast<double>(objectParam(kParamY, slot)) - kGridCentreY);
  return textOfSingle(objectParam(k, slot));
}

// Writes parameter k from a text, refusing text that is no finite number.
bool writeFieldValue(int k, int slot, const std::string& text) {
  if (!startsWithNumber(text)) return false;
  double value = numberOfText(text);
  if (k == 0) value += kGridCentreX;
  if (k == 1) value += kGridCentreY;
  const float stored = static_cast<float>(value);
  if (!std::isfinite(value) || !std::isfinite(stored)) return false;
  objectParam(k, slot) = stored;
  return true;
}

// Writes parameter k of an object from a text as its panel field takes it
// and rebuilds what depends on the object; "" when written, else why not.
std::string applyFieldText(int k, int slot, const std::string& text) {
  if (slot < 1 || slot > scene.objectCount || scene.objectTypeName[slot][0] == '\0')
    return "there is no object in slot " + std::to_string(slot);
  if (const ChoiceList* choices = choicesOf(k, slot)) {
    const int entry = choiceEntryOf(*choices, text);
    if (entry < 0) return "\"" + text + "\" is none of " + choiceEntriesText(*choices);
    objectParam(k, slot) = static_cast<float>(entry);
  } else if (k < 0 || k > lastNumericField(slot)) {
    return "the panel of slot " + std::to_string(slot) + " has no field " + std::to_string(k);
  } else if (!writeFieldValue(k, slot, text)) {
    return "\"" + text + "\" is not a finite number";
  }
  rebuildForKind(slot);
  return "";
}

// Says on the status line what became of a value typed into field k: why
// it was refused and what stays, or what was taken from a text that holds
// more than a number. A text taken as typed says nothing.
static void tellFieldOutcome(int k, int slot, const std::string& text, const std::string& problem) {
  const std::vector<std::string> labels = panelLabelsOf(slot);
  const std::string label = k >= 0 && k < static_cast<int>(labels.size()) ? labels[k] : "the value";
  const std::string now = fieldValueText(k, slot);
  if (!problem.empty()) showMessage(problem + ": " + label + " stays " + now);
  else if (!isChoiceField(k, slot) && !isWholeNumberText(text))
    showMessage(label + " took " + now + ": only the number at the start of \"" + text + "\" counts");
}

// Writes field k from its typed text, says what became of it, and tells whether it was written.
static bool takeTypedField(int k, int slot) {
  const std::string& text = panelFields[k].text;
  const std::string problem = applyFieldText(k, slot, text);
  tellFieldOutcome(k, slot, text, problem);
  return problem.empty();
}

// Runs the editor of the current object's panel.
void editProperties() {
  const int slot = scene.currentObject;
  if (slot < 1 || slot > scene.objectCount) return;
  if (isSurface(slot)) {
    editSurfaceProperties(scene.objectTypeName[slot]);
    return;
  }
  int editedField = -1, anyClicked = 0;
  const int last = std::min<int>(scene.objectLastParam[slot], kPanelFieldCount - 1);
  for (int k = 0; k <= last; ++k) {
    const int result = editField(k, slot);
    if (result > 0) anyClicked = 1;
    if (result == 2) editedField = k;
  }
  if (editedField == -1) {
    if (anyClicked == 1) redrawPanel();
    return;
  }
  beginEdit();
  takeTypedField(editedField, slot);
  endEdit("edit");
  redrawPanel();
}

// Runs a surface's fields in order: numeric fields first, then its choices.
void editSurfaceProperties(const std::string& surfaceType) {
  const int slot = scene.currentObject;
  const ObjectType* type = objectTypeNamed(surfaceType.c_str());
  if (type != nullptr && std::strcmp(type->kind, "objet") == 0) {
    for (int k = 0; k <= lastNumericField(slot); ++k) {
      const int result = editField(k, slot);
      if (result == 0) continue;
      beginEdit();
      const bool written = result == 2 && takeTypedField(k, slot);
      endEdit("edit");
      redrawPanel();
      if (!written) return;
    }
    for (int k = kFirstTypeParam; k <= type->lastParam; ++k)
      if (const ChoiceList* choices = type->params[k].choices) editChoiceField(k, *choices, slot);
  }
}

// Prints X, Y and the angle or width of the current object while it is dragged.
void showLiveValues() {
  const int slot = scene.currentObject;
  if (slot < 0 || slot >= kSlotCount) return;
  setTextColours(0xFFFFFF, kPanelBackground);
  printAt(99, 3, " X " + fieldValueText(0, slot) + "   ");
  printAt(101, 3, " Y " + fieldValueText(1, slot) + "   ");
  // The panel's second and third type fields: an area's angle, a surface's or bitmap's angle.
  constexpr int kOddField = kFirstTypeParam + 1, kEvenField = kFirstTypeParam + 2;
  static_assert(AttenuationArea::kInclin == kOddField && ParabolicMirror::kInclin == kEvenField);
  if ((kindIs(slot, "source") && !typeIs(slot, kObjectTypes[kLineSourceType].typeName)) || kindIs(slot, "attenuateur"))
    printAt(101, 29, liveNumber(objectParam(kOddField, slot)) + "      ");
  if (kindIs(slot, "objet") || kindIs(slot, "objetbmp"))
    printAt(99, 53, liveNumber(objectParam(kEvenField, slot)) + "      ");
}

}  // namespace kelp
