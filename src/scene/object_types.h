// The object types: one descriptor per type, in one table. A descriptor
// names the type as the table stores it, its kind, its last parameter, and
// for each parameter from 2 on its panel label, unit, default, choice list
// and limits. Parameters 0 and 1 of every type are its position X and Y.
// The panel, the property editors, the add commands, the drive code,
// kelp-run's --set and the project record read the parameters by these
// names; nothing else writes a parameter number or a label.
#pragma once

#include <string>

namespace kelp {

// Parameters every type shares.
enum : int { kParamX = 0, kParamY = 1, kFirstTypeParam = 2 };

// The parameters of each type by name.
struct PointSource {
  enum : int { kWavelength = 2, kAmplitude, kPhase, kOffset, kPolarity, kTrigLevel, kDuration, kLast = kDuration };
};
struct LineSource {
  enum : int { kWidth = 2, kInclin, kWavelength, kAmplitude, kOffset, kPolarity, kApodisation, kLast = kApodisation };
};
struct RotatingSource {
  enum : int {
    kXRadius = 2, kYRadius, kTurnPeriod, kWavelength, kAmplitude, kPhase, kOffset, kPolarity, kTrigLevel, kDuration,
    kLast = kDuration
  };
};
struct TranslatingSource {
  enum : int {
    kXSpeed = 2, kYSpeed, kWavelength, kAmplitude, kPhase, kOffset, kPolarity, kTrigLevel, kDuration,
    kLast = kDuration
  };
};
struct CircularSource {
  enum : int {
    kXRadius = 2, kYRadius, kSourceCount, kWavelength, kTurnRate, kSector, kInclin, kAmplitude, kOffset, kPolarity,
    kTrigLevel, kDuration, kLast = kDuration
  };
};
struct AmSource {
  enum : int {
    kWavelength = 2, kMinAmplitude, kMaxAmplitude, kModulationPeriod, kOffset, kPolarity, kTrigLevel, kDuration,
    kLast = kDuration
  };
};
struct FmSource {
  enum : int {
    kMinWavelength = 2, kMaxWavelength, kModulationPeriod, kAmplitude, kOffset, kPolarity, kTrigLevel, kDuration,
    kLast = kDuration
  };
};
struct OffsetSource {
  enum : int { kOffset = 2, kTrigLevel, kLast = kTrigLevel };
};
struct ParabolicMirror {
  enum : int { kXRadius = 2, kYRadius, kInclin, kLast = kInclin };
};
struct CircularSurface {
  enum : int {
    kXRadius = 2, kYRadius, kInclin, kInsideIndex, kOutsideIndex, kVariation, kPriority, kHalfCircle,
    kLast = kHalfCircle
  };
};
struct PlaneSurface {
  enum : int { kWidth = 2, kLength, kInclin, kInsideIndex, kOutsideIndex, kVariation, kPriority, kLast = kPriority };
};
struct TriangularSurface {
  enum : int { kWidth = 2, kLength, kInclin, kIndex, kPriority, kLast = kPriority };
};
struct AttenuationArea {
  enum : int { kWidth = 2, kInclin, kLast = kInclin };
};
struct ObserverProbe {
  enum : int { kXSpeed = 2, kYSpeed, kLast = kYSpeed };
};
struct BitmapObject {
  enum : int { kWidth = 2, kHeight, kInclin, kPriority, kLast = kPriority };
};

// A fixed list of choices: entry i is stored as the value i.
struct ChoiceList {
  const char* entries[4];
  int last;     // index of the last entry
  int opening;  // entry a choice box shows first when the value matches none
};
extern const ChoiceList kVariationChoices;   // the index profile across a surface's edge
extern const ChoiceList kPriorityChoices;    // how a surface lays its index over what lies below
extern const ChoiceList kHalfCircleChoices;  // whether a circular surface is drawn half

// One parameter of a type: its panel label (12 characters), its unit, its
// default for a new object, its choices (null for a number) and the range
// the drive code holds it to (the whole line when it holds none).
struct ParamInfo {
  const char* label = nullptr;
  const char* unit = "";
  float defaultValue = 0;
  const ChoiceList* choices = nullptr;
  float low = -1e38f, high = 1e38f;
};

// One object type.
struct ObjectType {
  const char* typeName;  // as the table stores it; "" for bitmap objects, named after their picture
  const char* kind;      // "source", "objet", "objetbmp", "attenuateur", "observ"
  int lastParam;         // last parameter index the type uses
  ParamInfo params[14];  // indexed by parameter; 0 and 1 (X, Y) carry no label here
};

// The types, in the order of the table.
enum ObjectTypeId : int {
  kPointSourceType, kLineSourceType, kCircularSourceType, kTranslatingSourceType, kRotatingSourceType,
  kOffsetSourceType, kAmSourceType, kFmSourceType, kParabolicMirrorType, kCircularSurfaceType, kPlaneSurfaceType,
  kTriangularSurfaceType, kAttenuationAreaType, kObserverType, kBitmapObjectType, kObjectTypeCount
};
extern const ObjectType kObjectTypes[kObjectTypeCount];

// The descriptor of a type name; null for a name of no type.
const ObjectType* objectTypeNamed(const char* typeName);
// The descriptor of the object in a slot (bitmap objects by their kind); null for an empty slot.
const ObjectType* objectTypeOf(int slot);
// Label of parameter k of a type without its blanks: "X", "Y", "Wavelength", ...; "" past its last.
std::string paramLabel(const ObjectType& type, int k);
// Gives a new object of a type its defaults, parameters 2 to the last, and its last parameter.
void setTypeDefaults(int slot, const ObjectType& type);

}  // namespace kelp
