// Projects. Until the project files exist, nothing is saved or loaded.
#include "files/project.h"

#include "core/loop.h"

namespace kelp {

void saveProject() { saveRequested = 0; }

void loadProject() { loadRequested = 0; }

void loadNamedProject() {}

}  // namespace kelp
