// Splits the input as a multipart form body and checks that every part's data lies inside the
// body and that failures are the documented exceptions.
//
// Input: [boundary length % 16 + 1][boundary][body...]

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/http/messages/MultifileCollection.h>

using namespace Corvane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t boundaryLength = data[0] % 16 + 1;
  if (size < 1 + boundaryLength) return 0;
  const std::string boundary(reinterpret_cast<const char*>(data + 1), boundaryLength);
  const std::vector<uint8_t> body(data + 1 + boundaryLength, data + size);
  try {
    size_t total = 0;
    for (const auto& file : MultifileCollection::Split(body, boundary)) {
      total += file->Data().size();
      if (file->Length() != static_cast<int64_t>(file->Data().size())) __builtin_trap();
      if (!file->Data().empty() &&
          std::search(body.begin(), body.end(), file->Data().begin(), file->Data().end()) == body.end())
        __builtin_trap();
    }
    if (total > body.size()) __builtin_trap();
  } catch (const CorvaneException&) {
  }
  return 0;
}
