#include <corvane/buffers/serialization/XmlNames.h>

#include <cstdint>
#include <optional>

#include <corvane/buffers/Utf8.h>

namespace Corvane {

namespace {

struct Span {
  uint32_t first;
  uint32_t last;
};

constexpr Span kStartRanges[] = {
    {'A', 'Z'},       {'a', 'z'},       {'_', '_'},       {':', ':'},
    {0xC0, 0xD6},     {0xD8, 0xF6},     {0xF8, 0x2FF},    {0x370, 0x37D},
    {0x37F, 0x1FFF},  {0x200C, 0x200D}, {0x2070, 0x218F}, {0x2C00, 0x2FEF},
    {0x3001, 0xD7FF}, {0xF900, 0xFDCF}, {0xFDF0, 0xFFFD}, {0x10000, 0xEFFFF},
};
constexpr Span kMoreRanges[] = {
    {'-', '-'}, {'.', '.'}, {'0', '9'}, {0xB7, 0xB7}, {0x300, 0x36F}, {0x203F, 0x2040},
};

template <size_t N>
bool InRanges(uint32_t point, const Span (&ranges)[N]) {
  for (const auto& range : ranges) {
    if (point >= range.first && point <= range.last) return true;
  }
  return false;
}

}  // namespace

bool IsXmlName(std::string_view name) {
  if (name.empty()) return false;
  size_t at = 0;
  bool first = true;
  while (at < name.size()) {
    std::optional<uint32_t> point = Utf8::Next(name, at);
    if (!point) return false;
    bool allowed = InRanges(*point, kStartRanges) || (!first && InRanges(*point, kMoreRanges));
    if (!allowed) return false;
    first = false;
  }
  return true;
}

}  // namespace Corvane
