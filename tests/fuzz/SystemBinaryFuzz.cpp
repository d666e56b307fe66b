// Reads the input as a system binary stream into several declared types. Whatever reads must
// write and read back to the same bytes; whatever fails must fail with a framework exception.

#include <corvane/buffers/serialization/SystemBinaryFormatter.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FuzzTypes.h"

namespace {

using namespace Corvane;

template <class T>
void ReadAs(std::span<const uint8_t> input) {
  const TypeInfo& type = TypeOf<T>();
  T value{};
  try {
    SystemBinaryFormatter::Deserialize(input, type, &value);
  } catch (const CorvaneException&) {
    return;
  }
  // One trip settles what other layouts say differently (references, null runs, replaced UTF-8);
  // after that the bytes must stay the same.
  std::vector<uint8_t> first = SystemBinaryFormatter::Serialize(type, &value);
  T again{};
  SystemBinaryFormatter::Deserialize(first, type, &again);
  if (SystemBinaryFormatter::Serialize(type, &again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> input(data, size);
  ReadAs<Fuzz::Member>(input);
  ReadAs<std::vector<Fuzz::Member>>(input);
  ReadAs<std::vector<std::optional<std::string>>>(input);
  ReadAs<std::vector<int32_t>>(input);
  ReadAs<Value>(input);
  ReadAs<std::string>(input);
  return 0;
}
