// The three medium-wide coefficient commands of the toolbar.
#pragma once

namespace kelp {

// The three coefficient commands, split into their prompt and their effect.
void setReactionCoefficient();
void setAttenuationCoefficient();
void setDopplerCoefficient();
void applyReactionCoefficient(double value);
void applyAttenuationCoefficient(double value);
void applyDopplerCoefficient(double value);

}  // namespace kelp
