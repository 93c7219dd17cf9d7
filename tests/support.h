// Shared set-up for the tests: the grid is allocated once for the whole
// run, and each case starts from the defaults with a cleared grid.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>

#include "scene/object_types.h"

namespace kelp {

// Allocates the grid if needed, opens the headless screen, resets every
// setting and the whole grid, lays the border, resets the region and
// forgets the history of edits.
void freshProgram();
// Adds an object of a type and kind with its position at cell (x, y); returns its slot.
int placeObject(const char* type, const char* kind, float x, float y);
// A parameter of an object by its name, and the value it gets: {PointSource::kDuration, 2}.
struct ParamValue {
  int k;
  float value;
};
// Puts an object of a type in the next slot at cell (x, y) with its type's
// defaults, then the given values; rebuilds nothing. Returns its slot.
int putObject(ObjectTypeId type, float x, float y, std::initializer_list<ParamValue> values = {});
// Hashes a rectangle of a plane (FNV-1a over the bits).
uint64_t hashPlane(const float* plane, int row0, int row1, int col0, int col1);
// Runs work while files may grow only to limit bytes: writes beyond it fail
// (EFBIG, SIGXFSZ ignored), as on a full disk; the limit is lifted after.
void runWithFileSizeLimit(uint64_t limit, const std::function<void()>& work);

}  // namespace kelp
