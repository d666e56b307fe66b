#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace Corvane {

/// One byte range of a "range" header: Start and Length, -1 when unset.
struct HttpRange {
  int64_t Start = -1;
  int64_t Length = -1;

  /// The first usable range of `rangeStr` for a resource of `size` bytes, or none. Pieces that are
  /// malformed, reversed or overflow are skipped; a suffix longer than the resource and an end past
  /// it are left to the caller to clamp.
  static std::optional<HttpRange> GetRange(std::string_view rangeStr, int64_t size);
  /// Every usable range, in order.
  static std::vector<HttpRange> GetRanges(std::string_view rangeStr, int64_t size);
};

}  // namespace Corvane
