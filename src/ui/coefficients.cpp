// The three medium-wide coefficient commands: each asks for a number, clamps
// it and refills the grid with the new value. The border frame's kind is
// switched the same way, by a key instead of a prompt.
#include "ui/coefficients.h"

#include <algorithm>
#include <string>

#include "core/loop.h"
#include "engine/pml.h"
#include "engine/region.h"
#include "platform/platform.h"
#include "render/status.h"
#include "scene/attenuation.h"
#include "scene/medium.h"
#include "scene/resets.h"
#include "scene/scene.h"
#include "ui/editors.h"
#include "ui/prompt.h"

namespace kelp {

// Asks for a number with a prompt; true with the value and the text typed unless the prompt was cancelled.
static bool promptNumber(const char* question, double& value, std::string& typed) {
  statusText = question;
  if (!promptLine()) return false;
  typed = statusText;
  value = numberOfText(typed);
  return true;
}

// Says on the status line what a coefficient took when it is not the
// number typed: a text that is no number counts as 0, only the number at
// the start of a longer text counts, and a value outside lo..hi is held to it.
static void tellTaken(const char* what, const std::string& typed, double lo, double hi, double taken) {
  const double value = numberOfText(typed);
  std::string why;
  if (!startsWithNumber(typed)) why = "\"" + typed + "\" is no number and counts as 0";
  else if (!isWholeNumberText(typed)) why = "only the number at the start of \"" + typed + "\" counts";
  if (!(value >= lo && value <= hi))
    why += (why.empty() ? "" : "; ") + textOfDouble(value) + " is outside " + textOfDouble(lo) + " to " + textOfDouble(hi);
  if (!why.empty()) showMessage(std::string(what) + " " + textOfDouble(taken) + " taken: " + why);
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
  loop.simTime = 0.0f;
}

void applyBorderKind(int kind) {
  scene.borderKind = kind == kBorderPml ? kBorderPml : kBorderRamp;
  resetDampingMap();
  skipBorderFrame = 0;
  rebuildDamping();
}

void switchBorderKind() {
  applyBorderKind(scene.borderKind == kBorderPml ? kBorderRamp : kBorderPml);
  showMessage(scene.borderKind == kBorderPml ? "Border: perfectly matched layer" : "Border: absorbing ramp");
}

void setReactionCoefficient() {
  double v;
  std::string typed;
  if (!promptNumber("Enter a new reaction coefficient between 0.001 and 1", v, typed)) return;
  applyReactionCoefficient(v);
  tellTaken("Reaction coefficient", typed, 0.001, 1.0, std::clamp(v, 0.001, 1.0));
}

void setAttenuationCoefficient() {
  double v;
  std::string typed;
  if (!promptNumber("Enter a new attenuation coefficient between 0 and 1", v, typed)) return;
  applyAttenuationCoefficient(v);
  tellTaken("Attenuation coefficient", typed, 0.0, 1.0, scene.dampingFill);
}

void setDopplerCoefficient() {
  double v;
  std::string typed;
  if (!promptNumber("Enter a new coefficient v/c betwwen 0 and 3", v, typed)) return;
  applyDopplerCoefficient(v);
  tellTaken("Doppler coefficient v/c", typed, -3.0, 3.0, scene.dopplerVc);
}

}  // namespace kelp
