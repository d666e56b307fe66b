#include <corvane/sockets/config/CorvaneUtility.h>

#include <cstddef>

#include <corvane/sockets/config/AddressText.h>

namespace Corvane {

using detail::IsAsciiDigit;
using detail::IsAsciiLetter;

namespace {

constexpr size_t kIPv6Groups = 8;
constexpr size_t kMaxGroupDigits = 4;
constexpr unsigned kMaxIPv4Part = 255;
// Parts are read as 16-bit numbers, and a larger one is no part at all.
constexpr unsigned kMaxReadablePart = 65535;

bool IsWordCharacter(char c) {
  return IsAsciiLetter(c) || IsAsciiDigit(c) || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsLowerHex(char c) {
  return IsAsciiDigit(c) || (c >= 'a' && c <= 'f');
}

bool IsIPv4Part(std::string_view part) {
  if (part.empty()) return false;
  unsigned value = 0;
  for (char c : part) {
    if (!IsAsciiDigit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    if (value > kMaxReadablePart) return false;
  }
  return value <= kMaxIPv4Part;
}

/// The number of ":"-separated groups of 1 to 4 lower-case hexadecimal digits, or -1 when the text
/// is anything else. The empty text has no groups.
int CountGroups(std::string_view text) {
  if (text.empty()) return 0;
  int groups = 0;
  size_t start = 0;
  while (true) {
    size_t end = text.find(':', start);
    std::string_view group = text.substr(start, end == std::string_view::npos ? end : end - start);
    if (group.empty() || group.size() > kMaxGroupDigits) return -1;
    for (char c : group) {
      if (!IsLowerHex(c)) return -1;
    }
    ++groups;
    if (end == std::string_view::npos) return groups;
    start = end + 1;
  }
}

}  // namespace

bool CorvaneUtility::IsURL(std::string_view text) {
  size_t letters = 0;
  while (letters < text.size() && IsAsciiLetter(text[letters])) ++letters;
  if (letters == 0) return false;
  std::string_view rest = text.substr(letters);
  return rest.starts_with("://") && rest.size() > 3 && IsWordCharacter(rest[3]);
}

bool CorvaneUtility::IsIPv4(std::string_view text) {
  size_t start = 0;
  while (true) {
    size_t end = text.find('.', start);
    if (!IsIPv4Part(text.substr(start, end == std::string_view::npos ? end : end - start))) return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

bool CorvaneUtility::IsIPV6(std::string_view text) {
  size_t gap = text.find("::");
  if (gap == std::string_view::npos) return CountGroups(text) == static_cast<int>(kIPv6Groups);
  // "::" stands for at least one group, so the groups written around it number at most seven.
  int before = CountGroups(text.substr(0, gap));
  int after = CountGroups(text.substr(gap + 2));
  return before >= 0 && after >= 0 && before + after < static_cast<int>(kIPv6Groups);
}

}  // namespace Corvane
