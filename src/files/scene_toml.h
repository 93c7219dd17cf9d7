// Text scenes: the object table and the settings record of a project as a
// TOML text that people write, read, diff and generate. Objects are listed
// in slot order by type name, each parameter under its panel label; every
// number is written so that it reads back to the same single. Reading
// checks everything before it changes anything: a text that is refused
// says where (line and column) and what was expected, and leaves the scene
// as it was.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "scene/scene.h"

namespace kelp {

// One object of a text scene, with the parameters its slot will hold.
struct TextSceneObject {
  std::string type;
  std::string kind;
  int lastParam = 0;
  std::array<float, kParamCount> params = {};
};

// A text scene read and checked, not yet stored.
struct TextScene {
  bool hasReactionBase = false;
  float reactionBase = 0;
  std::vector<std::pair<int, float>> settings;  // (index in the settings record, value) given by the text
  std::vector<TextSceneObject> objects;         // slots 1 on
};

// Text of a single that reads back to the same single: the shortest one.
std::string exactNumberText(float value);
// Text of parameter k of a slot as --set and a text scene take it: X and Y
// from the grid centre, a choice by its entry's text, others as numbers.
std::string fieldSettingText(int k, int slot);
// Text of a field name as a TOML key: bare when it can be, else quoted.
std::string tomlKey(const std::string& name);

// Writes the object table and projectSettings as a text scene; the title
// goes into the first comment line.
std::string sceneAsToml(const std::string& title);
// Reads and checks a text scene; "" when it is well formed, else
// "SOURCE line L, column C: ..." saying what was expected.
std::string parseTextScene(const std::string& text, const std::string& source, TextScene& parsed);
// Stores a checked text scene into the object table and projectSettings:
// the table emptied first, the settings the text leaves out taken from
// the settings as they are now (the defaults, after resetDefaults).
void storeTextScene(const TextScene& parsed);
// Reads a file as a text scene; "" when read and well formed, else why not.
std::string readTextSceneFile(const std::string& path, TextScene& parsed);

// Reads a project's five files as they are stored (nothing held to its
// range) into the object table and projectSettings and writes them as a
// text scene; "" when read, else why not.
std::string projectFilesAsToml(const std::string& sv1Path, const std::string& title, std::string& text);

// Loads a text scene file as a project loads: from the defaults, the grid
// rebuilt and the run restarted. A file that is refused leaves the scene
// as it was and says why on the status line (a held message); false then.
bool loadTextSceneAt(const std::string& path);
// Writes the scene as it is now into a text scene file; "" when written, else why not.
std::string writeTextSceneAt(const std::string& path, const std::string& title);

}  // namespace kelp
