// The file-name list: a choice box showing one name that drops down the
// whole list below itself; the user clicks a row to pick it, or clicks
// outside (or presses Esc) to keep the initial choice. One text row per
// name, so the listing is cut to the rows that fit on the screen.
#include "files/file_list.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace kelp {

constexpr uint32_t kListText = 0xD4D0C8;       // text and outline colour
constexpr uint32_t kListBack = 0x331010;       // background
constexpr uint32_t kListHighlight = 0xA07070;  // the row under the pointer
constexpr size_t kListNameLength = 31;         // characters of one list entry

// Names matching a pattern, without their last four characters, that fit below a row.
std::vector<std::string> listedNames(const std::string& pattern, int row) {
  const size_t room = size_t(std::max(1, kTextRows - (row + 2)));
  std::vector<std::string> names;
  for (std::string name = listFirst(dataPath(pattern)); !name.empty(); name = listNext()) {
    if (names.size() >= room) break;
    std::string item = name.size() > 4 ? name.substr(0, name.size() - 4) : "";
    if (item.size() > kListNameLength) item.resize(kListNameLength);
    names.push_back(item);
  }
  if (names.empty()) names.push_back("");
  return names;
}

// Prints one entry centred in a row of the list.
static void printEntry(const std::string& item, int row, int column, int width, uint32_t back) {
  setTextColours(kListText, back);
  printAt(row, column, std::string(size_t(width + 2), ' '));
  const std::string shown = item.substr(0, size_t(width));
  const int at = column + int(std::nearbyint((width - int(shown.size())) / 2.0)) + 1;
  printAt(row, at, shown);
}

// Draws the closed box with the selected entry and its arrow.
static void drawClosedBox(const std::string& item, int column, int row, int width) {
  const int x0 = 8 * column - 8, y0 = 8 * row - 12;
  fillRect(x0 - 2, y0, x0 + 8 * width + 16, y0 + 14, kListBack);
  drawRect(x0 - 2, y0, x0 + 8 * width + 16, y0 + 14, kListText);
  printEntry(item, row, column, width - 2, kListBack);
  printAt(row, column + width + 1, std::string(1, char(18)));
}

// The list row under the pointer, or -1.
static int hoveredEntry(const MouseState& m, int count, int column, int row, int width) {
  if (m.x < 8 * column - 11 || m.x > 8 * (width + column) + 8) return -1;
  const int entry = m.y / 8 - row - 1;
  return m.y >= 0 && entry >= 0 && entry < count ? entry : -1;
}

// Shows the list and lets the user pick a row.
int pickListedName(const std::vector<std::string>& items, int selected, int column, int row, int width) {
  const int count = int(items.size());
  selected = std::clamp(selected, 0, count - 1);
  drawClosedBox(items[size_t(selected)], column, row, width);
  Image saved;
  grabImage(saved, 8 * column - 8, 8 * (row + 2) - 8, 8 * width + 16, 8 * count + 8);
  int shown = -2;
  bool pressed = false;
  for (;;) {
    const MouseState m = queryMouse();
    const int hover = hoveredEntry(m, count, column, row, width);
    if (hover != shown) {
      for (int i = 0; i < count; ++i)
        printEntry(items[size_t(i)], row + 2 + i, column, width, i == hover ? kListHighlight : kListBack);
      shown = hover;
      markScreenDirty();
    }
    if (m.buttons > 0) pressed = true;
    if (pressed && m.buttons <= 0) {
      if (hover >= 0) selected = hover;
      break;
    }
    if (keyHeld(1) || windowCloseRequested()) break;
    waitMilliseconds(1);
  }
  drawImage(saved, 8 * column - 8, 8 * (row + 2) - 8);
  drawClosedBox(items[size_t(selected)], column, row, width);
  markScreenDirty();
  return selected;
}

}  // namespace kelp
