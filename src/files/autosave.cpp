// The scene saved on leaving, written as any project is: the settings
// record filled from the settings, then the five files to temporary names
// renamed over the old ones only when all five are complete.
#include "files/autosave.h"

#include "files/project.h"
#include "files/project_settings.h"

namespace kelp {

const char* const kAutosaveName = "autosave";

// Saves the current scene as the project "autosave".
std::string saveAutosave() {
  fillProjectSettings(scene);
  return writeProject(kAutosaveName);
}

// Whether a save name is the one kept for the scene saved on leaving.
bool isAutosaveName(const std::string& name) { return name == kAutosaveName; }

}  // namespace kelp
