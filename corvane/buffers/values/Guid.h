#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// A 128-bit unique identifier. Its bytes are kept in the order its text shows them, so
/// "00112233-4455-6677-8899-aabbccddeeff" holds 0x00, 0x11, ... 0xff.
struct Guid {
  std::array<uint8_t, 16> Bytes{};

  /// A random (version 4) identifier.
  static Guid NewGuid();
  /// Reads 32 hexadecimal digits, bare or as 8-4-4-4-12 groups, optionally in braces or
  /// parentheses, with blanks around; FormatException for anything else.
  static Guid Parse(std::string_view text);
  /// The 8-4-4-4-12 form in lower-case hexadecimal.
  std::string ToString() const;

  friend bool operator==(const Guid&, const Guid&) = default;

  static void Describe(TypeBuilder<Guid>& type);
};

}  // namespace Corvane
