// The settings record of a project: filled from the settings before a
// save, applied to them after a load with every value held to its valid
// range, and the object table made safe to use after a load.
#pragma once

#include "scene/scene.h"

namespace kelp {

// Fills projectSettings from a scene: every entry 0, then the settings of the record.
void fillProjectSettings(Scene& s);
// Applies projectSettings to a scene's settings, each value held to its range.
void applyProjectSettings(Scene& s);
// Sets currentObject from the record's last entry, held to 0..objectCount.
void applyLastCurrentObject(Scene& s);
// Keeps a loaded table usable: names end with a zero byte, parameters are
// finite, last-parameter indices are 0..31, slot 0 is unselected.
void sanitiseObjectTable(Scene& s);

}  // namespace kelp
