// Reads the input as a FastBinary frame of several described types. Whatever reads must write and
// read back to the same bytes; whatever fails must fail with a framework exception.

#include <corvane/buffers/serialization/FastBinaryFormatter.h>

#include <cstdint>
#include <span>
#include <vector>

#include "FuzzTypes.h"

namespace {

using namespace Corvane;

std::vector<uint8_t> Frame(const TypeInfo& type, const void* value) {
  ByteBlock block(256);
  FastBinaryFormatter::Serialize(block, type, value);
  return block.ToArray();
}

template <class T>
void ReadAs(std::span<const uint8_t> input) {
  const TypeInfo& type = TypeOf<T>();
  T value{};
  try {
    FastBinaryFormatter::Deserialize(input, 0, type, &value);
  } catch (const CorvaneException&) {
    return;
  }
  // One trip through the writer settles what the wire form cannot hold (null against empty,
  // replaced UTF-8, skipped members); after that the bytes must stay the same.
  std::vector<uint8_t> first = Frame(type, &value);
  T again{};
  FastBinaryFormatter::Deserialize(first, 0, type, &again);
  if (Frame(type, &again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  ReadAs<Fuzz::Record>(input);
  ReadAs<Fuzz::Node>(input);
  ReadAs<Fuzz::IntList>(input);
  ReadAs<Fuzz::TextList>(input);
  ReadAs<Fuzz::TextMap>(input);
  ReadAs<Fuzz::NumberMap>(input);
  ReadAs<Fuzz::NestedList>(input);
  return 0;
}
