// Fuzzes the block-file reader that every project file goes through.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> out;
  if (kelp::decodeBlockFile(bytes, out) && out.size() + 5 > size) __builtin_trap();
  return 0;
}
