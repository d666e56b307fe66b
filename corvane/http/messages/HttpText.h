#pragma once
// Text helpers of the HTTP messages: ASCII-only case folding and trimming, strict decimal and
// hexadecimal numbers, percent-encoding in its three forms and the date of the "date" header.
// Pure functions, safe from any thread; nothing depends on the locale.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane::HttpText {

std::string ToLower(std::string_view text);
std::string ToUpper(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string_view Trim(std::string_view text);
/// Splits at every `separator`, keeping empty pieces.
std::vector<std::string_view> Split(std::string_view text, char separator);
/// Splits at runs of blanks and tabs, dropping empty pieces.
std::vector<std::string_view> SplitBlanks(std::string_view text);
/// Splits at `separator` outside double quotes (a backslash escapes the next character).
std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator);
/// Removes one pair of surrounding double quotes.
std::string_view Unquote(std::string_view text);

/// A non-negative decimal number without sign or blanks around it that fits 63 bits.
std::optional<int64_t> ParseDecimal(std::string_view text);
/// A hexadecimal number of at most 15 digits, blanks around it allowed; none for anything else,
/// the empty text included.
std::optional<int64_t> ParseHex(std::string_view text);

/// Decodes each %XX; a malformed escape stays as it is, and "+" stays "+". The result may hold
/// any byte, NUL included.
std::string PercentDecode(std::string_view text);
/// PercentDecode, and "+" becomes a blank (form fields).
std::string FormDecode(std::string_view text);
/// Encodes control bytes, blanks, non-ASCII bytes and `alsoEncode`; a valid %XX stays as it is.
std::string EncodeTarget(std::string_view text, std::string_view alsoEncode = {});
/// Encodes everything except letters, digits and "-._~" (a query entry added through Query).
std::string EncodeComponent(std::string_view text);
/// The form URL-encoding of file names: letters, digits and "-_.!*()" stay, a blank becomes "+",
/// every other byte "%" and two lower-case hexadecimal digits.
std::string UrlEncodeFileName(std::string_view text);

/// True when the text holds CR, LF or NUL.
bool HasLineBreakOrNul(std::string_view text);
/// CR, LF and NUL become blanks.
std::string BlankLineBreaks(std::string_view text);

/// The RFC 1123 form of RFC 7231 in UTC, e.g. "Fri, 06 Mar 2026 09:05:07 GMT".
std::string HttpDate(std::chrono::system_clock::time_point time);

}  // namespace Corvane::HttpText
