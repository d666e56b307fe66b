/*
 * Finds a colour by name with a linear search of a fixed table and builds it from the entry's
 * packed value.
 */
#include <corvane/buffers/values/Color.h>

#include <array>
#include <string_view>

#include <corvane/buffers/values/AsciiCase.h>

namespace Corvane {

namespace {

struct NamedColor {
  std::string_view name;
  uint32_t argb;
};

// The size must match the entries: too small does not compile, and too large adds entries with an
// empty name, which an empty `name` would match. 0xFFFFA500 unpacks to A 255, R 255, G 165, B 0.
constexpr std::array<NamedColor, 18> kNamedColors{{
    {"Transparent", 0x00FFFFFF},
    {"Black", 0xFF000000},
    {"Silver", 0xFFC0C0C0},
    {"Gray", 0xFF808080},
    {"White", 0xFFFFFFFF},
    {"Maroon", 0xFF800000},
    {"Red", 0xFFFF0000},
    {"Purple", 0xFF800080},
    {"Fuchsia", 0xFFFF00FF},
    {"Green", 0xFF008000},
    {"Lime", 0xFF00FF00},
    {"Olive", 0xFF808000},
    {"Yellow", 0xFFFFFF00},
    {"Navy", 0xFF000080},
    {"Blue", 0xFF0000FF},
    {"Teal", 0xFF008080},
    {"Aqua", 0xFF00FFFF},
    {"Orange", 0xFFFFA500},
}};

}  // namespace

std::optional<Color> Color::FromName(std::string_view name) {
  for (const auto& named : kNamedColors) {
    if (EqualsIgnoreAsciiCase(named.name, name)) return FromArgb(named.argb);
  }
  return std::nullopt;
}

}  // namespace Corvane
