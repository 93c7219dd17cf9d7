// The table of object types: labels, units, defaults, choices and limits of
// every parameter of every type.
#include "scene/object_types.h"

#include <cstring>

#include "scene/objects.h"

namespace kelp {

// The position of a name is the number stored for the choice, so the order has to follow
// VariationProfile: Sinus 0, Linear 1, Square 2, Exp 3. The 3 after the names is the highest valid
// position, not the count. The table below keeps a pointer to this list.
const ChoiceList kVariationChoices{{"Sinus", "Linear", "Square", "Exp"}, 3, 2};
// Same order as PriorityMode, so "If >" is stored as 2. Only three names are used; the last place
// is null and the highest position is 2.
const ChoiceList kPriorityChoices{{"Off", "If <", "If >", nullptr}, 2, 0};
const ChoiceList kHalfCircleChoices{{"Off", "On", nullptr, nullptr}, 1, 0};

namespace {

// Parameters shared by the sources' signals.
constexpr ParamInfo wavelength(const char* label, float value) { return {label, "steps", value}; }
// Like its neighbours, this helper fixes only the unit text. Parameters that need a choice list or
// their own limits are written out in braces in the table instead.
constexpr ParamInfo amplitude(const char* label, float value) { return {label, "", value}; }
constexpr ParamInfo degrees(const char* label, float value) { return {label, "degrees", value}; }
constexpr ParamInfo cells(const char* label, float value) { return {label, "cells", value}; }
constexpr ParamInfo plain(const char* label, float value) { return {label, "", value}; }
// Labels are padded with blanks to a common width; paramLabel strips the padding.
constexpr ParamInfo kOffset{"     Offset ", "", 0};
constexpr ParamInfo kPolarity{" 0 +- 1+ 2- ", "", 0};
constexpr ParamInfo kTrigLevel{" Trig level ", "", 0};
// A function rather than a constant because the default differs by type: 10000 periods for most
// sources that have it, 100000 for "source FM".
constexpr ParamInfo duration(float periods) { return {"   Duration ", "periods", periods}; }

}  // namespace

// The position in a row is the parameter number, and the two empty entries hold the places of X
// and Y. In "source ponctuelle", for example, entry 2 is the wavelength, so its default 32 goes to
// objectParam(2, slot). Reordering a row therefore changes which stored parameter each label and
// default belongs to. The order of the rows matters too, since kBitmapObjectType must index the
// "objetbmp" row.
const ObjectType kObjectTypes[kObjectTypeCount] = {
    {"source ponctuelle", "source", PointSource::kLast,
     {{}, {}, wavelength(" Wavelength ", 32), amplitude("  Amplitude ", 1), degrees("      Phase ", 0), kOffset,
      kPolarity, kTrigLevel, duration(10000)}},
    {"sources alignees", "source", LineSource::kLast,
     {{}, {}, cells("      Width ", 200), degrees("     Inclin ", 90), wavelength(" Wavelength ", 16),
      amplitude("  Amplitude ", 0.075f), kOffset, kPolarity, plain(" Apod 0=Off ", 1)}},
    {"source circulaire", "source", CircularSource::kLast,
     {{}, {}, cells("   X radius ", 300), cells("   Y radius ", 300), {" Sources Nb ", "", 200, nullptr, 1, 512},
      wavelength(" WaveLength ", 96), {"  Rot.phase ", "degrees/step", 2}, degrees(" Ang.sector ", 180),
      degrees("     Inclin ", 0), amplitude("  Amplitude ", 0.1f), kOffset, kPolarity, kTrigLevel, duration(10000)}},
    {"source en translation", "source", TranslatingSource::kLast,
     {{}, {}, {"    X speed ", "cells/step", 0.25f}, {"    Y speed ", "cells/step", 0}, wavelength(" WaveLength ", 32),
      amplitude("  Amplitude ", 1), degrees("      Phase ", 0), kOffset, kPolarity, kTrigLevel, duration(10000)}},
    {"source en rotation", "source", RotatingSource::kLast,
     {{}, {}, cells("   X radius ", 64), cells("   Y radius ", 64), wavelength(" WavL.rotat ", 512),
      wavelength(" WaveLength ", 1024), amplitude("  Amplitude ", 2), degrees("      Phase ", 0), kOffset, kPolarity,
      kTrigLevel, duration(10000)}},
    {"source offset", "source", OffsetSource::kLast, {{}, {}, plain("     Offset ", 0.5f), kTrigLevel}},
    {"source AM", "source", AmSource::kLast,
     {{}, {}, wavelength(" WaveLength ", 16), amplitude(" Min Amplit ", 0), amplitude(" Max Amplit ", 2),
      wavelength(" Modul WavL ", 256), kOffset, kPolarity, kTrigLevel, duration(10000)}},
    {"source FM", "source", FmSource::kLast,
     {{}, {}, wavelength("  Min WaveL ", 16), wavelength("  Max WaveL ", 32), wavelength(" Modul WavL ", 1024),
      amplitude("  Amplitude ", 1), kOffset, kPolarity, kTrigLevel, duration(100000)}},
    {"surface parabolique", "objet", ParabolicMirror::kLast,
     {{}, {}, cells("   X radius ", 256), cells("   Y radius ", 128), degrees("     Inclin ", 270)}},
    {"surface circulaire", "objet", CircularSurface::kLast,
     {{}, {}, cells("   X radius ", 256), cells("   Y radius ", 256), degrees("     Inclin ", 0),
      plain("  Int index ", 0.25f), plain("  Ext index ", 1), {"  Variation ", "", 3, &kVariationChoices},
      {"   Priority ", "", 0, &kPriorityChoices}, {"Half circle ", "", 0, &kHalfCircleChoices}}},
    {"surface plane", "objet", PlaneSurface::kLast,
     {{}, {}, cells("      Width ", 1000), cells("     Lenght ", 500), degrees("     Inclin ", 0),
      plain("  Int index ", 0.25f), plain("  Ext index ", 1), {"  Variation ", "", 0, &kVariationChoices},
      {"   Priority ", "", 0, &kPriorityChoices}}},
    {"surface triangulaire", "objet", TriangularSurface::kLast,
     {{}, {}, cells("      Width ", 800), cells("     Lenght ", 2400), degrees("     Inclin ", 0),
      plain(" Reac index ", 0.5f), {"   Priority ", "", 1, &kPriorityChoices}}},
    {"attenuateur", "attenuateur", AttenuationArea::kLast,
     {{}, {}, cells("      Width ", 1200), degrees("     Inclin ", 0)}},
    {"observateur", "observ", ObserverProbe::kLast,
     {{}, {}, {"    X speed ", "cells/step", 0}, {"    Y speed ", "cells/step", 0}}},
    {"", "objetbmp", BitmapObject::kLast,
     {{}, {}, cells("      Width ", 800), cells("     Height ", 800), degrees("     Inclin ", 0),
      plain(" prio 1< 2> ", 1)}},
};

// The descriptor of a type name (bitmap objects are found by their kind).
const ObjectType* objectTypeNamed(const char* typeName) {
  // The bitmap row has an empty type name and is skipped, so an empty name finds nothing instead
  // of matching it.
  for (const ObjectType& t : kObjectTypes)
    if (t.typeName[0] != '\0' && std::strncmp(t.typeName, typeName, kNameBytes) == 0) return &t;
  // An unknown name gives null, which objectTypeOf passes on to its caller.
  return nullptr;
}

// The descriptor of a slot's object.
const ObjectType* objectTypeOf(int slot) {
  // The range is tested before the slot is used to index the scene's arrays.
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  // The kind has to be tested first, because the name search can never return the bitmap row.
  if (kindIs(slot, "objetbmp")) return &kObjectTypes[kBitmapObjectType];
  return objectTypeNamed(scene.objectTypeName[slot]);
}

// A label without the blanks around it.
std::string paramLabel(const ObjectType& type, int k) {
  // The table leaves the entries of X and Y empty, so their labels are supplied here.
  if (k == kParamX) return "X";
  if (k == kParamY) return "Y";
  // Numbers outside the type's own parameters give an empty label, and params is not read for
  // them.
  if (k < kFirstTypeParam || k > type.lastParam) return "";
  std::string text = type.params[k].label;
  const size_t first = text.find_first_not_of(' ');
  // Without this test an all-blank label would make substr throw, since npos lies past the end of
  // the text.
  if (first == std::string::npos) return "";
  // Blanks inside the label stay. For "      Phase " the first letter is at 6 and the last at 10,
  // so the length is 10 - 6 + 1 = 5.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Gives a new object its defaults and its last parameter.
void setTypeDefaults(int slot, const ObjectType& type) {
  // The last parameter is included. X and Y are not written, so placing the object is separate
  // from giving it defaults, and values beyond lastParam keep what they held.
  for (int k = kFirstTypeParam; k <= type.lastParam; ++k) objectParam(k, slot) = type.params[k].defaultValue;
  scene.objectLastParam[slot] = type.lastParam;
}

}  // namespace kelp
