// Every setting's start-up value: resetDefaults reaches the settings of
// every module below the ui, so it sits here.
#pragma once

namespace kelp {

// Builds the tables and gives every setting its start-up value.
void resetDefaults();
// Centres the view on the grid for the current zoom level.
void centreView();

}  // namespace kelp
