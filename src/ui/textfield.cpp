// The text field editor. Its state lives only while an edit runs. The
// clipboard is the platform's, shared by every field and with other
// programs. Ctrl+C copies the selection and Ctrl+V pastes, as users expect.
#include "ui/textfield.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace kelp {

namespace {

constexpr double kBlinkSeconds = 0.5;

// The state of one running edit.
struct Editor {
  std::string text;
  int c = 1, r = 1, w = 10;
  TextFieldStyle style;
  int firstColumn = 1;   // text column of the first character
  int caret = 0;         // characters before the caret
  int selStart = 0, selEnd = 0;
  bool selShown = false;
  bool caretVisible = true;
  double lastBlink = 0.0;
  int endCode = kEditNone;
  // What was drawn last, to draw again only on a change.
  bool drawn = false;
  std::string drawnText;
  int drawnCaret = 0, drawnStart = 0, drawnEnd = 0, drawnCaretX = 0;
  bool drawnShown = false, drawnVisible = false;
};

// Whether the left button is down in a mouse state (the -1 of a pointer outside counts as none).
bool leftDown(const MouseState& m) { return m.buttons > 0 && (m.buttons & 1) != 0; }

// Places the text centred in the field and keeps the caret on it.
void layout(Editor& e) {
  const int length = static_cast<int>(e.text.size());
  e.firstColumn = e.c + e.w / 2 - length / 2;
  e.caret = std::clamp(e.caret, 0, length);
  e.selStart = std::clamp(e.selStart, 0, length);
  e.selEnd = std::clamp(e.selEnd, e.selStart, length);
}

// Draws the field's text, selection and caret if anything changed since the last drawing.
void redraw(Editor& e, bool force = false) {
  const double now = clockSeconds();
  if (now - e.lastBlink > kBlinkSeconds) {
    e.caretVisible = !e.caretVisible;
    e.lastBlink = now;
  }
  if (!force && e.drawn && e.drawnCaret == e.caret && e.drawnVisible == e.caretVisible && e.drawnText == e.text &&
      e.drawnStart == e.selStart && e.drawnEnd == e.selEnd && e.drawnShown == e.selShown)
    return;
  const int top = 8 * e.r - 11, bottom = 8 * e.r + 1;
  if (e.drawn) drawLine(e.drawnCaretX, top, e.drawnCaretX, bottom, e.style.background);
  setTextColours(e.style.text, e.style.background);
  printAt(e.r, e.c, std::string(e.w, ' '));
  const int a = e.selShown ? e.selStart : 0, b = e.selShown ? e.selEnd : 0;
  printAt(e.r, e.firstColumn, e.text.substr(0, a));
  if (e.selShown) setTextColours(e.style.text, e.style.selection);
  printText(e.text.substr(a, b - a));
  setTextColours(e.style.text, e.style.background);
  printText(e.text.substr(b));
  const int x = 8 * (e.caret + e.firstColumn) - 9;
  drawLine(x, top, x, bottom, e.caretVisible ? e.style.text : e.style.background);
  markScreenDirty();
  e.drawn = true;
  e.drawnText = e.text;
  e.drawnCaret = e.caret;
  e.drawnStart = e.selStart;
  e.drawnEnd = e.selEnd;
  e.drawnShown = e.selShown;
  e.drawnVisible = e.caretVisible;
  e.drawnCaretX = x;
  e.lastBlink = now;
}

// Marks a change: the caret shows and the field is drawn again.
void changed(Editor& e) {
  layout(e);
  e.caretVisible = true;
  redraw(e);
}

// Returns the selected text, "" when no selection is shown.
std::string selectedText(const Editor& e) {
  return e.selShown ? e.text.substr(e.selStart, e.selEnd - e.selStart) : std::string();
}

// Removes the selected text; the caret goes to its start and the selection ends.
void removeSelection(Editor& e) {
  e.text.erase(e.selStart, e.selEnd - e.selStart);
  e.caret = e.selStart;
  e.selShown = false;
  e.selStart = e.selEnd = 0;
}

// Inserts a text at the caret, or over the selection; the text is then cut to the field.
void insertText(Editor& e, const std::string& piece) {
  if (e.selShown) removeSelection(e);
  e.text.insert(static_cast<size_t>(e.caret), piece);
  e.caret += static_cast<int>(piece.size());
  if (static_cast<int>(e.text.size()) > e.w) e.text.resize(e.w);
  changed(e);
}

// Copies the selection into the clipboard; without a selection the clipboard keeps its text.
void copyToClipboard(const Editor& e) {
  if (e.selShown) setClipboardText(selectedText(e));
}

// Handles the keys that move the caret or remove text.
bool handleEditingKey(Editor& e, unsigned char code, bool extended) {
  const int length = static_cast<int>(e.text.size());
  if (extended && code == kKeyDelete) {
    if (e.selShown) removeSelection(e);
    else if (e.caret < length) e.text.erase(static_cast<size_t>(e.caret), 1);
  } else if (!extended && code == kTypedBackspace) {
    if (e.selShown) removeSelection(e);
    else if (e.caret > 0) e.text.erase(static_cast<size_t>(--e.caret), 1);
  } else if (extended && !e.selShown && (code == kKeyLeft || code == kKeyRight || code == kKeyHome || code == kKeyEnd)) {
    if (code == kKeyLeft) e.caret = e.caret == 0 ? length : e.caret - 1;
    if (code == kKeyRight) e.caret = e.caret >= length ? 0 : e.caret + 1;
    if (code == kKeyHome) e.caret = 0;
    if (code == kKeyEnd) e.caret = length;
  } else {
    return false;
  }
  changed(e);
  return true;
}

// Handles one typed key.
void handleKey(Editor& e, const std::string& key) {
  const bool extended = key.size() == 2 && static_cast<unsigned char>(key[0]) == 0xFF;
  const unsigned char code = static_cast<unsigned char>(extended ? key[1] : key[0]);
  if (handleEditingKey(e, code, extended)) return;
  if (extended) {
    if (code == kKeyInsert && keyHeld(kKeyRightShift)) insertText(e, clipboardText());
    if (code == kKeyDown) e.endCode = kEditDown;
    if (code == kKeyUp) e.endCode = kEditUp;
    return;
  }
  if (code == kTypedCtrlC) copyToClipboard(e);
  else if (code == kTypedCtrlV) insertText(e, clipboardText());
  else if (code == kTypedEnter) e.endCode = kEditEnter;
  else if (code == kTypedEscape) e.endCode = kEditCancel;
  else if (code == kTypedTab) e.endCode = kEditTab;
  else if (code >= 32 && code <= 142) insertText(e, std::string(1, static_cast<char>(code)));
}

// Returns the character boundary nearest a pointer x.
int boundaryAt(const Editor& e, int x) {
  const int column = static_cast<int>(std::nearbyint(x / 8.0));
  return std::clamp(column - e.firstColumn + 1, 0, static_cast<int>(e.text.size()));
}

// Selects with the mouse while the left button is held.
void mouseSelect(Editor& e) {
  const int anchor = e.caret;
  int dragEnd = anchor;
  e.selStart = e.selEnd = anchor;
  e.selShown = true;
  for (;;) {
    const MouseState m = queryMouse();
    if (!leftDown(m)) break;
    if (m.x >= 0) dragEnd = boundaryAt(e, m.x);
    e.selStart = std::min(anchor, dragEnd);
    e.selEnd = std::max(anchor, dragEnd);
    e.caret = dragEnd;
    const std::string key = typedKey();
    if (!key.empty()) {
      if (dragEnd == anchor) e.selShown = false;
      handleKey(e, key);
    }
    redraw(e);
    waitMilliseconds(1);
  }
  if (dragEnd == anchor) e.selShown = false;
  changed(e);
}

// The menu item under the pointer: 1 "copier", 2 "coller", 0 none.
int menuItemAt(int left, int top, const MouseState& m) {
  const int dx = m.x - left, dy = m.y - top;
  if (m.x < 0 || dx <= 4 || dx >= 59) return 0;
  if (dy > 4 && dy <= 19) return 1;
  if (dy > 19 && dy <= 35) return 2;
  return 0;
}

// Draws the copy and paste menu with the item under the pointer highlighted.
void drawMenu(const Editor& e, int left, int top, int item) {
  fillRect(left, top, left + 63, top + 39, e.style.background);
  drawRect(left, top, left + 63, top + 39, e.style.text);
  setTextColours(e.style.text, item == 1 ? e.style.selection : e.style.background);
  printAt(top / 8 + 2, left / 8 + 2, "copier");
  setTextColours(e.style.text, item == 2 ? e.style.selection : e.style.background);
  printAt(top / 8 + 4, left / 8 + 2, "coller");
  setTextColours(e.style.text, e.style.background);
  markScreenDirty();
}

// Runs the right-click menu: "copier" copies the selection, "coller" pastes.
void contextMenu(Editor& e, const MouseState& at) {
  int left = at.x / 8 * 8, top = at.y / 8 * 8;
  if (screenWidth() - left <= 64) left -= 64;
  if (screenHeight() - top <= 40) top -= 40;
  Image saved;
  grabImage(saved, left, top, 64, 40);
  MouseState m = at;
  while (m.buttons > 0 && (m.buttons & 2)) m = queryMouse(), waitMilliseconds(1);
  int item = -1;
  for (;;) {  // hovering, until a button goes down
    const int now = menuItemAt(left, top, m);
    if (now != item) drawMenu(e, left, top, item = now);
    if (m.buttons > 0) break;
    waitMilliseconds(1);
    m = queryMouse();
  }
  while (m.buttons > 0) {  // pressed, until it is released
    const int now = menuItemAt(left, top, m);
    if (now != item) drawMenu(e, left, top, item = now);
    waitMilliseconds(1);
    m = queryMouse();
  }
  item = menuItemAt(left, top, m);
  drawImage(saved, left, top);
  markScreenDirty();
  if (item == 1) copyToClipboard(e);
  if (item == 2) insertText(e, clipboardText());
  e.drawn = false;
  redraw(e, true);
}

// Runs one pass of the edit loop: the mouse, one key, the redraw.
void editPass(Editor& e) {
  const MouseState m = queryMouse();
  if (m.buttons == 1) {
    const bool inside = m.x >= 8 * e.c - 11 && m.x <= 8 * (e.w + e.c) - 8 && m.y >= 8 * e.r - 13 && m.y <= 8 * e.r + 5;
    if (!inside) {
      e.endCode = kEditClickOutside;
      return;
    }
    e.caret = boundaryAt(e, m.x);
    e.caretVisible = true;
    redraw(e);
    mouseSelect(e);
  } else if (m.buttons == 2) {
    contextMenu(e, m);
  }
  const std::string key = typedKey();
  if (!key.empty()) handleKey(e, key);
  if (e.endCode == kEditNone) redraw(e);
}

}  // namespace

