// The settings record of a project: filled from the settings before a
// save, applied to them after a load with every value held to its valid
// range, and the object table made safe to use after a load.
#pragma once

namespace kelp {

// Fills projectSettings: every entry 0, then the settings of the record.
void fillProjectSettings();
// Applies projectSettings to the settings, each value held to its range.
void applyProjectSettings();
// Sets currentObject from the record's last entry, held to 0..objectCount.
void applyLastCurrentObject();
// Keeps a loaded table usable: names end with a zero byte, parameters are
// finite, last-parameter indices are 0..31, slot 0 is unselected.
void sanitiseObjectTable();

}  // namespace kelp
