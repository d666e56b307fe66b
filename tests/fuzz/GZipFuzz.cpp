// Decompresses the input as gzip data, and checks that the input survives compression and that
// its compressed form cut short never passes as complete.

#include <corvane/buffers/checksums/GZip.h>
#include <corvane/core/Exceptions.h>

#include <cstdint>
#include <span>
#include <vector>

using namespace Corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  try {
    GZip::Decompress(input);
  } catch (const FormatException&) {
  }

  std::vector<uint8_t> packed = GZip::Compress(input);
  if (GZip::Decompress(packed) != std::vector<uint8_t>(input.begin(), input.end())) __builtin_trap();
  try {
    GZip::Decompress(std::span<const uint8_t>(packed).first(size % packed.size()));
    __builtin_trap();
  } catch (const FormatException&) {
  }
  return 0;
}
