// Tidying at start-up. Only names the program itself makes are touched:
// NAME.commit marks in the user's saves/, NAME.svN.tmp and NAME.commit.tmp
// there, NAME.obj.tmp in the user's objs/, and capture temporaries c*.BMP.tmp in the
// working folder (a cut-off capture leaves up to 293 MB there).
#include "files/leftovers.h"

#include <string>
#include <vector>

#include "files/project.h"
#include "platform/folders.h"
#include "platform/platform.h"

namespace kelp {

// Names in a folder that match a pattern (the folder part of the pattern).
static std::vector<std::string> namesMatching(const std::string& pattern) {
  std::vector<std::string> names;
  for (std::string name = listFirst(pattern); !name.empty(); name = listNext()) names.push_back(name);
  return names;
}

// Removes every file of a folder whose name matches a pattern.
static void removeMatching(const std::string& folder, const std::string& pattern) {
  for (const std::string& name : namesMatching(folder + "/" + pattern)) fileRemove(folder + "/" + name);
}

// Finishes the marked saves and removes the program's leftover temporaries.
std::string tidyLeftoverFiles() {
  const std::string saves = userPath("saves");
  const std::string mark = ".commit";
  std::string problem;
  std::vector<std::string> unfinished;  // projects whose new files must stay for the next try
  for (const std::string& name : namesMatching(saves + "/*" + mark)) {
    const std::string project = name.substr(0, name.size() - mark.size());
    if (finishInterruptedSave(project)) continue;
    unfinished.push_back(project + ".sv");
    problem = unfinishedSaveMessage(project);
  }
  for (const std::string& name : namesMatching(saves + "/*.sv?.tmp")) {
    bool kept = false;
    for (const std::string& prefix : unfinished) kept |= name.size() == prefix.size() + 5 && name.rfind(prefix, 0) == 0;
    if (!kept) fileRemove(saves + "/" + name);
  }
  removeMatching(saves, "*.commit.tmp");
  removeMatching(userPath("objs"), "*.obj.tmp");
  removeMatching(".", "c*.BMP.tmp");
  removeMatching(".", "v*.mp4.tmp");
  return problem;
}

}  // namespace kelp
