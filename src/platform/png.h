// PNG pictures through libpng: decoding a file's bytes into an image (grey,
// RGB, with or without alpha, any bit depth, all made 8-bit RGB), and
// writing a picture row by row into an open file of the file service,
// 8-bit RGB, with text chunks that picture readers skip.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace kelp {

// Whether bytes start with the PNG signature.
bool isPngBytes(const std::vector<uint8_t>& bytes);
// Decodes PNG bytes into an image; false (image emptied) when malformed or
// larger than 16384 pixels a side.
bool decodePng(const std::vector<uint8_t>& bytes, Image& image);

struct PngWriter;  // a PNG being written; its state is libpng's

// Text chunks of a PNG: keyword (1 to 79 Latin-1 characters) and text.
using PngTexts = std::vector<std::pair<std::string, std::string>>;

// Starts a PNG of width x height pixels at the start of an open file; null
// when it cannot be started. Rows follow from the top one down.
PngWriter* beginPng(int file, int width, int height, const PngTexts& texts);
// Appends one row of width pixels 0x00RRGGBB; false once a write failed.
bool writePngRow(PngWriter* png, const uint32_t* row);
// Ends the picture and frees the writer; false when any write failed.
bool endPng(PngWriter* png);

}  // namespace kelp
