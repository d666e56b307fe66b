#pragma once
// Date and time texts by custom patterns, in the invariant culture. A pattern is made of:
//   yyyy (the year in four or more digits, padded to the run's length), yy (two digits), y;
//   MMMM and MMM (English month names), MM, M; dddd and ddd (English day names), dd, d;
//   HH, H (24-hour clock), hh, h (12-hour clock), mm, m, ss, s; tt (AM or PM), t (A or P);
//   f to fffffff (that many digits of the second's fraction), F to FFFFFFF (the same without
//   trailing zeros); text in single or double quotes and a character after a backslash stand for
//   themselves, and so does every other character.
// Stateless; use from any thread.

#include <optional>
#include <string>
#include <string_view>

#include <corvane/core/DateTime.h>

namespace Corvane {

class DateTimeFormat {
 public:
  DateTimeFormat() = delete;

  /// `value` written by `pattern`; ArgumentOutOfRangeException for ticks outside 0001-9999.
  static std::string Format(const DateTime& value, std::string_view pattern);
  /// Reads text written exactly by `pattern` (single-letter numbers take one or two digits, doubled
  /// ones two, a run of f exactly its length and of F at most its length); an unspecified kind.
  /// Null when the text does not fit or names no valid date.
  static std::optional<DateTime> TryParseExact(std::string_view text, std::string_view pattern);
  /// Reads the common forms: ISO 8601 ("2024-03-05", "2024-03-05T07:08:09.5Z", with an offset or
  /// a space for the T) and "yyyy/M/d" with an optional "H:m[:s]"; blanks around are allowed.
  /// FormatException for other text.
  static DateTime Parse(std::string_view text);
};

}  // namespace Corvane