// Edits a text in place until a click outside, Enter, Tab, Down, Up or Esc ends it.
void editTextField(std::string& text, int c, int r, int w, const TextFieldStyle& style, int& endCode,
                   int& caretColumn) {
  Editor e;
  const std::string shown = text.substr(0, static_cast<size_t>(std::max(w, 0)));
  e.text = shown;
  e.c = c, e.r = r, e.w = w, e.style = style;
  layout(e);
  fillRect(8 * c - 10, 8 * r - 12, 8 * c - 8 + 8 * w, 8 * r + 2, style.background);
  drawRect(8 * c - 10, 8 * r - 12, 8 * c - 8 + 8 * w, 8 * r + 2, style.text);
  e.caret = caretColumn - e.firstColumn;
  layout(e);
  e.lastBlink = clockSeconds();
  redraw(e, true);
  e.selStart = 0, e.selEnd = static_cast<int>(e.text.size()), e.selShown = true;
  redraw(e, true);
  while (leftDown(queryMouse())) waitMilliseconds(1);
  while (e.endCode == kEditNone) {
    editPass(e);
    if (e.endCode == kEditNone) waitMilliseconds(1);
  }
  e.caretVisible = false;
  e.selShown = false;
  redraw(e, true);
  if (getPixel(8 * c - 8, 8 * r - 12) != (style.text & 0xFFFFFF))
    drawRect(8 * c - 10, 8 * r - 12, 8 * c - 8 + 8 * w, 8 * r + 2, style.text);
  caretColumn = e.caret + e.firstColumn;
  endCode = e.endCode;
  if (e.endCode != kEditCancel && e.text != shown) text = e.text;
  consumeKeyPresses();
}

// Draws the hover frame of a field on entering, removes it on leaving, and reports a left click.
void checkFieldHover(int c, int r, int w, uint32_t background, int x, int y, int buttons, int& clicked,
                     int& hover) {
  clicked = 0;
  const bool inside = x >= 8 * c - 11 && x <= 8 * (w + c) - 8 && y >= 8 * r - 11 && y <= 8 * r + 3;
  if (inside && hover == 0) {
    drawRect(8 * c - 10, 8 * r - 12, 8 * c - 8 + 8 * w, 8 * r + 2, ~background & 0xFFFFFF);
    hover = 1;
    markScreenDirty();
  } else if (!inside && hover == 1) {
    drawRect(8 * c - 10, 8 * r - 12, 8 * c - 8 + 8 * w, 8 * r + 2, background);
    hover = 0;
    markScreenDirty();
  }
  if (inside && buttons == 1) clicked = 1;
}

}  // namespace kelp
