/*
 * Checks, repairs, encodes and decodes UTF-8. IsValid, Decode and Next all rely on SequenceLength
 * to judge one sequence at a time, so they agree on what is well-formed; Append works the other
 * way, from code point to bytes.
 */
#include <corvane/buffers/Utf8.h>

#include <cstdint>
#include <cstring>

namespace Corvane::Utf8 {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 when it is ill-formed.
size_t SequenceLength(std::string_view text, size_t at) {
  auto byte = [&](size_t i) { return static_cast<uint8_t>(text[at + i]); };
  // The bounds test comes first, so a sequence cut off by the end of the text counts as ill-formed
  // and is not read past.
  auto continuation = [&](size_t i) { return at + i < text.size() && (byte(i) & 0xC0) == 0x80; };
  uint8_t lead = byte(0);
  if (lead < 0x80) return 1;
  // Covers stray continuation bytes (80 to BF) and the leads C0 and C1, which could only start
  // overlong forms.
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return continuation(1) ? 2 : 0;
  if (lead < 0xF0) {
    if (!continuation(1) || !continuation(2)) return 0;
    if (lead == 0xE0 && byte(1) < 0xA0) return 0;   // overlong
    if (lead == 0xED && byte(1) >= 0xA0) return 0;  // surrogate
    return 3;
  }
  if (lead < 0xF5) {
    if (!continuation(1) || !continuation(2) || !continuation(3)) return 0;
    if (lead == 0xF0 && byte(1) < 0x90) return 0;   // overlong
    if (lead == 0xF4 && byte(1) >= 0x90) return 0;  // past U+10FFFF
    return 4;
  }
  return 0;
}

// Bytes of an ill-formed sequence that one U+FFFD stands for: the lead and any continuation bytes
// that could still have belonged to it.
size_t InvalidLength(std::string_view text, size_t at) {
  // Starts at 1 so that Decode always advances. E2 82 followed by 41 gives 2, and the 41 is then
  // decoded as a letter; a stray 80 gives 1.
  size_t length = 1;
  while (at + length < text.size() && length < 4 &&
         (static_cast<uint8_t>(text[at + length]) & 0xC0) == 0x80 && static_cast<uint8_t>(text[at]) >= 0xC2 &&
         static_cast<uint8_t>(text[at]) < 0xF5) {
    ++length;
  }
  return length;
}

}  // namespace

bool IsValid(std::string_view text) {
  size_t at = 0;
  // Plain ASCII, eight bytes at a time.
  for (uint64_t word = 0; at + sizeof(word) <= text.size(); at += sizeof(word)) {
    std::memcpy(&word, text.data() + at, sizeof(word));
    // A set top bit marks a non-ASCII byte. The position stays at the start of this word, which is
    // a sequence boundary because everything before it was single bytes.
    if ((word & 0x8080808080808080ULL) != 0) break;
  }
  while (at < text.size()) {
    size_t length = SequenceLength(text, at);
    if (length == 0) return false;
    at += length;
  }
  return true;
}

std::string Decode(std::string_view text) {
  if (IsValid(text)) return std::string(text);
  std::string decoded;
  // Only a first guess: one bad byte can become three, and the string grows if needed.
  decoded.reserve(text.size() + 8);
  for (size_t at = 0; at < text.size();) {
    size_t length = SequenceLength(text, at);
    if (length == 0) {
      decoded.append(kReplacement);
      at += InvalidLength(text, at);
    } else {
      decoded.append(text.substr(at, length));
      at += length;
    }
  }
  return decoded;
}

void Append(uint32_t codePoint, std::string& out) {
  if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) {
    out += kReplacement;
  } else if (codePoint < 0x80) {
    out += static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    // U+00E9 gives C3 A9: the top bits 3 go into the lead, the low six bits 29 into the
    // continuation byte.
    out += static_cast<char>(0xC0 | (codePoint >> 6));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    // U+20AC gives E2 82 AC.
    out += static_cast<char>(0xE0 | (codePoint >> 12));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (codePoint >> 18));
    out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (codePoint & 0x3F));
  }
}

// Also returns null at the end of the text, so a caller tells the end from bad input by comparing
// the position with the size.
std::optional<uint32_t> Next(std::string_view text, size_t& at) {
  if (at >= text.size()) return std::nullopt;
  size_t length = SequenceLength(text, at);
  if (length == 0) return std::nullopt;
  // Payload mask of the lead byte, indexed by sequence length; entry 0 is never used because
  // length 0 has returned.
  constexpr uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
  uint32_t point = static_cast<uint8_t>(text[at]) & kLeadBits[length];
  // For C3 A9 the lead leaves 3, and (3 << 6) | 29 hex gives E9.
  for (size_t i = 1; i < length; ++i) point = (point << 6) | (static_cast<uint8_t>(text[at + i]) & 0x3F);
  at += length;
  return point;
}

}  // namespace Corvane::Utf8
