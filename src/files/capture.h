// Captures of the whole grid as uncompressed 32-bit BMP files or as PNG
// files, coloured with the current colour mode: "c" + step + letters +
// ".BMP" or ".png" in the working folder. Owns the letter count of captures at the same step.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kelp {

extern int captureLetter;  // 0 for the first capture at a step count, +1 for each further one

// How a capture is written: a 32-bit BMP, or a PNG of the same pixels (8-bit RGB).
enum class CaptureFormat { kBmp, kPng };
// The text chunks every PNG capture carries: the program, and whatever the
// batch runner adds (the scene); keywords and texts as PNG takes them.
extern std::vector<std::pair<std::string, std::string>> captureTexts;

// Writes the whole grid as a picture and records the step.
void captureView(CaptureFormat format = CaptureFormat::kBmp);
// Name of a capture: "c" + step + letters + ".BMP", or ".png".
std::string captureFileName(long step, int letter, CaptureFormat format = CaptureFormat::kBmp);
// Colour of one grid cell in the capture at the current mode and zoom level.
uint32_t captureColour(int row, int col);

}  // namespace kelp
