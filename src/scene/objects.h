// The scene object table: parallel arrays over 1024 slots holding every
// source, surface, bitmap object, attenuation area and the observer. The
// arrays keep the layout the project files store: fixed 33-byte names, then
// per-slot integers, then 32 blocks of 1024 parameters.
#pragma once

#include <cstdint>
#include <string>

#include "scene/scene.h"

namespace kelp {

// Parameter k of a slot.
inline float& objectParam(int k, int slot) { return scene.objectParams[k][slot]; }
// Stores a type name, cut to 32 characters.
void setObjectTypeName(int slot, const std::string& name);
// Stores a kind, cut to 32 characters.
void setObjectKind(int slot, const std::string& kind);
// Whether a slot's type name is the given text.
bool typeIs(int slot, const char* name);
// Whether a slot's kind is the given text.
bool kindIs(int slot, const char* kind);
// The status text of an add refused by a full table.
constexpr const char* kTableFullText = "The scene is full: 1022 objects, no more can be added";
// Whether a slot is free for one more object; when none is, says so on the status line.
bool tableHasRoom();
// Takes the next slot and stores the names; returns the slot, or 0 (nothing
// added, the status line says why) when the table is full.
int addObject(const std::string& typeName, const std::string& kind);

}  // namespace kelp
