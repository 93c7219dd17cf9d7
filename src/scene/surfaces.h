// The four surfaces: parabolic mirror, graded circle or half circle, graded
// plane layer and prism. Their add commands and their drawings into the
// IndexMap with the primitives of the medium module.
#pragma once

namespace kelp {

// Adds a "surface parabolique" beside the view centre.
void addParabolicMirror();
// Adds a "surface circulaire".
void addCircularSurface();
// Adds a "surface plane".
void addPlaneSurface();
// Adds a "surface triangulaire".
void addTriangularSurface();

// Draws the surface in a slot if its type name is one of the four; true if it was.
bool drawSurface(int slot);

// How the drawing of a slot meets the cells it writes.
struct SurfaceRule {
  bool draws;     // the slot holds a surface
  bool replaces;  // every write is under "Off": the cells it covers keep nothing of before
  bool positive;  // every value written is above 0, so no cell it writes ends at 0
};
// The rule of the surface in a slot; a slot holding no surface writes nothing (positive, not replacing).
SurfaceRule surfaceRule(int slot);
void drawParabolicMirror(int slot);
void drawCircularSurface(int slot);
void drawPlaneSurface(int slot);
void drawTriangularSurface(int slot);

}  // namespace kelp
