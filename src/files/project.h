// Projects: five block files in datas/saves.
#pragma once

namespace kelp {

// Saves the project named in statusText.
void saveProject();
// Loads a project chosen by the user.
void loadProject();
// Loads the project named in statusText.
void loadNamedProject();

}  // namespace kelp
