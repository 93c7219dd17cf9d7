// PNG through libpng. libpng reports errors by a long jump back to the
// call that set it up, so each call into it sits alone in a function that
// holds no object with a destructor; the bytes go through the file service
// by our own write function, and come from memory by our own read function.
#include "platform/png.h"

#include <png.h>

#include <csetjmp>
#include <cstring>

namespace kelp {

namespace {

constexpr uint32_t kMaxSide = 16384;  // pixels; larger pictures are refused
constexpr int kCompressionLevel = 3;  // zlib: most of the size gain for a small share of the time

// The bytes being decoded and how far the reader has come.
struct ReadSource {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

// Hands libpng the next bytes; a read past the end is an error.
void readFromMemory(png_structp png, png_bytep out, png_size_t count) {
  auto* source = static_cast<ReadSource*>(png_get_io_ptr(png));
  if (source->bytes->size() - source->at < count) png_error(png, "the picture is cut short");
  std::memcpy(out, source->bytes->data() + source->at, count);
  source->at += count;
}

// Keeps libpng's warnings to itself.
void ignoreWarning(png_structp, png_const_charp) {}

// Decodes into rows of 8-bit RGB; false on any error. Holds nothing that
// needs a destructor between the set-up of the jump and its use.
bool decodeRgb(png_structp png, png_infop info, ReadSource* source, std::vector<uint8_t>* rgb, uint32_t* width,
               uint32_t* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, readFromMemory);
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_read_info(png, info);
  png_set_expand(png);  // palette and low grey depths to 8 bits, tRNS to alpha
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  if (png_get_rowbytes(png, info) != size_t(*width) * 3) return false;
  rgb->resize(size_t(*width) * *height * 3);
  std::vector<png_bytep>* rows = new std::vector<png_bytep>(*height);  // freed below on both paths
  for (uint32_t y = 0; y < *height; ++y) (*rows)[y] = rgb->data() + size_t(y) * *width * 3;
  if (setjmp(png_jmpbuf(png))) {
    delete rows;
    return false;
  }
  png_read_image(png, rows->data());
  png_read_end(png, nullptr);
  delete rows;
  return true;
}

}  // namespace

// Whether bytes start with the PNG signature.
bool isPngBytes(const std::vector<uint8_t>& bytes) { return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0; }

// Decodes PNG bytes into an image.
bool decodePng(const std::vector<uint8_t>& bytes, Image& image) {
  image = Image{};
  if (!isPngBytes(bytes)) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  ReadSource source{&bytes, 0};
  std::vector<uint8_t> rgb;
  uint32_t width = 0, height = 0;
  const bool ok = info != nullptr && decodeRgb(png, info, &source, &rgb, &width, &height);
  png_destroy_read_struct(&png, &info, nullptr);
  if (!ok) return false;
  image.width = int(width);
  image.height = int(height);
  image.pixels.resize(size_t(width) * height);
  for (size_t i = 0; i < image.pixels.size(); ++i)
    image.pixels[i] = uint32_t(rgb[3 * i]) << 16 | uint32_t(rgb[3 * i + 1]) << 8 | rgb[3 * i + 2];
  return true;
}

// A PNG being written: libpng's state, the file and the row being packed.
struct PngWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  int file = -1;
  uint64_t at = 0;         // bytes written so far
  bool failed = false;     // a write failed; the picture is lost
  int width = 0;
  std::vector<uint8_t> rgb;  // one row, 3 bytes a pixel
};

namespace {

// Hands libpng's bytes to the file service.
void writeToFile(png_structp png, png_bytep data, png_size_t count) {
  auto* writer = static_cast<PngWriter*>(png_get_io_ptr(png));
  if (!writer->failed && !fileWrite(writer->file, writer->at, data, count)) writer->failed = true;
  writer->at += count;
}

// The file service gathers the bytes; nothing to flush here.
void flushNothing(png_structp) {}

// Writes the header and the text chunks; false on an error.
bool writeHeader(PngWriter* w, int height, png_text* texts, int textCount) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_set_write_fn(w->png, w, writeToFile, flushNothing);
  png_set_compression_level(w->png, kCompressionLevel);
  png_set_IHDR(w->png, w->info, png_uint_32(w->width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (textCount > 0) png_set_text(w->png, w->info, texts, textCount);
  png_write_info(w->png, w->info);
  return true;
}

// Writes one packed row; false on an error.
bool writeRow(PngWriter* w) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_write_row(w->png, w->rgb.data());
  return true;
}

// Writes the end of the picture; false on an error.
bool writeEnd(PngWriter* w) {
  if (setjmp(png_jmpbuf(w->png))) return false;
  png_write_end(w->png, nullptr);
  return true;
}

}  // namespace

// Starts a PNG at the start of an open file.
PngWriter* beginPng(int file, int width, int height, const PngTexts& texts) {
  if (width <= 0 || height <= 0 || uint32_t(width) > kMaxSide * 2 || uint32_t(height) > kMaxSide * 2) return nullptr;
  auto* w = new PngWriter;
  w->file = file;
  w->width = width;
  w->rgb.resize(size_t(width) * 3);
  w->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, ignoreWarning);
  w->info = w->png != nullptr ? png_create_info_struct(w->png) : nullptr;
  std::vector<png_text> chunks(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    chunks[i] = png_text{};
    chunks[i].compression = PNG_TEXT_COMPRESSION_NONE;
    chunks[i].key = const_cast<char*>(texts[i].first.c_str());
    chunks[i].text = const_cast<char*>(texts[i].second.c_str());
    chunks[i].text_length = texts[i].second.size();
  }
  if (w->info == nullptr || !writeHeader(w, height, chunks.data(), int(chunks.size())) || w->failed) {
    png_destroy_write_struct(&w->png, &w->info);
    delete w;
    return nullptr;
  }
  return w;
}

// Appends one row of pixels.
bool writePngRow(PngWriter* w, const uint32_t* row) {
  if (w->failed) return false;
  for (int x = 0; x < w->width; ++x) {
    w->rgb[size_t(x) * 3] = uint8_t(row[x] >> 16);
    w->rgb[size_t(x) * 3 + 1] = uint8_t(row[x] >> 8);
    w->rgb[size_t(x) * 3 + 2] = uint8_t(row[x]);
  }
  if (!writeRow(w)) w->failed = true;
  return !w->failed;
}

// Ends the picture and frees the writer.
bool endPng(PngWriter* w) {
  const bool ok = !w->failed && writeEnd(w) && !w->failed;
  png_destroy_write_struct(&w->png, &w->info);
  delete w;
  return ok;
}

}  // namespace kelp
