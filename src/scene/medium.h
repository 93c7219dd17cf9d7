// Rasterising the medium: the IndexMap rebuilt from the surfaces and bitmap
// objects, the DampingMap rebuilt from the border and the attenuation areas,
// and where new objects are placed.
#pragma once

namespace kelp {

// Fills the IndexMap and draws every medium object again in slot order.
void rebuildMedium();
// Fills the DampingMap, writes the border frame and every attenuation area.
void rebuildDamping();
// Places a new object beside the view centre.
void placeNewObject(int slot);

}  // namespace kelp
