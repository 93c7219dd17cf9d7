// The choice box and its drop-down list, drawn by the program itself: the
// closed box shows one entry of a list; opening it shows the entries for the
// user to pick one with the mouse. A list taller than the screen shows a
// window of its entries that scrolls with the wheel or when the pointer
// rests on its first or last row. Owns choiceItems.
#pragma once

#include <cstdint>
#include <string>

namespace kelp {

constexpr int kChoiceItemCount = 1717;  // room of choiceItems
constexpr int kChoiceItemLength = 31;   // characters of one entry

extern std::string choiceItems[kChoiceItemCount];  // entries of the list being shown, up to 31 characters each

// Draws the closed box at column c, row r, w characters wide, showing items[selected].
void drawChoiceBox(const std::string* items, int& selected, int last, int c, int r, int w, uint32_t textColour,
                   uint32_t background);
// Opens the list of items[0..last] beside the box and lets the user pick; true when an entry was picked.
bool openChoiceList(const std::string* items, int& selected, int last, int c, int r, int w, uint32_t textColour,
                    uint32_t background, uint32_t highlight);

}  // namespace kelp
