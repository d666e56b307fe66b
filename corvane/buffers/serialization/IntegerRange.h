#pragma once

#include <cstdint>
#include <optional>

#include <corvane/core/TypeInfo.h>

namespace Corvane {

/// The values an integer kind holds, for the range checks of the text readers.
struct IntegerRange {
  int64_t Min = 0;
  uint64_t Max = 0;

  /// The range of an integer kind; Char is the 16-bit code unit, other kinds are int64.
  static IntegerRange Of(TypeKind kind);

  bool Holds(int64_t value) const {
    return value >= Min && (value < 0 || static_cast<uint64_t>(value) <= Max);
  }
  bool Holds(uint64_t value) const { return value <= Max; }
  /// A whole number in range as the bits of the integer; null for a fraction or out of range.
  std::optional<int64_t> Whole(double number) const;
};

}  // namespace Corvane
