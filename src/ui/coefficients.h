// The three medium-wide coefficient commands of the toolbar, and the
// border frame's kind, switched by a key.
#pragma once

namespace kelp {

// The three coefficient commands, split into their prompt and their effect.
void setReactionCoefficient();
void setAttenuationCoefficient();
void setDopplerCoefficient();
void applyReactionCoefficient(double value);
void applyAttenuationCoefficient(double value);
void applyDopplerCoefficient(double value);
// Sets the kind of the border frame (engine/pml.h) and lays the frame again.
void applyBorderKind(int kind);
// Switches the border frame between the damping ramp and the matched layer
// and says on the status line which one the scene has now.
void switchBorderKind();

}  // namespace kelp
