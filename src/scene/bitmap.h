// Bitmap objects: a BMP mask of 800 x 800 pixels whose blue component
// becomes the reaction index of an 800 x 800 cell square of the IndexMap.
// A mask (imagesbmp/ + name + ".bmp" in the shipped data) is converted into
// its object file name + ".obj" in the user's objs/ folder when imported and at every project load; the medium rebuild draws each
// object from that file. Owns the one mask buffer of the program.
#pragma once

#include <string>

namespace kelp {

constexpr int kMaskSide = 801;             // buffer rows and columns, 0..800
constexpr int kMaskDrawn = 800;            // rows and columns sampled and drawn
constexpr int kMaskFileEntries = 640001;   // floats an object file holds

extern float maskBuffer[kMaskSide * kMaskSide];  // row-major, values 0..1

// Converts a picture into an object file; false (nothing written) when the
// picture cannot be read or the file cannot be written. Paths are absolute
// or relative to the shipped data's folder, for this and readMaskFile.
bool sampleMask(const std::string& picturePath, const std::string& objectPath);
// Reads an object file into maskBuffer; false (buffer unchanged) when unreadable.
bool readMaskFile(const std::string& objectPath);
// Imports the picture "imagesbmp/" + name + ".bmp" as a new bitmap object
// in the middle of the view; a picture that cannot be read adds nothing and
// the status line says so.
void importMaskNamed(const std::string& name);
// Regenerates the object file of every bitmap object of the table.
void convertBitmapMasks();
// Draws the bitmap object of a slot into the IndexMap (rebuildMedium calls
// it for every slot of kind "objetbmp", in slot order).
void drawBitmapObject(int slot);
// Whether a mask name builds paths inside its folders (not empty, no
// separator, no parent-folder reference).
bool isMaskName(const std::string& name);

}  // namespace kelp
