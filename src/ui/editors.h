// The property editors over the panel: each value field of the current
// object frames itself under the pointer and, when clicked, opens the text
// editor on it (or a choice list for the few choice parameters); a changed
// value is written into the object and everything that depends on it is
// rebuilt. Also prints the live position of an object being dragged. Owns
// the panel fields and the caret column kept between edits.
#pragma once

#include <string>

namespace kelp {

constexpr int kPanelFieldCount = 16;  // fields 0..15; the object types use 0..13

struct PanelField {
  int textColumn = 0;  // 12 * (k - k mod 2) + 6
  int textRow = 0;     // 99 for even k, 101 for odd k
  int width = 10;      // characters
  std::string text;    // the value text while it is edited
  int hover = 0;       // 1 while the hover frame is drawn
  int clicked = 0;     // 1 when the hover check saw the left button over the field
};

extern PanelField panelFields[kPanelFieldCount];
extern int caretColumn;  // text column of the caret when the last edit ended, 0 at start

// Sets up the panel fields and gives an empty clipboard its first text.
void initPanelFields();
// Runs the editor of the current object's panel.
void editProperties();
// Runs the editor of a surface: its numeric fields, then its choice fields.
void editSurfaceProperties(const std::string& surfaceType);
// Prints the current object's X, Y and one further value straight into the panel.
void showLiveValues();
// Returns the text shown for parameter k of a slot.
std::string fieldValueText(int k, int slot);
// Writes parameter k of a slot from a text; false (nothing written) unless the
// text starts with a number that is finite when stored.
bool writeFieldValue(int k, int slot, const std::string& text);
// Whether a text starts (after blanks and a sign) with a number.
bool startsWithNumber(const std::string& text);
// Whether parameter k of a slot is one of its choice fields.
bool isChoiceField(int k, int slot);
// Rebuilds what depends on an object of a kind after one of its values changed.
void rebuildForKind(int slot);
// Writes parameter k of an object from a text as its panel field takes it (a
// finite number, or for a choice one of its entries by text or number) and
// rebuilds what depends on the object; "" when written, else why not.
std::string applyFieldText(int k, int slot, const std::string& text);

}  // namespace kelp
