// Text scenes. The writer puts the settings record under [settings] by the
// settings' own names and every object of slots 1..objectCount as one
// [[object]] table: its type, its kind where the type does not tell it,
// then each panel field by label. Parameters without a label that hold a
// value are written under their number. The reader parses with toml++,
// checks every name and value against the panel of the object's type, and
// builds a TextScene; only storeTextScene writes into the table.
#include "files/scene_toml.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <toml++/toml.h>

#include "files/project.h"
#include "files/project_settings.h"
#include "platform/platform.h"
#include "render/status.h"
#include "scene/object_types.h"
#include "scene/objects.h"
#include "scene/panel.h"

namespace kelp {

namespace {

constexpr double kCentreX = kGridCentreX;
constexpr double kCentreY = kGridCentreY;
constexpr int kCountIndex = 9;       // objectCount in the settings record
constexpr int kCurrentIndex = 10;    // currentObject, and its copy applied last
constexpr int kLastCurrentIndex = 25;

// A setting of the text's [settings] table: its name, its first index in
// the settings record and how many singles it holds there (the entries
// "brightness[0]" .. "brightness[4]" of the scene's list make one list
// "brightness"); reactionBase is stored with the table, at index -1.
struct SettingName {
  std::string name;
  int index;
  int count;
};

// The settings of a text scene, in the order of the scene's list of
// settings; objectCount is not one: it is the number of objects.
const std::vector<SettingName>& settingNames() {
  static const std::vector<SettingName> names = [] {
    std::vector<SettingName> list;
    for (const SceneSetting& e : kSceneSettings) {
      std::string name = e.name;
      if (name == "objectCount") continue;
      const size_t bracket = name.find('[');
      if (bracket != std::string::npos) name.resize(bracket);
      if (!list.empty() && list.back().name == name) ++list.back().count;
      else list.push_back({name, e.recordIndex, 1});
    }
    return list;
  }();
  return names;
}

// One field of a type's panel: its label (the blanks around it left out),
// the choices of a choice field and the default of a new object's value.
struct FieldInfo {
  std::string label;
  std::vector<std::string> choices;
  float defaultValue = 0;
};

// The descriptor of a type name, bitmap objects' left aside; null for a name of no type.
const ObjectType* namedType(const std::string& type) {
  const ObjectType* t = type.empty() ? nullptr : objectTypeNamed(type.c_str());
  return t == &kObjectTypes[kBitmapObjectType] ? nullptr : t;
}

// The kind an object of a type has; "" for a name of no type.
std::string kindOfType(const std::string& type) {
  const ObjectType* t = namedType(type);
  return t != nullptr ? t->kind : "";
}

// The type names of the descriptors, bitmap objects' left aside, each quoted: "\"source ponctuelle\", ...".
std::string typeNamesText();

// Text of a double that reads back to the same double.
std::string exactDoubleText(double value) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, value);
  return std::string(text, result.ptr);
}

// The fields of the panel an object of this type and kind has, k = 0 on;
// X and Y only for a type without a descriptor.
std::vector<FieldInfo> fieldsOf(const std::string& type, const std::string& kind) {
  const ObjectType* t = kind == "objetbmp" ? &kObjectTypes[kBitmapObjectType] : namedType(type);
  std::vector<FieldInfo> fields{{"X", {}, 0}, {"Y", {}, 0}};
  for (int k = kFirstTypeParam; t != nullptr && k <= t->lastParam; ++k) {
    FieldInfo field{paramLabel(*t, k), {}, t->params[k].defaultValue};
    if (const ChoiceList* list = t->params[k].choices)
      for (int i = 0; i <= list->last; ++i) field.choices.push_back(list->entries[i]);
    fields.push_back(field);
  }
  return fields;
}

// Text of a TOML string: quoted, with quotes, backslashes and control characters escaped.
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 0x20 || c == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
      out += escaped;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

