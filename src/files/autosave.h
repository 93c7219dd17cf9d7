// The scene saved on leaving: Esc, the window's close button and the exit
// mark save the current scene as the project "autosave", through the same
// atomic write as a save, so "Download a project" can bring it back. The
// user's own saves cannot take that name, so it never replaces their work.
#pragma once

#include <string>

namespace kelp {

extern const char* const kAutosaveName;  // "autosave"

// Saves the current scene as the project "autosave"; "" when written, else why not.
std::string saveAutosave();
// Whether a name the user types for a save is kept for the scene saved on leaving.
bool isAutosaveName(const std::string& name);

}  // namespace kelp
