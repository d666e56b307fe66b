/*
 * Implements the stateless text helpers: blank handling, placeholder formatting, counting and
 * splitting, SHA-1, and hexadecimal and Base64 decoding. BlankLengthAt decides what counts as
 * blank; Trim applies it at both ends, and the blank test and the two separator splits build on
 * Trim. The decoders report malformed input by exception, while Format falls back to its input.
 */
#include <corvane/core/utility/StringExtension.h>

#include <charconv>
#include <climits>
#include <memory>

#include <fmt/args.h>
#include <fmt/format.h>
#include <openssl/evp.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

// The byte length of the Unicode blank that starts at `pos`, or 0 when none starts there.
size_t BlankLengthAt(std::string_view text, size_t pos) {
  auto byte = [&](size_t offset) -> unsigned {
    // Offsets past the end read as 0, which matches no later byte of a blank, so a character cut
    // off at the end is not taken for one.
    return pos + offset < text.size() ? static_cast<uint8_t>(text[pos + offset]) : 0u;
  };
  const unsigned b0 = byte(0);
  if (b0 == 0x20 || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
  const unsigned b1 = byte(1);
  if (b0 == 0xC2) return b1 == 0x85 || b1 == 0xA0 ? 2 : 0;  // U+0085, U+00A0
  const unsigned b2 = byte(2);
  if (b0 == 0xE1) return b1 == 0x9A && b2 == 0x80 ? 3 : 0;  // U+1680
  if (b0 == 0xE2 && b1 == 0x80) {                           // U+2000-U+200A, U+2028, U+2029, U+202F
    return (b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF ? 3 : 0;
  }
  if (b0 == 0xE2 && b1 == 0x81) return b2 == 0x9F ? 3 : 0;  // U+205F
  if (b0 == 0xE3) return b1 == 0x80 && b2 == 0x80 ? 3 : 0;  // U+3000
  return 0;
}

// The byte length of the Unicode blank that ends `text`, or 0.
size_t BlankLengthAtEnd(std::string_view text) {
  constexpr size_t kLongestBlank = 3;
  for (size_t length = 1; length <= kLongestBlank && length <= text.size(); ++length) {
    // Tries each start from the end backwards and accepts a blank only if it fills the rest
    // exactly. For U+3000 (E3 80 80) lengths 1 and 2 start on 80 and fail, and length 3 matches.
    if (BlankLengthAt(text, text.size() - length) == length) return length;
  }
  return 0;
}

std::string_view TrimAsciiBlanks(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::string NotHexText(std::string_view text) {
  return "“" + std::string(text) + "”不是有效的十六进制数。";
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::vector<std::string> TrimmedParts(std::string_view text, size_t at) {
  // A separator in first place counts as absent, but one at the end does not: "a=" gives "a" and
  // "". Text of blanks before the separator is also accepted and trims to "".
  if (at == std::string_view::npos || at == 0) return {};
  return {std::string(Trim(text.substr(0, at))), std::string(Trim(text.substr(at + 1)))};
}

template <class N>
std::string ToCharsText(N number) {
  std::array<char, 32> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

}  // namespace

std::string FormatArg::NumberText(int64_t number) {
  return ToCharsText(number);
}
std::string FormatArg::NumberText(uint64_t number) {
  return ToCharsText(number);
}
std::string FormatArg::NumberText(double number) {
  return ToCharsText(number);
}

std::string Format(std::string_view text, std::span<const FormatArg> args) {
  // Returns before fmt sees the text, so doubled braces stay doubled when there are no arguments.
  if (args.empty()) return std::string(text);
  try {
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    store.reserve(args.size(), 0);
    // The store refers to the strings inside `args`, which outlive the vformat call. Every
    // argument reaches fmt as text, so a numeric specifier such as "{0:d}" is an error and gives
    // `text` unchanged.
    for (const FormatArg& arg : args) store.push_back(fmt::string_view(arg.Text()));  // kept by reference
    return fmt::vformat(fmt::string_view(text.data(), text.size()), store);
  } catch (...) {
    return std::string(text);
  }
}

bool IsNullOrWhiteSpace(std::string_view text) {
  return Trim(text).empty();
}

std::string_view Trim(std::string_view text) {
  while (size_t length = BlankLengthAt(text, 0)) text.remove_prefix(length);
  while (size_t length = BlankLengthAtEnd(text)) text.remove_suffix(length);
  return text;
}

int HitStringCount(std::string_view text, std::string_view pattern) {
  // An empty pattern would be found at the same place for ever, since the search advances by the
  // pattern's length. That step also prevents overlaps: "aa" occurs once in "aaa".
  if (pattern.empty()) return 0;
  int count = 0;
  for (size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, at + pattern.size())) {
    ++count;
  }
  return count;
}

std::vector<std::string> SplitFirst(std::string_view text, char separator) {
  return TrimmedParts(text, text.find(separator));
}

std::vector<std::string> SplitLast(std::string_view text, char separator) {
  return TrimmedParts(text, text.rfind(separator));
}

std::array<uint8_t, 20> ToSha1(std::string_view text) {
  std::array<uint8_t, 20> digest{};
  unsigned int length = 0;
  if (EVP_Digest(text.data(), text.size(), digest.data(), &length, EVP_sha1(), nullptr) != 1) {
    throw InvalidOperationException("SHA-1摘要计算失败。");
  }
  return digest;
}

std::vector<uint8_t> ToUTF8Bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

std::vector<uint8_t> ByHexStringToBytes(std::string_view text, std::string_view separator) {
  std::string digits(text);
  if (!separator.empty()) {
    // The search resumes where the separator was cut out, so one formed across the cut is not
    // removed: taking "ab" out of "aabb" leaves "ab".
    for (size_t at = digits.find(separator); at != std::string::npos; at = digits.find(separator, at)) {
      digits.erase(at, separator.size());
    }
  }
  if (digits.size() % 2 != 0) throw FormatException("十六进制文本的位数必须为偶数。");
  std::vector<uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]);
    const int low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) throw FormatException(NotHexText(std::string_view(digits).substr(i, 2)));
    // "1F" gives 1 * 16 + 15 = 31.
    bytes.push_back(static_cast<uint8_t>(high * 16 + low));
  }
  return bytes;
}