// The type names of the descriptors, bitmap objects' left aside, each quoted.
std::string typeNamesText() {
  std::string names;
  for (const ObjectType& t : kObjectTypes) {
    if (&t == &kObjectTypes[kBitmapObjectType]) continue;
    if (!names.empty()) names += ", ";
    names += quoted(t.typeName);
  }
  return names;
}

// The text of a value of parameter k for an object of a type.
std::string valueText(int k, float value, const std::vector<FieldInfo>& fields) {
  if (k == 0) return exactDoubleText(double(value) - kCentreX);
  if (k == 1) return exactDoubleText(double(value) - kCentreY);
  if (k < int(fields.size()))
    for (size_t i = 0; i < fields[size_t(k)].choices.size(); ++i)
      if (value == float(i)) return quoted(fields[size_t(k)].choices[i]);
  return exactNumberText(value);
}

// Writes one object of a slot as a [[object]] table.
void writeObject(std::string& out, int slot) {
  const std::string type = scene.objectTypeName[slot], kind = scene.objectKind[slot];
  const std::vector<FieldInfo> fields = fieldsOf(type, kind);
  out += "\n[[object]]  # slot " + std::to_string(slot) + "\n";
  out += "type = " + quoted(type) + "\n";
  if (kind != kindOfType(type) || type.empty()) out += "kind = " + quoted(kind) + "\n";
  const int last = scene.objectLastParam[slot];
  if (last != int(fields.size()) - 1) out += "lastParam = " + std::to_string(last) + "\n";
  for (int k = 0; k < kParamCount; ++k) {
    const float value = objectParam(k, slot);
    const bool labelled = k < int(fields.size());
    if (!labelled && value == 0.0f && !std::signbit(value)) continue;
    const std::string key = labelled ? tomlKey(fields[size_t(k)].label) : quoted(std::to_string(k));
    out += key + " = " + valueText(k, value, fields) + "\n";
  }
}

// "SOURCE line L, column C: " for a place in the text.
std::string placeText(const std::string& source, const toml::source_position& at) {
  return source + " line " + std::to_string(at.line) + ", column " + std::to_string(at.column) + ": ";
}

// Reads a node as a finite single; false when it is no number or none that fits a single.
bool readSingle(const toml::node& node, double offset, float& value) {
  const std::optional<double> number = node.is_number() ? node.value<double>() : std::nullopt;
  if (!number) return false;
  const double shifted = offset != 0 ? *number + offset : *number;  // -0 stays -0
  if (!std::isfinite(shifted)) return false;
  value = float(shifted);
  return std::isfinite(value);
}

// What a text scene reader needs at hand while it reads.
struct Reader {
  std::string source;
  std::string problem;  // the first problem found, with its place

  // Records a problem at a node; returns false for the caller to pass on.
  bool refuse(const toml::source_region& at, const std::string& what) {
    if (problem.empty()) problem = placeText(source, at.begin) + what;
    return false;
  }
};

// Reads the settings table.
bool readSettings(Reader& reader, const toml::table& table, TextScene& parsed) {
  for (auto&& [key, node] : table) {
    const std::string name(key.str());
    const SettingName* setting = nullptr;
    for (const SettingName& s : settingNames())
      if (sameFieldName(name, s.name)) setting = &s;
    if (setting == nullptr) {
      std::string names;
      for (const SettingName& s : settingNames()) names += (names.empty() ? "" : ", ") + s.name;
      return reader.refuse(key.source(), "no setting is named " + name + "; expected one of " + names);
    }
    const toml::array* list = node.as_array();
    if (setting->count > 1 && (list == nullptr || int(list->size()) != setting->count))
      return reader.refuse(node.source(), "expected " + name + " as a list of " + std::to_string(setting->count) + " numbers");
    for (int i = 0; i < setting->count; ++i) {
      const toml::node& item = setting->count > 1 ? *list->get(size_t(i)) : node;
      float value = 0;
      if (!readSingle(item, 0, value)) return reader.refuse(item.source(), "expected a finite number for " + name);
      if (setting->index >= 0) {
        parsed.settings.emplace_back(setting->index + i, value);
      } else if (value <= 0) {
        return reader.refuse(item.source(), "expected a positive number for " + name);
      } else {
        parsed.hasReactionBase = true;
        parsed.reactionBase = value;
      }
    }
  }
  return true;
}

