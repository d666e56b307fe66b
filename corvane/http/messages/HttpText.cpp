/*
 * Splits, trims, compares, decodes, encodes and formats the text of HTTP messages, without keeping
 * state between calls. Trimming and splitting return views into the caller's text, which must
 * outlive them, while decoding and encoding return new strings. The two decoders share Decode and
 * differ in their treatment of "+". The three encoders differ in what they leave alone, so they
 * can't be swapped for one another.
 */
#include <corvane/http/messages/HttpText.h>

#include <charconv>
#include <ctime>

namespace Corvane::HttpText {

namespace {

constexpr char kHexLower[] = "0123456789abcdef";
constexpr char kHexUpper[] = "0123456789ABCDEF";

// Changes ASCII letters alone, whatever the locale; bytes of a multi-byte character pass through
// untouched.
char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsAlnum(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
bool IsEscape(std::string_view text, size_t i) {
  // The length test comes first, so the two digits are read only when they exist: "%4" at the end
  // of a text is no escape.
  return i + 2 < text.size() && text[i] == '%' && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0;
}
void AppendEscaped(std::string& out, unsigned char c, const char* digits) {
  out.push_back('%');
  out.push_back(digits[c >> 4]);
  out.push_back(digits[c & 0x0F]);
}

std::string Decode(std::string_view text, bool plusIsBlank) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && IsEscape(text, i)) {
      out.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
      // Skips the two digits just used, so decoded output is never decoded again: "%2541" gives
      // "%41", not "A". A "%" without two hex digits is copied as it is.
      i += 2;
    } else if (plusIsBlank && text[i] == '+') {
      out.push_back(' ');
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::string ToLower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = Lower(c);
  return out;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = Upper(c);
  return out;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Gives at least one piece, so callers may use front() even on empty text. Empty pieces are kept:
// "a,,b" gives "a", "" and "b".
std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      pieces.push_back(text.substr(start));
      return pieces;
    }
    pieces.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

// Unlike Split, a run of blanks counts as one separator and no empty piece is made, so blank text
// gives an empty list.
std::vector<std::string_view> SplitBlanks(std::string_view text) {
  std::vector<std::string_view> pieces;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) pieces.push_back(text.substr(start, i - start));
  }
  return pieces;
}

std::vector<std::string_view> SplitOutsideQuotes(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Inside quotes a backslash shields the next character, so an escaped quote doesn't end the
    // quoted part. Split at ";", the text a="x;y";b gives a="x;y" and b.
    if (c == '\\' && quoted) {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == separator && !quoted) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(std::min(start, text.size())));
  return pieces;
}

std::string_view Unquote(std::string_view text) {
  // The size test keeps a lone quote from serving as both ends. Backslashes inside the quotes
  // stay.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::optional<int64_t> ParseDecimal(std::string_view text) {
  // Eighteen digits stay below the int64_t limit of about 9.2 * 10^18, so the loop can't overflow.
  // Leading zeros count towards the 18, and a sign is refused as a non-digit.
  if (text.empty() || text.size() > 18) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

std::optional<int64_t> ParseHex(std::string_view text) {
  text = Trim(text);
  // Fifteen hex digits fill at most 60 bits, so the value stays positive. "1A" gives 1 * 16 + 10 =
  // 26.
  if (text.empty() || text.size() > 15) return std::nullopt;
  int64_t value = 0;
  for (const char c : text) {
    const int digit = HexValue(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

std::string PercentDecode(std::string_view text) {
  return Decode(text, false);
}
std::string FormDecode(std::string_view text) {
  return Decode(text, true);
}

std::string EncodeTarget(std::string_view text, std::string_view alsoEncode) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Existing escapes stay and a stray "%" is encoded, so text that is already encoded isn't
    // encoded twice: "a b%20c" gives "a%20b%20c", and "100%" gives "100%25".
    const bool bad = c <= 0x20 || c >= 0x7F ||
                     alsoEncode.find(static_cast<char>(c)) != std::string_view::npos ||
                     (c == '%' && !IsEscape(text, i));
    if (bad) {
      AppendEscaped(out, c, kHexUpper);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

std::string EncodeComponent(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    // Here "%" is encoded like other reserved characters, so the input must be plain text: "a%20"
    // would become "a%2520".
    if (IsAlnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(ch);
    } else {
      AppendEscaped(out, c, kHexUpper);
    }
  }
  return out;
}

// Blanks become "+" and the hex digits are lower case, so "a b/c" gives "a+b%2fc", where
// EncodeComponent gives "a%20b%2Fc".
std::string UrlEncodeFileName(std::string_view text) {
  std::string out;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsAlnum(c) || c == '-' || c == '_' || c == '.' || c == '!' || c == '*' || c == '(' || c == ')') {
      out.push_back(ch);
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      AppendEscaped(out, c, kHexLower);
    }
  }
  return out;
}

bool HasLineBreakOrNul(std::string_view text) {
  // The explicit length 3 puts the NUL into the set; without it the view would end before the NUL.
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

std::string BlankLineBreaks(std::string_view text) {
  std::string out(text);
  for (auto& c : out) {
    // One blank replaces each character, so the length stays the same and a CR LF pair leaves two
    // blanks.
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  return out;
}

std::string HttpDate(std::chrono::system_clock::time_point time) {
  // The fixed English names keep the output independent of the locale. Their order matters:
  // tm_wday counts from 0 for Sunday and tm_mon from 0 for January.
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char text[40];
  std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday], utc.tm_mday,
                kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
  return text;
}

}  // namespace Corvane::HttpText
