// The choice box and its list. The list loops on the mouse until a press
// is released: released on an entry picks it, released elsewhere keeps the
// old choice; Esc leaves it without a pick. The keys typed while it is open
// are consumed. Positions are text cells: column c, row r start at pixel
// (8c - 8, 8r - 8).
#include "ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "ui/poll.h"

namespace kelp {

std::string choiceItems[kChoiceItemCount];

namespace {

constexpr int kScrollPauseMs = 60;  // pause between scroll steps while the pointer rests on an end row

// Where an open list lies and which entries it shows.
struct ListPlace {
  int firstRow = 0;  // text row of the first shown entry
  int shown = 0;     // entries shown at once
  int offset = 0;    // index of the first shown entry
  bool below = true; // the list lies below the box
};

// Returns an entry cut to w characters.
std::string entryText(const std::string* items, int index, int w) {
  return items[index].substr(0, static_cast<size_t>(std::max(w, 0)));
}

// Prints an entry centred in a row of the box's width, on a colour.
void printEntry(const std::string& text, int row, int c, int w, uint32_t textColour, uint32_t background) {
  setTextColours(textColour, background);
  printAt(row, c, std::string(static_cast<size_t>(std::max(w, 0)), ' '));
  const int column = c + static_cast<int>(std::nearbyint((w - static_cast<int>(text.size())) / 2.0)) + 1;
  printAt(row, column, text);
}

// Prints the closed box's value line: the entry and the up-down arrow.
void drawValueLine(const std::string* items, int selected, int c, int r, int w, uint32_t textColour,
                   uint32_t background) {
  printEntry(entryText(items, selected, w), r, c, w, textColour, background);
  printAt(r, c + w + 1, std::string(1, '\x12'));
}

// Outlines the closed box in a colour.
void outlineBox(int c, int r, int w, uint32_t colour) {
  const int x0 = 8 * c - 8, y0 = 8 * r - 12;
  drawRect(x0 - 2, y0, x0 + 8 * w + 16, y0 + 14, colour);
  markScreenDirty();
}

// Places the list below the box, above it, or, when neither holds it all, in the larger room.
ListPlace placeList(int last, int r) {
  ListPlace p;
  const int count = last + 1;
  if (8 * r < screenHeight() - (8 * last + 16)) {
    p.firstRow = r + 2, p.shown = count, p.below = true;
    return p;
  }
  const int t = r - last - 4;
  if (t + 2 >= 1) {
    p.firstRow = t + 2, p.shown = count, p.below = false;
    return p;
  }
  const int roomBelow = std::max(0, kTextRows - (r + 2) + 1), roomAbove = std::max(0, r - 3);
  p.below = roomBelow >= roomAbove;
  p.shown = std::max(1, std::min(count, p.below ? roomBelow : roomAbove));
  p.firstRow = p.below ? r + 2 : r - 2 - p.shown;
  if (!p.below) p.firstRow = std::max(1, p.firstRow);
  return p;
}

// Draws the shown entries, the hovered one highlighted, with marks where more entries lie beyond.
void drawList(const std::string* items, const ListPlace& p, int last, int hovered, int selected, int c, int r, int w,
              uint32_t textColour, uint32_t background, uint32_t highlight) {
  for (int k = 0; k < p.shown; ++k) {
    const int index = p.offset + k, row = p.firstRow + k;
    setTextColours(textColour, background);
    printAt(row, c, std::string(static_cast<size_t>(w + 2), ' '));
    printEntry(entryText(items, index, w), row, c, w, textColour, index == hovered ? highlight : background);
    setTextColours(textColour, background);
    if (k == 0 && p.offset > 0) printAt(row, c + w + 1, "^");
    if (k == p.shown - 1 && index < last) printAt(row, c + w + 1, "v");
  }
  drawValueLine(items, selected, c, r, w, textColour, background);
  markScreenDirty();
}

// Whether the pointer is in the list's tracking area; the box counts before the press.
bool insideList(const ListPlace& p, const MouseState& m, int c, int r, int w, bool pressed) {
  if (m.x < 8 * c - 11 || m.x > 8 * (w + c) + 8) return false;
  const int listTop = 8 * p.firstRow - 8, listBottom = 8 * (p.firstRow + p.shown - 1);
  int top = listTop, bottom = listBottom;
  if (p.below) top = pressed ? 8 * r + 5 : 8 * r - 11;
  else if (!pressed) bottom = 8 * r + 3;
  return m.y >= top && m.y <= bottom;
}

// Returns the entry under the pointer, kept on the shown entries.
int entryAt(const ListPlace& p, const MouseState& m) {
  const int k = std::clamp(m.y / 8 + 1 - p.firstRow, 0, p.shown - 1);
  return p.offset + k;
}

// Scrolls a windowed list by the wheel or when the pointer rests on an end row; true when it moved.
bool scrollList(ListPlace& p, int last, const MouseState& m, int& lastWheel, bool inside) {
  const int maxOffset = last + 1 - p.shown;
  if (maxOffset <= 0 || m.x < 0) return false;
  const int old = p.offset;
  if (m.wheel != lastWheel) p.offset -= m.wheel - lastWheel;
  lastWheel = m.wheel;
  const int rowIndex = m.y / 8 + 1 - p.firstRow;
  if (inside && rowIndex == 0 && p.offset > 0) --p.offset;
  else if (inside && rowIndex == p.shown - 1 && p.offset < maxOffset) ++p.offset;
  p.offset = std::clamp(p.offset, 0, maxOffset);
  if (p.offset == old) return false;
  waitMilliseconds(kScrollPauseMs);
  return true;
}

}  // namespace

// Draws the closed box with the selected entry and the arrow.
void drawChoiceBox(const std::string* items, int& selected, int last, int c, int r, int w, uint32_t textColour,
                   uint32_t background) {
  const int x0 = 8 * c - 8, y0 = 8 * r - 12;
  fillRect(x0 - 2, y0, x0 + 8 * w + 16, y0 + 14, background);
  drawRect(x0 - 2, y0, x0 + 8 * w + 16, y0 + 14, textColour);
  selected = std::clamp(selected, 0, std::max(last, 0));
  drawValueLine(items, selected, c, r, w, textColour, background);
  markScreenDirty();
}

// Shows the list and lets the user pick an entry.
bool openChoiceList(const std::string* items, int& selected, int last, int c, int r, int w, uint32_t textColour,
                    uint32_t background, uint32_t highlight) {
  last = std::clamp(last, 0, kChoiceItemCount - 1);
  outlineBox(c, r, w, textColour);
  MouseState m = queryMouse();
  while (m.buttons > 0 && (m.buttons & 1)) waitMilliseconds(1), m = queryMouse();
  outlineBox(c, r, w, 0xFFFFFF);
  selected = std::clamp(selected, 0, last);
  ListPlace p = placeList(last, r);
  p.offset = std::clamp(selected - p.shown / 2, 0, last + 1 - p.shown);
  Image saved;
  grabImage(saved, 8 * c - 8, 8 * p.firstRow - 8, 8 * w + 16, 8 * p.shown);
  int lastWheel = m.wheel, hovered = -1;
  drawList(items, p, last, hovered, selected, c, r, w, textColour, background, highlight);
  bool pressed = false, picked = false;
  for (;;) {
    if (m.buttons > 0) pressed = true;
    const bool inside = insideList(p, m, c, r, w, pressed);
    const bool scrolled = scrollList(p, last, m, lastWheel, inside);
    const int now = inside ? entryAt(p, m) : hovered;
    if (now != hovered || scrolled) {
      hovered = now;
      drawList(items, p, last, hovered, selected, c, r, w, textColour, background, highlight);
    }
    if (pressed && m.buttons <= 0) {
      if (inside && m.buttons == 0) selected = hovered, picked = true;
      break;
    }
    if (typedKey() == std::string(1, kTypedEscape)) break;
    waitMilliseconds(1);
    m = queryMouse();
  }
  if (m.wheel >= 0) lastMouseWheel = m.wheel;  // the wheel turned over the list does not zoom the view
  drawList(items, p, last, hovered, selected, c, r, w, textColour, background, highlight);
  drawImage(saved, 8 * c - 8, 8 * p.firstRow - 8);
  markScreenDirty();
  consumeKeyPresses();
  return picked;
}

}  // namespace kelp
