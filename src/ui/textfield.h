// The one-line text editor that the program draws itself: a field with a
// caret, mouse selection, keyboard editing, the shared clipboard and a
// right-click copy and paste menu; and the hover frame of an editable field.
// The editor loops on the mouse and keyboard until the edit ends.
#pragma once

#include <cstdint>
#include <string>

namespace kelp {

struct TextFieldStyle {
  uint32_t text = 0xFFFFFF;        // text colour and box outline
  uint32_t background = 0x230000;  // field background
  uint32_t selection = 0x800000;   // background of the selected text
};

// How an edit ended; Esc cancels it.
enum EditEnd {
  kEditNone = 0,
  kEditClickOutside = 1,
  kEditEnter = 2,
  kEditTab = 3,
  kEditDown = 4,
  kEditUp = 5,
  kEditCancel = 6
};

// Edits a text in place at column c, row r, w characters wide, until the edit
// ends; endCode tells how; caretColumn places the caret and keeps it for the
// next edit. An edit cancelled with Esc, or one that ends with the text as it
// was shown, leaves the text as it was given (not even cut to w). The keys
// typed during the edit are consumed: none of them acts again as a command.
void editTextField(std::string& text, int c, int r, int w, const TextFieldStyle& style, int& endCode,
                   int& caretColumn);
// Draws or removes the hover frame of a field and tells whether the left button clicked it.
void checkFieldHover(int c, int r, int w, uint32_t background, int x, int y, int buttons, int& clicked,
                     int& hover);

}  // namespace kelp
