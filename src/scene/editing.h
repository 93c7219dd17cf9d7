// Selection and editing of objects: moving the view to the current object,
// and the copy, delete, order, move and turn commands.
#pragma once

namespace kelp {

// Moves the view so that the current object is in its middle.
void viewCurrentObject();

}  // namespace kelp