// Reads a whole text as a parameter number 0..31; -1 when it is none.
int paramNumberOf(const std::string& text) {
  int k = -1;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), k);
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text.empty()) return -1;
  return k >= 0 && k < kParamCount ? k : -1;
}

// The labels of the fields as "X, Y, Wavelength, ...".
std::string labelsText(const std::vector<FieldInfo>& fields) {
  std::string text;
  for (const FieldInfo& f : fields) text += (text.empty() ? "" : ", ") + f.label;
  return text;
}

// Reads the value of parameter k: a number, or for a choice one of its entries by text.
bool readParam(Reader& reader, const toml::node& node, int k, const std::vector<FieldInfo>& fields,
               const std::string& label, float& value) {
  const std::vector<std::string> noChoices;
  const std::vector<std::string>& choices = k < int(fields.size()) ? fields[size_t(k)].choices : noChoices;
  if (const std::optional<std::string> text = node.value<std::string>(); text && !choices.empty()) {
    for (size_t i = 0; i < choices.size(); ++i)
      if (sameFieldName(*text, choices[i])) {
        value = float(i);
        return true;
      }
  }
  const double offset = k == 0 ? kCentreX : (k == 1 ? kCentreY : 0.0);
  if (readSingle(node, offset, value)) return true;
  std::string expected = "a finite number";
  for (size_t i = 0; i < choices.size(); ++i) expected += (i == 0 ? " or one of " : ", ") + quoted(choices[i]);
  return reader.refuse(node.source(), "expected " + expected + " for " + label);
}

// Reads the type, kind and last parameter of an object.
bool readObjectType(Reader& reader, const toml::table& table, TextSceneObject& object) {
  const toml::node* type = table.get("type");
  if (type == nullptr || !type->is_string()) {
    return reader.refuse(type != nullptr ? type->source() : table.source(), "expected type = one of " + typeNamesText());
  }
  object.type = *type->value<std::string>();
  object.kind = kindOfType(object.type);
  if (const toml::node* kind = table.get("kind")) {
    const std::optional<std::string> text = kind->value<std::string>();
    const bool fits = text && (object.kind.empty() ? (*text == "objetbmp" || object.type.empty()) : *text == object.kind);
    if (!fits)
      return reader.refuse(kind->source(), object.kind.empty() ? "expected kind = \"objetbmp\" for a bitmap object"
                                                               : "expected kind = " + quoted(object.kind) + " for " +
                                                                     quoted(object.type));
    object.kind = *text;
  }
  if (object.kind.empty() && !object.type.empty())
    return reader.refuse(type->source(), "there is no type " + quoted(object.type) +
                                             "; expected one of the panel's types, or kind = \"objetbmp\" for a bitmap object");
  if (object.type.size() >= size_t(kNameBytes))
    return reader.refuse(type->source(), "expected a type name of at most 32 characters");
  object.lastParam = int(fieldsOf(object.type, object.kind).size()) - 1;
  if (const toml::node* last = table.get("lastParam")) {
    const std::optional<int64_t> n = last->value_exact<int64_t>();
    if (!n || *n < 0 || *n >= kParamCount) return reader.refuse(last->source(), "expected lastParam = a whole number from 0 to 31");
    object.lastParam = int(*n);
  }
  return true;
}