int32_t ByHexStringToInt32(std::string_view text) {
  // Only truly empty text gives 0; text of blanks alone trims to no digits and ends in
  // FormatException.
  if (text.empty()) return 0;
  const std::string_view digits = TrimAsciiBlanks(text);
  // Parsed as unsigned so that all 32 bits can be used: "FFFFFFFF" reads as 4294967295 and returns
  // as -1. An unsigned parse also refuses a minus sign.
  uint32_t bits = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), bits, 16);
  if (error == std::errc::result_out_of_range) {
    throw OverflowException("“" + std::string(text) + "”超出32位整数的范围。");
  }
  if (error != std::errc() || end != digits.data() + digits.size()) throw FormatException(NotHexText(text));
  return static_cast<int32_t>(bits);
}

std::vector<uint8_t> ByBase64ToBytes(std::string_view text) {
  static const char* const kNotBase64 = "输入的文本不是有效的Base64编码。";
  std::unique_ptr<EVP_ENCODE_CTX, void (*)(EVP_ENCODE_CTX*)> context(EVP_ENCODE_CTX_new(),
                                                                     EVP_ENCODE_CTX_free);
  // EVP_DecodeUpdate takes its length as an int, so longer text has to be refused before the cast.
  if (text.size() > INT_MAX) throw FormatException(kNotBase64);
  if (!context) throw InvalidOperationException("Base64解码器创建失败。");
  // Four characters decode to at most three bytes, and the extra 3 leave room for an incomplete
  // group. "QUJD" reserves 6 bytes and is cut to the 3 decoded ones at the end.
  std::vector<uint8_t> bytes(text.size() / 4 * 3 + 3);
  int written = 0;
  int tail = 0;
  EVP_DecodeInit(context.get());
  const auto* input = reinterpret_cast<const unsigned char*>(text.data());
  // EVP_DecodeUpdate returns 0 when it has met the end of the data, which is no error, so only a
  // negative result fails. EVP_DecodeFinal then rejects input that stops inside a group of four.
  if (EVP_DecodeUpdate(context.get(), bytes.data(), &written, input, static_cast<int>(text.size())) < 0 ||
      EVP_DecodeFinal(context.get(), bytes.data() + written, &tail) != 1) {
    throw FormatException(kNotBase64);
  }
  bytes.resize(static_cast<size_t>(written) + static_cast<size_t>(tail));
  return bytes;
}

}  // namespace Corvane
