// The drop-down list of file names used by the project load and the mask
// import: the names of a folder listing, and the list the user picks from.
#pragma once

#include <string>
#include <vector>

namespace kelp {

// Names matching a pattern beside the executable, each without its last
// four characters and cut to 31, as many as choiceItems holds (the list
// scrolls); one empty name when nothing matches. The row is where the list opens.
std::vector<std::string> listedNames(const std::string& pattern, int row);
// Shows the names as a choice box at (row, column) and lets the user pick;
// returns the picked index, or -1 when the user leaves without picking.
int pickListedName(const std::vector<std::string>& items, int selected, int column, int row, int width);

}  // namespace kelp
