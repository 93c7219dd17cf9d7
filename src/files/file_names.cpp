// File names from user text. A project or mask name is used only inside its
// own folder, so a name that is empty, leaves the folder (a separator or a
// parent-folder reference), or holds characters that some file system
// refuses is turned down with the reason, which the callers show.
#include "files/file_names.h"

#include <cstring>

namespace kelp {

constexpr size_t kMaxNameLength = 31;  // the longest name the load list can show

// Why a name cannot be used as a file name, or "" when it can.
std::string fileNameProblem(const std::string& name) {
  if (name.empty()) return "the name is empty";
  if (name.size() > kMaxNameLength) return "the name is longer than 31 characters";
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos)
    return "the name holds a folder separator";
  if (name.find("..") != std::string::npos) return "the name holds a parent-folder reference";
  for (unsigned char c : name) {
    if (c < 32 || c == 127 || std::strchr("<>:\"|?*", c) != nullptr)
      return "the name holds characters that file names cannot hold";
  }
  if (name == "." || name.back() == ' ' || name.back() == '.' || name.front() == ' ')
    return "the name cannot start with a blank or end with a blank or a point";
  return "";
}

// Whether a name can be used as a file name inside one folder.
bool isSafeFileName(const std::string& name) { return fileNameProblem(name).empty(); }

// Letters of the n-th capture at one step, sorting after those before it.
std::string captureLetterText(int n) {
  if (n < 0) n = 0;
  std::string text;
  while (n >= 26) {
    text += 'z';
    n -= 26;
  }
  text += char('a' + n);
  return text;
}

}  // namespace kelp
