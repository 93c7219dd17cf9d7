// The three medium-wide coefficient commands: each asks for a number, clamps
// it and refills the grid with the new value.
#include "ui/coefficients.h"

#include <algorithm>

#include "core/loop.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "scene/medium.h"
#include "scene/resets.h"
#include "scene/scene.h"
#include "ui/prompt.h"

namespace kelp {

// Asks for a number with a prompt; true with the value unless the prompt was cancelled.
static bool promptNumber(const char* question, double& value) {
  statusText = question;
  if (!promptLine()) return false;
  value = numberOfText(statusText);
  return true;
}

// Sets the IndexMap value of plain medium from a reaction coefficient.
void applyReactionCoefficient(double value) {
  value = std::clamp(value, 0.001, 1.0);
  scene.indexFill = static_cast<float>(scene.reactionBase * value);
  resetIndexMap();
  rebuildMedium();
}

// Sets the DampingMap value of plain medium.
void applyAttenuationCoefficient(double value) {
  scene.dampingFill = static_cast<float>(std::clamp(value, 0.0, 1.0));
  resetDampingMap();
  rebuildDamping();
}

// Sets the Doppler drift of every source.
void applyDopplerCoefficient(double value) {
  scene.dopplerVc = static_cast<float>(std::clamp(value, -3.0, 3.0));
  scene.dopplerSpeed = kDopplerScale * scene.dopplerVc;
  clearActiveField();
  resetRegion();
  simTime = 0.0f;
}

void setReactionCoefficient() {
  double v;
  if (promptNumber("Enter a new reaction coefficient between 0.001 and 1", v)) applyReactionCoefficient(v);
}

void setAttenuationCoefficient() {
  double v;
  if (promptNumber("Enter a new attenuation coefficient between 0 and 1", v)) applyAttenuationCoefficient(v);
}

void setDopplerCoefficient() {
  double v;
  if (promptNumber("Enter a new coefficient v/c betwwen 0 and 3", v)) applyDopplerCoefficient(v);
}

}  // namespace kelp
