// Reads the input as JSON text with the built-in codec, into a dynamic value, a table, a map, a
// list and a described record. Whatever reads must write and read back to the same text; whatever
// fails must fail with a framework exception.

#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>
#include <corvane/buffers/values/DataTable.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Corvane;

struct Entry {
  int32_t Id = 0;
  std::optional<std::string> Name;
  std::vector<double> Weights;
  std::map<std::string, int64_t> Counts;
  DateTime When;
  std::vector<Entry> Children;
  static void Describe(TypeBuilder<Entry>& type) {
    type.Name("Entry");
    type.Property("Id", &Entry::Id, [](Entry& e, int32_t v) { e.Id = v; });
    type.Property("Name", &Entry::Name,
                  [](Entry& e, std::optional<std::string> v) { e.Name = std::move(v); });
    type.Property("Weights", &Entry::Weights,
                  [](Entry& e, std::vector<double> v) { e.Weights = std::move(v); });
    type.Property("Counts", &Entry::Counts,
                  [](Entry& e, std::map<std::string, int64_t> v) { e.Counts = std::move(v); });
    type.Property("When", &Entry::When, [](Entry& e, DateTime v) { e.When = v; });
    type.Property("Children", &Entry::Children,
                  [](Entry& e, std::vector<Entry> v) { e.Children = std::move(v); });
  }
};

template <class T>
void ReadAs(std::string_view input) {
  T value{};
  try {
    JsonFastConverter::JsonFrom(input, TypeOf<T>(), &value);
  } catch (const CorvaneException&) {
    return;
  }
  // One trip settles what the text cannot hold (replaced UTF-8, dropped fractions of a second);
  // after that the text must stay the same.
  std::string first = JsonFastConverter::JsonTo(value);
  T again{};
  JsonFastConverter::JsonFrom(first, TypeOf<T>(), &again);
  if (JsonFastConverter::JsonTo(again) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  ReadAs<Value>(input);
  ReadAs<Entry>(input);
  ReadAs<DataTable>(input);
  ReadAs<std::map<std::string, std::string>>(input);
  ReadAs<std::vector<std::optional<int64_t>>>(input);
  return 0;
}
