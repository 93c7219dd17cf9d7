// The program's folders: the choice between a build folder and an install,
// the two folders that dataPath and userPath join, the menu start's output
// folder and the one-time naming of the output folder on the status line.
#include "platform/folders.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/platform.h"

namespace kelp {

namespace {

std::string gShipped;          // "" follows the executable's folder
std::string gUser;             // "" follows the executable's datas/
std::string gOutputFolder;     // named with the first output; "" names none
bool gOutputFolderNamed = false;

// Whether a path is a folder (following links).
bool isFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A folder without its trailing separators.
std::string withoutTrailingSeparator(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace

// Chooses the build layout or the install's, and the user's folder.
FolderChoice chooseFolders(const std::string& exeFolder, const std::string& xdgDataHome, const std::string& home) {
  FolderChoice choice;
  const std::string exe = withoutTrailingSeparator(exeFolder);
  if (isFolder(joinFolder(exe, "datas"))) {
    choice.shipped = exe;
    choice.user = joinFolder(exe, "datas");
    return choice;
  }
  const std::string prefix = std::filesystem::path(exe).parent_path().string();
  const std::string share = joinFolder(prefix.empty() ? "/" : prefix, "share/kelp");
  if (!isFolder(joinFolder(share, "datas"))) {
    choice.problem = "the data folder is missing: looked for " + joinFolder(share, "datas") + " and " +
                     joinFolder(exe, "datas");
    return choice;
  }
  choice.shipped = share;
  choice.installed = true;
  // Relative paths in the variable are to be ignored, as the XDG convention says.
  const std::string dataHome = !xdgDataHome.empty() && xdgDataHome[0] == '/'
                                   ? withoutTrailingSeparator(xdgDataHome)
                                   : joinFolder(home.empty() ? "/" : home, ".local/share");
  choice.user = joinFolder(dataHome, "kelp");
  return choice;
}

// Makes a choice the folders that dataPath and userPath join.
void useFolders(const FolderChoice& choice) {
  gShipped = choice.shipped;
  gUser = choice.user;
}

// Returns the folders to the build layout around the executable's folder.
void followExeFolder() {
  gShipped.clear();
  gUser.clear();
}

// The shipped data's folder.
std::string shippedFolder() { return gShipped.empty() ? exeFolder() : gShipped; }

// The user's folder.
std::string userFolder() { return gUser.empty() ? joinFolder(exeFolder(), "datas") : gUser; }

// Joins the user's folder and a relative path.
std::string userPath(const std::string& relative) { return joinFolder(userFolder(), relative); }

// Joins a folder and a relative path given with '\' or '/'.
std::string joinFolder(const std::string& folder, const std::string& relative) {
  std::string rest = relative;
  std::replace(rest.begin(), rest.end(), '\\', '/');
  const size_t start = rest.find_first_not_of('/');
  rest.erase(0, start == std::string::npos ? rest.size() : start);
  if (rest.empty()) return folder;
  return folder == "/" ? "/" + rest : folder + "/" + rest;
}

// Makes the user's folder with its saves/ and objs/, private to the user.
std::string makeUserFolders() {
  for (const char* sub : {"", "saves", "objs"}) {
    const std::string folder = userPath(sub);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (!isFolder(folder)) return folder;
    if (*sub == '\0' && !ec) ::chmod(folder.c_str(), 0700);
  }
  return "";
}

// KELP in the pictures folder, or in the home folder.
std::string menuOutputFolder(const std::string& picturesFolder, const std::string& home) {
  const std::string pictures = withoutTrailingSeparator(picturesFolder);
  const bool usable = !pictures.empty() && pictures[0] == '/' && pictures != withoutTrailingSeparator(home);
  return joinFolder(usable ? pictures : (home.empty() ? "/" : home), "KELP");
}

// Asks xdg-user-dir for the pictures folder.
std::string picturesFolder() {
  FILE* p = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r");
  if (p == nullptr) return "";
  char buffer[4096];
  std::string text;
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
  ::pclose(p);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text.find('\n') == std::string::npos ? text : "";
}

// Sets the folder named with the first output.
void setOutputFolderToName(const std::string& folder) {
  gOutputFolder = folder;
  gOutputFolderNamed = false;
}

// The first output's name with its folder, later ones as they are.
std::string shownOutputName(const std::string& name) {
  if (gOutputFolder.empty() || gOutputFolderNamed || (!name.empty() && name[0] == '/')) return name;
  gOutputFolderNamed = true;
  return joinFolder(gOutputFolder, name);
}

}  // namespace kelp
