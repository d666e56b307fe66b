// Reads the input as an XML-RPC call document and every parameter as each of a set of types, and
// as a response document. Every failure must be a framework exception; what reads as a record
// must write again.

#include <corvane/core/DateTime.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/webrpc/xmlrpc/XmlDataTool.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Corvane;

struct Item {
  int32_t Id = 0;
  std::optional<std::string> Name;
  std::vector<double> Sizes;
  std::vector<Item> Parts;
  std::shared_ptr<Item> Next;
  static void Describe(TypeBuilder<Item>& type) {
    type.Name("Item");
    type.Field("Id", &Item::Id);
    type.Field("Name", &Item::Name);
    type.Field("Sizes", &Item::Sizes);
    type.Field("Parts", &Item::Parts);
    type.Field("Next", &Item::Next);
  }
};

template <class Read>
void Try(Read&& read) {
  try {
    read();
  } catch (const CorvaneException&) {
    // Refused input is fine; only other failures are faults.
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view xml(reinterpret_cast<const char*>(data), size);
  static const std::array<const TypeInfo*, 11> types{&TypeOf<int32_t>(),
                                                     &TypeOf<int8_t>(),
                                                     &TypeOf<int64_t>(),
                                                     &TypeOf<double>(),
                                                     &TypeOf<bool>(),
                                                     &TypeOf<std::string>(),
                                                     &TypeOf<DateTime>(),
                                                     &TypeOf<std::vector<uint8_t>>(),
                                                     &TypeOf<std::vector<int32_t>>(),
                                                     &TypeOf<Value>(),
                                                     &TypeOf<Item>()};
  Try([&] {
    XmlRpcCallDocument call(xml);
    (void)call.MethodName();
    for (size_t i = 0; i < call.ParamCount() && i < 4; ++i) {
      for (const TypeInfo* type : types) {
        Try([&] {
          Value value = call.ReadParam(i, *type);
          if (type == &TypeOf<Item>()) (void)XmlDataTool::CreateParam(value);
        });
      }
    }
  });
  for (const TypeInfo* type : types) Try([&] { (void)XmlDataTool::ReadResponse(xml, *type); });
  return 0;
}
