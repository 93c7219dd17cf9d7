// Fuzzes the picture decoder (BMP and block pictures): the start-up
// pictures, the button bitmaps and the masks all come through it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  kelp::Image image;
  if (kelp::decodePicture(bytes, image)) {
    // A decoded picture holds exactly its pixels.
    if (image.width <= 0 || image.height <= 0 ||
        image.pixels.size() != static_cast<size_t>(image.width) * image.height)
      __builtin_trap();
  }
  return 0;
}
