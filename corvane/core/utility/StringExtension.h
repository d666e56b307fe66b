#pragma once
// Text helpers used across the framework. Text is UTF-8; "blank" means any Unicode white space
// (U+3000 and U+00A0 included). Numbers are parsed and printed without the C locale, whatever the
// host application sets. Every function is stateless and may be called from any thread.

#include <array>
#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace Corvane {

class TypeInfo;
class Value;

/// One argument of a "{n}" text, already turned into text. Null (nullptr, a null const char*, an
/// empty optional) prints as empty text.
class FormatArg {
 public:
  FormatArg(std::nullptr_t) {}   // NOLINT(google-explicit-constructor): arguments convert implicitly
  FormatArg(const char* text) {  // NOLINT(google-explicit-constructor)
    if (text != nullptr) m_text = text;
  }
  FormatArg(std::string_view text) : m_text(text) {}    // NOLINT(google-explicit-constructor)
  FormatArg(const std::string& text) : m_text(text) {}  // NOLINT(google-explicit-constructor)
  FormatArg(const std::optional<std::string>& text) {   // NOLINT(google-explicit-constructor)
    if (text) m_text = *text;
  }
  FormatArg(bool value) : m_text(value ? "True" : "False") {}  // NOLINT(google-explicit-constructor)
  FormatArg(char character) : m_text(1, character) {}          // NOLINT(google-explicit-constructor)
  template <class N>
  requires(std::integral<N> && !std::same_as<N, bool> && !std::same_as<N, char>) ||
      std::floating_point<N> FormatArg(N number)
      : m_text(NumberText(number)) {}  // NOLINT(google-explicit-constructor)

  const std::string& Text() const noexcept { return m_text; }

 private:
  static std::string NumberText(int64_t number);
  static std::string NumberText(uint64_t number);
  static std::string NumberText(double number);
  template <class N>
  static std::string NumberText(N number) {
    if constexpr (std::floating_point<N>) {
      return NumberText(static_cast<double>(number));
    } else if constexpr (std::is_signed_v<N>) {
      return NumberText(static_cast<int64_t>(number));
    } else {
      return NumberText(static_cast<uint64_t>(number));
    }
  }

  std::string m_text;
};

/// Fills the "{0}", "{1}"... placeholders of `text` with `args`; "{{" and "}}" stand for braces.
/// Arguments are inserted as they are, never read as placeholders themselves. No arguments, a
/// placeholder without argument or a malformed text give `text` unchanged; this never throws.
std::string Format(std::string_view text, std::span<const FormatArg> args);
inline std::string Format(std::string_view text, std::initializer_list<FormatArg> args) {
  return Format(text, std::span<const FormatArg>(args.begin(), args.size()));
}

/// Text that may be null, for the null-aware tests below.
template <class T>
concept NullableText = std::same_as<std::remove_cvref_t<T>, std::optional<std::string>>;

inline bool IsNullOrEmpty(std::string_view text) {
  return text.empty();
}
template <NullableText T>
bool IsNullOrEmpty(const T& text) {
  return !text || text->empty();
}
/// True for empty text and text of blanks only.
bool IsNullOrWhiteSpace(std::string_view text);
template <NullableText T>
bool IsNullOrWhiteSpace(const T& text) {
  return !text || IsNullOrWhiteSpace(*text);
}
/// True when the text holds something other than blanks.
inline bool HasValue(std::string_view text) {
  return !IsNullOrWhiteSpace(text);
}
template <NullableText T>
bool HasValue(const T& text) {
  return text && HasValue(*text);
}

/// `text` without its leading and trailing blanks.
std::string_view Trim(std::string_view text);

/// Converts `text` to a value of `type`: bool, the integer and floating-point numbers, char,
/// string, described enumerations (member name in any case, or number) and optionals of these.
/// Empty text gives null. Returns false, with `value` null, when the text does not convert.
bool ConvertSimpleType(std::string_view text, const TypeInfo& type, Value& value);
/// As ConvertSimpleType; a null `type` gives the text itself. For a list type the text is split
/// at any of `splits` (by default ' ', ';', '-' and '/') and each part converted to the element
/// type; an empty part gives the element's default.
bool TryParseToType(std::string_view text, const TypeInfo* type, Value& value,
                    std::optional<std::string_view> splits = std::nullopt);
/// As ConvertSimpleType, but throws InvalidOperationException: "无法转换成类型：" when the type has
/// no conversion from text, " 类型转换出错：" (with the cause as inner error) when the text does not
/// convert.
Value ParseToType(std::string_view text, const TypeInfo& type);

/// The number of non-overlapping occurrences of `pattern`, counted from the left; 0 for an empty
/// pattern.
int HitStringCount(std::string_view text, std::string_view pattern);

/// The trimmed text before and after the first `separator`; empty when the separator is absent or
/// stands first.
std::vector<std::string> SplitFirst(std::string_view text, char separator);
/// As SplitFirst, at the last `separator`.
std::vector<std::string> SplitLast(std::string_view text, char separator);
/// The pieces between the matches of the regular expression `pattern` (ECMAScript syntax), empty
/// pieces included. ArgumentException for an invalid pattern.
std::vector<std::string> Split(std::string_view text, std::string_view pattern);

/// The SHA-1 digest of the text's UTF-8 bytes.
std::array<uint8_t, 20> ToSha1(std::string_view text);
std::vector<uint8_t> ToUTF8Bytes(std::string_view text);
/// Hex pairs to bytes, after removing every `separator`. FormatException for an odd number of
/// digits or a pair that is not hexadecimal.
std::vector<uint8_t> ByHexStringToBytes(std::string_view text, std::string_view separator = {});
/// Hexadecimal digits (no prefix, blanks around allowed) as a 32-bit pattern, so 80000000 and above
/// are negative; 0 for empty text. FormatException for other text, OverflowException past 8 digits.
int32_t ByHexStringToInt32(std::string_view text);
/// Standard Base64 decoding; FormatException for text that is not Base64.
std::vector<uint8_t> ByBase64ToBytes(std::string_view text);

}  // namespace Corvane
