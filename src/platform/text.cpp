// Text on the graphics screen: cells of 8 x 8 pixels in 160 columns by 102
// rows, row r and column c (both from 1) at pixel (8(c - 1), 8(r - 1)).
// Owns the text and background colours and the text cursor; glyphs come
// from the font table embedded at build time. A line that runs past column
// 160 goes on at column 1 of the next row; below row 102 the cursor stays
// on row 102 (the screen does not scroll).
#include "platform/platform.h"

#include <algorithm>

#include "platform/font8x8.h"
#include "platform/pacing.h"

namespace kelp {

namespace {

uint32_t gForeground = 0xFFFFFF;  // text colour, 0x00RRGGBB
uint32_t gBackground = 0x000000;  // background colour of the cells
int gCursorRow = 1;               // 1 .. kTextRows
int gCursorColumn = 1;            // 1 .. kTextColumns

// Draws one character cell at the text cursor's pixel place, in colours.
void drawCell(int row, int column, unsigned char c, uint32_t fg, uint32_t bg) {
  const uint8_t* glyph = kFont8x8[c];
  const int x0 = 8 * (column - 1), y0 = 8 * (row - 1);
  for (int j = 0; j < 8; ++j) {
    const uint8_t bits = glyph[j];
    for (int i = 0; i < 8; ++i) setPixel(x0 + i, y0 + j, (bits & (0x80 >> i)) ? fg : bg);
  }
}

// Moves the cursor to the start of the next row (staying on the last one).
void newLine() {
  gCursorColumn = 1;
  gCursorRow = std::min(gCursorRow + 1, kTextRows);
}

// Prints one character at the cursor and moves the cursor on.
void putCharacter(unsigned char c) {
  if (gCursorColumn > kTextColumns) newLine();
  drawCell(gCursorRow, gCursorColumn, c, gForeground, gBackground);
  ++gCursorColumn;
}

// Marks the screen for presenting when the text went onto the visible page.
void showIfVisible() {
  if (drawPage() == visiblePage()) markScreenDirty();
}

}  // namespace

// Returns the 8 bytes of the glyph of a character (bit 7 = leftmost pixel).
const uint8_t* glyphOf(unsigned char c) { return kFont8x8[c]; }

// Sets the text and background colours.
void setTextColours(uint32_t foreground, uint32_t background) {
  gForeground = foreground & 0xFFFFFF;
  gBackground = background & 0xFFFFFF;
}

// Moves the text cursor to row r, column c (kept on the grid).
void locateText(int row, int column) {
  gCursorRow = std::clamp(row, 1, kTextRows);
  gCursorColumn = std::clamp(column, 1, kTextColumns);
}

// Prints a text at the cursor, optionally ending the line.
void printText(const std::string& text, bool lineEnd) {
  for (char c : text) putCharacter(static_cast<unsigned char>(c));
  if (lineEnd) newLine();
  showIfVisible();
}

// Prints a text at (row, column) in the current colours.
void printAt(int row, int column, const std::string& text) {
  locateText(row, column);
  printText(text, false);
}

// Reads one typed line at the cursor with echo and an underscore caret;
// Enter ends it, Backspace removes the last character, Esc or a close of
// the window cancels it (false); the keys typed are consumed. Each turn queries the mouse, which lets a
// script move on.
bool readLineInto(int maxLength, std::string& line) {
  const int startRow = gCursorRow, startColumn = gCursorColumn;
  const int room = std::max(0, std::min(maxLength, kTextColumns - startColumn));
  line.clear();
  bool answered = false;
  auto echo = [&](bool caret) {
    std::string shown = line + (caret ? "_" : " ") + " ";
    // The line, its caret and one blank that erases a removed character: room + 1 cells at most.
    shown.resize(std::min<size_t>(shown.size(), size_t(room + 1)));
    locateText(startRow, startColumn);
    printText(shown);
  };
  echo(true);
  for (;;) {
    queryMouse();
    const std::string key = typedKey();
    if (key.empty()) {
      if (windowCloseRequested()) break;
      waitMilliseconds(1);
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(key[0]);
    if (c == 27) break;
    if (c == '\r' || c == '\n') {
      answered = true;
      break;
    }
    if (c == '\b') {
      if (!line.empty()) {
        line.pop_back();
        echo(true);
      }
    } else if (c >= 32 && c != 255 && int(line.size()) < room) {
      line.push_back(char(c));
      echo(true);
    }
  }
  echo(false);
  locateText(startRow, startColumn + int(line.size()));
  presentWhileWaiting();
  consumeKeyPresses();  // the keys of the line are not commands
  return answered;
}

// Reads one typed line at the cursor; a cancelled line reads as what was typed.
std::string readLine(int maxLength) {
  std::string line;
  readLineInto(maxLength, line);
  return line;
}

}  // namespace kelp
