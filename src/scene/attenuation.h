// Attenuation areas: straight absorbing bands of 129 lines (a zero line and
// the 128-step damping ramp) in one of four orientations, drawn into the
// DampingMap by rebuildDamping. Owns skipBorderFrame.
#pragma once

namespace kelp {

extern int skipBorderFrame;  // 1 = rebuildDamping leaves the border frame alone (during drags)

// Adds an "attenuateur" beside the view centre and rebuilds the DampingMap.
void addAttenuationArea();
// Draws one area and writes its orientation (0, 90, 180 or 270) back into parameter 3.
void drawAttenuationArea(int slot);
// Orientation of a stored angle: 0, 90, 180 or 270.
int attenuationOrientation(float degrees);

}  // namespace kelp
