// The file-name list: the names of a folder listing put into choiceItems
// and shown with the choice box and its drop-down list; leaving the list
// without picking picks nothing.
#include "ui/file_list.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"
#include "ui/widgets.h"

namespace kelp {

constexpr uint32_t kListText = 0xD4D0C8;       // text and outline colour
constexpr uint32_t kListBack = 0x331010;       // background
constexpr uint32_t kListHighlight = 0xA07070;  // the row under the pointer
constexpr size_t kListNameLength = 31;         // characters of one list entry

// Names matching a pattern, without their last four characters, as many as choiceItems holds.
std::vector<std::string> listedNames(const std::string& pattern, int) {
  const size_t room = size_t(kChoiceItemCount);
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

// Shows the names as a choice box and lets the user pick one.
int pickListedName(const std::vector<std::string>& items, int selected, int column, int row, int width) {
  const int count = std::min(int(items.size()), kChoiceItemCount);
  for (int i = 0; i < count; ++i) choiceItems[i] = items[size_t(i)];
  const int last = count - 1;
  drawChoiceBox(choiceItems, selected, last, column, row, width, kListText, kListBack);
  if (!openChoiceList(choiceItems, selected, last, column, row, width, kListText, kListBack, kListHighlight))
    return -1;
  return std::clamp(selected, 0, last);
}

}  // namespace kelp
