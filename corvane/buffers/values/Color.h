#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// A colour of four bytes: alpha (255 is opaque), red, green and blue.
struct Color {
  uint8_t A = 0;
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;

  static Color FromArgb(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue) {
    return Color{alpha, red, green, blue};
  }
  static Color FromRgb(uint8_t red, uint8_t green, uint8_t blue) { return Color{255, red, green, blue}; }
  /// The colour of a 32-bit value: alpha in the top byte, then red, green and blue.
  static Color FromArgb(uint32_t argb) {
    return Color{static_cast<uint8_t>(argb >> 24), static_cast<uint8_t>(argb >> 16),
                 static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb)};
  }
  /// A named colour: the sixteen basic web colours, "Orange" and "Transparent", in any case.
  static std::optional<Color> FromName(std::string_view name);

  friend bool operator==(const Color&, const Color&) = default;

  static void Describe(TypeBuilder<Color>& type) {
    type.Name("Color").Namespace("System.Drawing").ValueType();
  }
};

}  // namespace Corvane