// Reads one [[object]] table.
bool readObject(Reader& reader, const toml::table& table, int slot, TextSceneObject& object) {
  if (!readObjectType(reader, table, object)) return false;
  const std::vector<FieldInfo> fields = fieldsOf(object.type, object.kind);
  std::vector<bool> given(kParamCount, false);
  const std::string what = "slot " + std::to_string(slot) + " (" + object.type + ")";
  for (auto&& [key, node] : table) {
    const std::string name(key.str());
    if (name == "type" || name == "kind" || name == "lastParam") continue;
    int k = paramNumberOf(name);
    for (size_t i = 0; k < 0 && i < fields.size(); ++i)
      if (sameFieldName(name, fields[i].label)) k = int(i);
    if (k < 0)
      return reader.refuse(key.source(), what + " has no field " + name + "; expected one of " + labelsText(fields) +
                                             " or a parameter number 0 to 31");
    if (given[size_t(k)]) return reader.refuse(key.source(), what + ": " + name + " gives a field given before");
    given[size_t(k)] = true;
    if (!readParam(reader, node, k, fields, name, object.params[size_t(k)])) return false;
  }
  for (size_t k = 0; k < fields.size(); ++k) {
    if (given[k] || object.type.empty()) continue;
    if (k < size_t(kFirstTypeParam)) return reader.refuse(table.source(), what + ": expected a value for " + fields[k].label);
    object.params[k] = fields[k].defaultValue;  // a field left out takes the value a new object gets
  }
  return true;
}

// Reads the list of objects.
bool readObjects(Reader& reader, const toml::node& node, TextScene& parsed) {
  const toml::array* list = node.as_array();
  if (list == nullptr || !list->is_array_of_tables())
    return reader.refuse(node.source(), "expected the objects as [[object]] tables");
  if (list->size() > size_t(kMaxObjects))
    return reader.refuse(node.source(), "expected at most " + std::to_string(kMaxObjects) + " objects");
  for (const toml::node& item : *list) {
    TextSceneObject object;
    if (!readObject(reader, *item.as_table(), int(parsed.objects.size()) + 1, object)) return false;
    parsed.objects.push_back(object);
  }
  return true;
}

}  // namespace

// Text of a single that reads back to the same single: the shortest one.
std::string exactNumberText(float value) {
  if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0";
  char text[40];
  auto result = std::to_chars(text, text + sizeof text, value);
  std::string out(text, result.ptr);
  // The text is read as a double and then made a single; where that could
  // round differently, the single's exact double is written instead.
  if (std::isfinite(value) && float(std::strtod(out.c_str(), nullptr)) != value) {
    result = std::to_chars(text, text + sizeof text, double(value));
    out.assign(text, result.ptr);
  }
  return out;
}

// Text of parameter k of a slot as --set and a text scene take it.
std::string fieldSettingText(int k, int slot) {
  const std::string text = valueText(k, objectParam(k, slot), fieldsOf(scene.objectTypeName[slot], scene.objectKind[slot]));
  return text.front() == '"' ? text.substr(1, text.size() - 2) : text;
}

// Text of a field name as a TOML key: bare when it can be, else quoted.
std::string tomlKey(const std::string& name) {
  const bool bare = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
  });
  return bare ? name : quoted(name);
}

// Writes the object table and projectSettings as a text scene.
std::string sceneAsToml(const std::string& title) {
  std::string out = "# KELP scene: " + title + "\n";
  out += "# X and Y are cells from the grid's centre, as the panel shows them; wavelengths,\n"
         "# periods and durations are in steps. Fields are named by their panel labels (case\n"
         "# and blanks do not matter); settings and fields left out take their defaults.\n"
         "\n[settings]\n";
  for (const SettingName& s : settingNames()) {
    std::string value;
    for (int i = 0; i < s.count; ++i)
      value += (i > 0 ? ", " : "") + exactNumberText(s.index < 0 ? scene.reactionBase : projectSettings[s.index + i]);
    out += s.name + " = " + (s.count > 1 ? "[" + value + "]" : value) + "\n";
  }
  const float count = projectSettings[kCountIndex];
  const int objects = std::isfinite(count) ? int(std::clamp(std::nearbyint(count), 0.0f, float(kMaxObjects))) : 0;
  for (int slot = 1; slot <= objects; ++slot) writeObject(out, slot);
  return out;
}

