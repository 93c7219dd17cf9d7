// Every setting's start-up value: resetDefaults reaches the settings of
// every module, so it sits at the program's top.
#pragma once

namespace kelp {

// Builds the tables and gives every setting its start-up value.
void resetDefaults();
// Centres the view on the grid for the current zoom level.
void centreView();

}  // namespace kelp
