/*
 * Parses JSON text into Values in one pass by recursive descent. GetObject and GetArray loop over
 * the characters, read texts with GetString and hand the start of any other value to GetData,
 * which picks the method by that character and recurses for nested containers. The methods share
 * `index`: each is entered with it on the first character of its token and leaves it just past the
 * last. GetString and GetNumber also share m_scratch, so its content lasts only until the next
 * token is read. Bad input throws a FormatException.
 */
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>

#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/serialization/JsonScalars.h>
#include <corvane/buffers/serialization/JsonWalk.h>
#include <corvane/buffers/serialization/fastjson/JsonFastCodec.h>
#include <corvane/buffers/serialization/fastjson/JsonFastConverter.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

constexpr const char* kIncomplete = "解析错误，不完整的Json";
constexpr const char* kUnreadable = "处Json格式无法解析";
constexpr size_t kLiteralShown = 4;
constexpr size_t kHexDigits = 4;

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\b';
}

// Any other character joins the number's text, so 12x is refused as a whole and not read as 12.
bool EndsNumber(char c) {
  return c == ',' || c == '}' || c == ']' || c == ' ' || c == '\n' || c == '\r';
}

void CheckDepth(int depth) {
  if (depth > JsonFastConverter::kMaxDepth) throw FormatException(JsonWalk::kTooDeepText);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The first `count` characters (not bytes) of `text`.
std::string_view Characters(std::string_view text, size_t count) {
  // In UTF-8 the bytes after the first of a character have the form 10xxxxxx. Skipping them keeps
  // the cut from splitting a character in an error message.
  size_t at = 0;
  for (size_t seen = 0; at < text.size() && seen < count; ++seen) {
    ++at;
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
  }
  return text.substr(0, at);
}

constexpr uint32_t kReplacement = 0xFFFD;

bool IsHighSurrogate(uint32_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(uint32_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// The whole of `text` as a number, blanks around allowed: an integer when it is one, else a
// plain decimal; null otherwise.
std::optional<Value> ReadNumber(std::string_view text) {
  text = Trim(text);
  // from_chars accepts no leading plus, so one is dropped here and "+5" reads as 5.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || text[0] == '+' || text.starts_with("-+")) return std::nullopt;
  const char* begin = text.data();
  const char* end = begin + text.size();
  int64_t integer = 0;
  // The whole text must be used up: in "1.5" the integer stops at the point, and the text goes on
  // to the double below.
  if (auto [ptr, error] = std::from_chars(begin, end, integer); error == std::errc() && ptr == end)
    return Value(integer);
  // Above the int64 range, before a double would round it.
  uint64_t large = 0;
  // 9223372036854775808 is one too large for int64_t and is kept exactly here. Negative texts
  // never match an unsigned type and go on to the double.
  if (auto [ptr, error] = std::from_chars(begin, end, large); error == std::errc() && ptr == end)
    return Value(large);
  // Digits, a point and an exponent only: from_chars would also take "inf" and "nan".
  for (char c : text) {
    bool allowed = (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-';
    if (!allowed) return std::nullopt;
  }
  double number = 0;
  auto [ptr, error] = std::from_chars(begin, end, number);
  // A number too large for a double, such as 1e999, is refused and does not become infinity.
  if (ptr != end || error != std::errc()) return std::nullopt;
  return Value(number);
}

}  // namespace

JsonDecode::JsonDecode(std::string_view text) : m_text(text) {
  // No escape decodes to more bytes than it takes up in the text, so m_scratch never has to grow.
  m_scratch.reserve(text.size());
}

void JsonDecode::Unreadable(std::string_view text) const {
  throw FormatException("\"" + std::string(text) + "\"" + kUnreadable);
}

DynamicObject JsonDecode::GetObject(size_t& index, int depth) {
  CheckDepth(depth);
  DynamicObject map;
  ++index;  // '{'
  std::string key;
  // Tells a key from a text value: true until the colon, and true again after each comma.
  bool expectKey = true;
  auto store = [&](Value value) {
    if (!map.TryAdd(key, std::move(value))) throw FormatException("Json中含有重复的键“" + key + "”");
  };
  while (index < m_text.size()) {
    char c = m_text[index];
    if (IsWhiteSpace(c)) {
      ++index;
    } else if (c == '"') {
      std::string text = GetString(index);
      if (expectKey) {
        key = std::move(text);
      } else {
        store(Value(std::move(text)));
      }
    } else if (c == ':') {
      expectKey = false;
      ++index;
    } else if (c == ',') {
      // A comma only resets the state for the next key, so {"a":1,} reads as one member.
      key.clear();
      expectKey = true;
      ++index;
    } else if (c == '}') {
      ++index;
      return map;
    } else {
      store(GetData(c, index, depth + 1));
    }
  }
  throw FormatException(kIncomplete);
}

std::vector<Value> JsonDecode::GetArray(size_t& index, int depth) {
  CheckDepth(depth);
  std::vector<Value> list;
  ++index;  // '['
  while (index < m_text.size()) {
    char c = m_text[index];
    // Commas are skipped like blanks: [1,,2] gives two elements.
    if (IsWhiteSpace(c) || c == ',') {
      ++index;
    } else if (c == '"') {
      list.emplace_back(GetString(index));
    } else if (c == ']') {
      ++index;
      return list;
    } else {
      list.push_back(GetData(c, index, depth + 1));
    }
  }
  throw FormatException(kIncomplete);
}

std::string JsonDecode::GetString(size_t& index) {
  m_scratch.clear();
  ++index;                   // the opening quote
  uint32_t pendingHigh = 0;  // a high surrogate waiting for its low half
  auto flushHigh = [&] {
    if (pendingHigh != 0) Utf8::Append(kReplacement, m_scratch);
    pendingHigh = 0;
  };
  while (index < m_text.size()) {
    char c = m_text[index++];
    if (c == '"') {
      flushHigh();
      // Returns a copy, so m_scratch keeps its memory for the next token.
      return m_scratch;
    }
    if (c != '\\') {
      flushHigh();
      m_scratch += c;
      continue;
    }
    if (index == m_text.size()) break;
    char escaped = m_text[index++];
    // With fewer than four characters left, or a character that is not a hex digit, the escape
    // falls through to the default case below, which keeps the backslash and the u as they stand.
    if (escaped == 'u' && index + kHexDigits <= m_text.size()) {
      uint32_t unit = 0;
      bool hex = true;
      for (size_t i = 0; i < kHexDigits; ++i) {
        int digit = HexValue(m_text[index + i]);
        hex = hex && digit >= 0;
        unit = unit * 16 + static_cast<uint32_t>(digit < 0 ? 0 : digit);
      }
      if (hex) {
        index += kHexDigits;
        if (pendingHigh != 0 && IsLowSurrogate(unit)) {
          // Each half carries ten bits: D83D gives 0xF400 after the shift and DE00 gives 0x200,
          // which with 0x10000 makes 0x1F600.
          Utf8::Append(0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00), m_scratch);
          pendingHigh = 0;
        } else {
          // A high half still waiting at this point has no partner and is written as the
          // replacement character before the new unit is handled.
          flushHigh();
          if (IsHighSurrogate(unit)) {
            pendingHigh = unit;
          } else {
            Utf8::Append(IsLowSurrogate(unit) ? kReplacement : unit, m_scratch);
          }
        }
        continue;
      }
    }
    flushHigh();
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        m_scratch += escaped;
        break;
      case 'b':
        m_scratch += '\b';
        break;
      case 'f':
        m_scratch += '\f';
        break;
      case 'n':
        m_scratch += '\n';
        break;
      case 'r':
        m_scratch += '\r';
        break;
      case 't':
        m_scratch += '\t';
        break;
      default:
        m_scratch += '\\';
        m_scratch += escaped;
    }
  }
  // Reached only when the text ends before the closing quote; the part decoded so far goes into
  // the message.
  flushHigh();
  Unreadable(m_scratch);
}

Value JsonDecode::GetNumber(size_t& index) {
  m_scratch.clear();
  while (index < m_text.size() && !EndsNumber(m_text[index])) m_scratch += m_text[index++];
  // An empty run, as when '}' stands where an array element belongs, is not a number and throws.
  // Without that the calling loops would stay on the same character forever.
  std::optional<Value> number = ReadNumber(m_scratch);
  if (!number) Unreadable(m_scratch);
  return std::move(*number);
}

void JsonDecode::CheckLiteral(size_t index, std::string_view literal) const {
  std::string_view rest = m_text.substr(index);
  // The message shows the start of what was found: for [tru] it quotes "tru]".
  if (!rest.starts_with(literal)) Unreadable(Characters(rest, kLiteralShown));
}

bool JsonDecode::GetBool(size_t& index, bool state) {
  std::string_view literal = state ? "true" : "false";
  CheckLiteral(index, literal);
  index += literal.size();
  return state;
}

Value JsonDecode::GetNull(size_t& index) {
  CheckLiteral(index, "null");
  index += 4;
  return Value();
}

// A quote has no case here, so callers must deal with texts first, as both containers do. Depth
// matters only for arrays and objects; scalars ignore it.
Value JsonDecode::GetData(char c, size_t& index, int depth) {
  switch (c) {
    case '[':
      return Value(GetArray(index, depth));
    case '{':
      return Value(GetObject(index, depth));
    case 't':
      return Value(GetBool(index, true));
    case 'f':
      return Value(GetBool(index, false));
    case 'n':
      return GetNull(index);
    default:
      return GetNumber(index);
  }
}

}  // namespace Corvane
