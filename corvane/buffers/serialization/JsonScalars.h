#pragma once
// The text forms that the JSON codec gives to values JSON has no type for, and its quoting of
// text, which the proxy generator shares for string literals (their escapes are the same). Every
// parser throws FormatException on text that is not exactly its form.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/core/DateTime.h>
#include <corvane/core/TypeInfo.h>

namespace Corvane::JsonScalars {

/// ISO 8601 with up to seven fraction digits: "2024-01-02T03:04:05.5Z" for UTC, with the local
/// offset ("+08:00") for local time, without a suffix for an unspecified kind.
std::string FormatDate(const DateTime& value);
/// Reads the date forms above, also a date alone and offsets without a colon. "Z" gives UTC; an
/// offset gives the same instant in this machine's local time; no suffix gives an unspecified kind.
DateTime ParseDate(std::string_view text);

/// "[-][d.]hh:mm:ss[.fffffff]".
std::string FormatTimeSpan(TimeSpan value);
/// Reads "[-][d.]hh:mm[:ss[.f...]]", at most seven fraction digits.
TimeSpan ParseTimeSpan(std::string_view text);

/// Standard Base64 text to bytes; FormatException naming the JSON byte array otherwise.
std::vector<uint8_t> FromBase64(std::string_view text);

/// Appends `text` to `out` between double quotes, with the escapes JSON requires (\" \\ \b \f \n
/// \r \t and \u00XX for other control characters); ill-formed UTF-8 becomes U+FFFD.
void AppendQuoted(std::string_view text, std::string& out);

/// The UTF-8 text of one UTF-16 code unit (U+FFFD for a lone surrogate).
std::string FormatChar(char16_t value);
/// The one UTF-16 code unit that `text` encodes.
char16_t ParseChar(std::string_view text);

/// The name of the enumeration member that `value` holds, or its number when no member has it.
std::string EnumName(const TypeInfo& type, const void* value);

}  // namespace Corvane::JsonScalars
