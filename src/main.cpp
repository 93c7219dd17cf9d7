// KELP's entry point: starts the program and runs the main loop, which
// ends only through exitProgram. A scene named on the command line (a text
// scene NAME.toml or a project's NAME.sv1) is loaded over the intro; one
// that cannot be loaded leaves the intro, and the status line says why.
#include <string>

#include "app/defaults.h"
#include "app/loop.h"
#include "files/project.h"
#include "files/scene_toml.h"
#include "platform/platform.h"
#include "render/status.h"

int main(int argc, char** argv) {
  kelp::startUp();
  if (argc > 1) {
    const std::string scene = argv[1];
    if (scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".toml") == 0)
      kelp::loadTextSceneAt(scene);
    else if (scene.size() > 4 && scene.compare(scene.size() - 4, 4, ".sv1") == 0 && kelp::fileExists(scene)) {
      kelp::resetDefaults();
      kelp::loadProjectAt(scene);
    } else
      kelp::showMessage("No scene at " + scene + ": expected a text scene NAME.toml or a project's NAME.sv1");
  }
  kelp::runMainLoop();
  return 0;
}
