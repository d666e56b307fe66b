/*
 * Gives the value range of an integer kind and converts a double to an integer only when it is
 * whole and inside that range.
 */
#include <corvane/buffers/serialization/IntegerRange.h>

#include <cmath>
#include <limits>

namespace Corvane {

namespace {

// A signed lower and an unsigned upper bound together cover both extremes: int8 gives -128 and
// 127, uint64 gives 0 and 2^64 - 1.
template <class T>
constexpr IntegerRange RangeOf() {
  return {static_cast<int64_t>(std::numeric_limits<T>::min()),
          static_cast<uint64_t>(std::numeric_limits<T>::max())};
}

}  // namespace

IntegerRange IntegerRange::Of(TypeKind kind) {
  switch (kind) {
    case TypeKind::Int8:
      return RangeOf<int8_t>();
    case TypeKind::UInt8:
      return RangeOf<uint8_t>();
    case TypeKind::Int16:
      return RangeOf<int16_t>();
    case TypeKind::UInt16:
    case TypeKind::Char:
      return RangeOf<uint16_t>();
    case TypeKind::Int32:
      return RangeOf<int32_t>();
    case TypeKind::UInt32:
      return RangeOf<uint32_t>();
    case TypeKind::UInt64:
      return RangeOf<uint64_t>();
    default:
      return RangeOf<int64_t>();
  }
}

std::optional<int64_t> IntegerRange::Whole(double number) const {
  // 2^64 and -2^63 are exact doubles; a whole number between them converts exactly.
  constexpr double kTwoTo64 = 18446744073709551616.0;
  constexpr double kMinusTwoTo63 = -9223372036854775808.0;
  // NaN differs from its own trunc and fails the first test; infinities pass it and fail the
  // range.
  if (number != std::trunc(number) || !(number >= kMinusTwoTo63 && number < kTwoTo64)) return std::nullopt;
  if (number < 0) {
    auto whole = static_cast<int64_t>(number);
    if (!Holds(whole)) return std::nullopt;
    return whole;
  }
  auto whole = static_cast<uint64_t>(number);
  if (!Holds(whole)) return std::nullopt;
  // Above INT64_MAX the bits are kept: 2^63 comes back as INT64_MIN, and a caller working with
  // UInt64 has to cast it back.
  return static_cast<int64_t>(whole);
}

}  // namespace Corvane
