// The scene object table and the one way objects enter it.
#include "scene/objects.h"

#include <cstring>

#include "core/loop.h"
#include "render/status.h"

namespace kelp {

// Copies a text into a fixed 33-byte name, cut to 32 characters.
static void storeName(char (&field)[kNameBytes], const std::string& text) {
  size_t n = text.size() < kNameBytes - 1 ? text.size() : kNameBytes - 1;
  std::memset(field, 0, kNameBytes);
  std::memcpy(field, text.data(), n);
}

// Stores a slot's type name.
void setObjectTypeName(int slot, const std::string& name) { storeName(scene.objectTypeName[slot], name); }

// Stores a slot's kind.
void setObjectKind(int slot, const std::string& kind) { storeName(scene.objectKind[slot], kind); }

// Whether a slot's type name equals a text.
bool typeIs(int slot, const char* name) { return std::strncmp(scene.objectTypeName[slot], name, kNameBytes) == 0; }

// Whether a slot's kind equals a text.
bool kindIs(int slot, const char* kind) { return std::strncmp(scene.objectKind[slot], kind, kNameBytes) == 0; }

// Whether the table has a free slot; when it has none, says so on the status line.
bool tableHasRoom() {
  if (scene.objectCount < kMaxObjects) return true;
  showMessage(kTableFullText);
  return false;
}

// Adds an object at the end of the table; a full table keeps every object it holds.
int addObject(const std::string& typeName, const std::string& kind) {
  if (!tableHasRoom()) return 0;
  const int slot = ++scene.objectCount;
  setObjectTypeName(slot, typeName);
  setObjectKind(slot, kind);
  return slot;
}

}  // namespace kelp