// Reads and checks a text scene.
std::string parseTextScene(const std::string& text, const std::string& source, TextScene& parsed) {
  Reader reader{source, ""};
  toml::table root;
  try {
    root = toml::parse(text, source);
  } catch (const toml::parse_error& error) {
    return placeText(source, error.source().begin) + std::string(error.description());
  }
  TextScene read;
  for (auto&& [key, node] : root) {
    const std::string name(key.str());
    if (name == "settings" && node.is_table()) {
      if (!readSettings(reader, *node.as_table(), read)) return reader.problem;
    } else if (name == "object") {
      if (!readObjects(reader, node, read)) return reader.problem;
    } else {
      reader.refuse(key.source(), "expected a [settings] table or [[object]] tables, not " + name);
      return reader.problem;
    }
  }
  parsed = read;
  return "";
}

// Stores a checked text scene into the object table and projectSettings.
void storeTextScene(const TextScene& parsed) {
  fillProjectSettings(scene);
  for (int slot = 1; slot < kSlotCount; ++slot) {  // slot 0 keeps what the defaults put there
    setObjectTypeName(slot, "");
    setObjectKind(slot, "");
    scene.objectLastParam[slot] = 0;
    scene.objectSelected[slot] = 0;
    for (int k = 0; k < kParamCount; ++k) objectParam(k, slot) = 0.0f;
  }
  if (parsed.hasReactionBase) scene.reactionBase = parsed.reactionBase;
  for (const auto& [index, value] : parsed.settings) {
    projectSettings[index] = value;
    if (index == kCurrentIndex) projectSettings[kLastCurrentIndex] = value;
  }
  projectSettings[kCountIndex] = float(parsed.objects.size());
  for (size_t i = 0; i < parsed.objects.size(); ++i) {
    const int slot = int(i) + 1;
    const TextSceneObject& object = parsed.objects[i];
    setObjectTypeName(slot, object.type);
    setObjectKind(slot, object.kind);
    scene.objectLastParam[slot] = object.lastParam;
    for (int k = 0; k < kParamCount; ++k) objectParam(k, slot) = object.params[size_t(k)];
  }
}

// Reads a file as a text scene.
std::string readTextSceneFile(const std::string& path, TextScene& parsed) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return path + ": the file cannot be read";
  return parseTextScene(std::string(bytes.begin(), bytes.end()), path, parsed);
}

// Reads a project's five files as they are stored and writes them as a text scene.
std::string projectFilesAsToml(const std::string& sv1Path, const std::string& title, std::string& text) {
  std::memset(scene.objectTypeName, 0, sizeof scene.objectTypeName);
  std::memset(scene.objectKind, 0, sizeof scene.objectKind);
  std::memset(scene.objectLastParam, 0, sizeof scene.objectLastParam);
  std::memset(scene.objectParams, 0, sizeof scene.objectParams);
  std::fill(std::begin(projectSettings), std::end(projectSettings), 0.0f);
  const std::string problem = readProjectFilesAt(sv1Path);
  if (!problem.empty()) return sv1Path + ": " + problem;
  text = sceneAsToml(title);
  return "";
}

// Loads a text scene file as a project loads.
bool loadTextSceneAt(const std::string& path) {
  TextScene parsed;
  const std::string problem = readTextSceneFile(path, parsed);
  if (!problem.empty()) {
    showMessage("Text scene refused: " + problem);
    return false;
  }
  loadStoredScene([&parsed] { storeTextScene(parsed); });
  const size_t slash = path.find_last_of('/');
  showMessage("Text scene " + (slash == std::string::npos ? path : path.substr(slash + 1)) + " loaded");
  return true;
}

// Writes the scene as it is now into a text scene file.
std::string writeTextSceneAt(const std::string& path, const std::string& title) {
  fillProjectSettings(scene);
  const std::string text = sceneAsToml(title);
  const std::string temporary = path + ".tmp";
  if (fileExists(temporary)) fileRemove(temporary);
  const int handle = fileCreateNew(temporary);
  if (handle < 0) return "the file cannot be created";
  const bool written = fileWrite(handle, 0, text.data(), text.size());
  if (!fileClose(handle) || !written || !fileRename(temporary, path)) {
    fileRemove(temporary);
    return "the file could not be written";
  }
  return "";
}

}  // namespace kelp
