// KELP's entry point: starts the program and runs the main loop, which
// ends only through finishAndExit. A scene named on the command line (a
// text scene NAME.toml or a project's NAME.sv1) is loaded over the intro;
// one that cannot be loaded leaves the intro, and the status line says why.
#include <string>

#include "ui/defaults.h"
#include "app/loop.h"
#include "files/project.h"
#include "files/scene_toml.h"
#include "platform/platform.h"
#include "render/status.h"

// Whether a text ends with another.
static bool endsWith(const std::string& text, const std::string& end) {
  return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

int main(int argc, char** argv) {
  kelp::startUp();
  if (argc > 1) {
    const std::string scene = argv[1];
    if (endsWith(scene, ".toml")) {
      kelp::loadTextSceneAt(scene);
    } else if (endsWith(scene, ".sv1") && kelp::fileExists(scene)) {
      kelp::resetDefaults();
      kelp::loadProjectAt(scene);
    } else {
      kelp::showMessage("No scene at " + scene + ": expected a text scene NAME.toml or a project's NAME.sv1");
    }
  }
  kelp::runMainLoop();
  return 0;
}
