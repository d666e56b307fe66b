// Conversion of text to typed values (the text-to-type half of StringExtension.h).

#include <charconv>
#include <cstdint>
#include <limits>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

// Thrown when a type has no conversion from text at all, as opposed to text that does not fit.
struct NoConverter {};

// The minus sign is a separator here, so "1-2" gives two elements and a list of negative numbers
// needs its own `splits`.
constexpr std::string_view kDefaultSplits = " ;-/";

[[noreturn]] void NotConvertible(std::string_view text, const TypeInfo& type) {
  throw FormatException("文本“" + std::string(text) + "”不是有效的" + type.Name() + "值。");
}

[[noreturn]] void OutOfRange(std::string_view text, const TypeInfo& type) {
  throw OverflowException("文本“" + std::string(text) + "”超出" + type.Name() + "的范围。");
}

// Folds A to Z only, without the locale; other bytes, including those of multi-byte characters,
// must match exactly.
bool EqualsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

template <class N>
N ParseNumber(std::string_view text, const TypeInfo& type) {
  std::string_view digits = Trim(text);
  // from_chars takes no plus sign.
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-' && digits[1] != '+') digits.remove_prefix(1);
  N number{};
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error == std::errc::result_out_of_range) OutOfRange(text, type);
  // The end check refuses trailing characters, as in "12abc", where from_chars succeeds after
  // reading 12. The range error is tested first so that a number too large is reported as overflow
  // and not as bad text.
  if (error != std::errc() || end != digits.data() + digits.size()) NotConvertible(text, type);
  return number;
}

bool IsSignedInteger(TypeKind kind) {
  return kind == TypeKind::Int8 || kind == TypeKind::Int16 || kind == TypeKind::Int32 ||
         kind == TypeKind::Int64;
}

// Parses an integer that fits `integer` (an integer type); the bits of an unsigned value travel
// through int64, which FromInt64 turns back.
int64_t ParseInteger(std::string_view text, const TypeInfo& integer, const TypeInfo& target) {
  // `integer` sets the range and `target` only names the type in errors; they differ for an
  // enumeration, which is parsed by its element type. Parsing at 64 bits and narrowing afterwards
  // lets one path serve all widths: 8 signed bits give max = 127 and a lowest value of -128. The
  // 64-bit case is separate because the shift would not fit.
  const size_t bits = integer.Lifetime().Size * 8;
  if (IsSignedInteger(integer.Kind())) {
    const auto number = ParseNumber<int64_t>(text, target);
    const int64_t max = bits >= 64 ? std::numeric_limits<int64_t>::max() : (int64_t{1} << (bits - 1)) - 1;
    if (number > max || number < -max - 1) OutOfRange(text, target);
    return number;
  }
  const auto number = ParseNumber<uint64_t>(text, target);
  const uint64_t max = bits >= 64 ? std::numeric_limits<uint64_t>::max() : (uint64_t{1} << bits) - 1;
  if (number > max) OutOfRange(text, target);
  // Values above the int64 maximum turn negative here, the largest uint64 becoming -1; the bit
  // pattern is what counts.
  return static_cast<int64_t>(number);
}

bool ParseBool(std::string_view text, const TypeInfo& type) {
  const std::string_view word = Trim(text);
  if (EqualsIgnoreAsciiCase(word, "true")) return true;
  if (EqualsIgnoreAsciiCase(word, "false")) return false;
  NotConvertible(text, type);
}

// The one UTF-16 unit that `text` encodes as UTF-8, or none.
std::optional<char16_t> SingleUnit(std::string_view text) {
  auto unit = [&](size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(text[i])); };
  auto continuation = [&](size_t i) { return (unit(i) & 0xC0u) == 0x80u; };
  if (text.size() == 1 && unit(0) < 0x80) return static_cast<char16_t>(unit(0));
  if (text.size() == 2 && (unit(0) & 0xE0u) == 0xC0u && continuation(1)) {
    const unsigned point = ((unit(0) & 0x1Fu) << 6) | (unit(1) & 0x3Fu);
    // Refuses overlong forms: C3 A9 gives E9 and passes, while C0 80 gives 0, which has a one-byte
    // form. The three-byte case below does the same from 0x800 and also refuses surrogates.
    // Four-byte characters need two UTF-16 units, so they fall through to none.
    if (point >= 0x80) return static_cast<char16_t>(point);
  }
  if (text.size() == 3 && (unit(0) & 0xF0u) == 0xE0u && continuation(1) && continuation(2)) {
    const unsigned point = ((unit(0) & 0x0Fu) << 12) | ((unit(1) & 0x3Fu) << 6) | (unit(2) & 0x3Fu);
    const bool surrogate = point >= 0xD800 && point <= 0xDFFF;
    if (point >= 0x800 && !surrogate) return static_cast<char16_t>(point);
  }
  return std::nullopt;
}

char16_t ParseChar(std::string_view text, const TypeInfo& type) {
  // The untrimmed text goes first so that a single space converts to a space; trimming it would
  // leave nothing to convert. The second try accepts " x " as x.
  if (auto unit = SingleUnit(text)) return *unit;
  if (auto unit = SingleUnit(Trim(text))) return *unit;
  NotConvertible(text, type);
}

int64_t ParseEnum(std::string_view text, const TypeInfo& type) {
  const std::string_view name = Trim(text);
  // Names win over numbers, and the first member that matches is taken. Text that matches no name
  // is read as a number, which has to fit the element type but need not belong to a declared
  // member.
  for (const EnumMember& member : type.EnumMembers()) {
    if (EqualsIgnoreAsciiCase(member.Name, name)) return member.Value;
  }
  return ParseInteger(text, *type.ElementType(), type);
}

// V must be exactly the C++ type that `type` describes, because the object is written through an
// untyped pointer and nothing here checks the match.
template <class V>
Value Store(const TypeInfo& type, V stored) {
  Value value = type.CreateValue();
  *static_cast<V*>(value.Data()) = std::move(stored);
  return value;
}

Value StoreInteger(const TypeInfo& type, int64_t number) {
  Value value = type.CreateValue();
  type.FromInt64(value.Data(), number);
  return value;
}

Value WrapOptional(const TypeInfo& type, Value element) {
  Value value = type.CreateValue();
  // MoveAssign needs an existing element to assign to, so Emplace has to supply the slot first.
  void* slot = type.Optional()->Emplace(value.Data());
  type.ElementType()->Lifetime().MoveAssign(slot, element.Data());
  return value;
}

// Converts non-empty text; FormatException or OverflowException when the text does not fit the
// type, NoConverter when the type cannot be made from text.
Value ConvertText(std::string_view text, const TypeInfo& type) {
  switch (type.Kind()) {
    case TypeKind::String:
      // Strings keep their outer blanks, unlike the numbers, bool and enumerations, whose parsers
      // trim.
      return Store(type, std::string(text));
    case TypeKind::Bool:
      return Store(type, ParseBool(text, type));
    case TypeKind::Char:
      return Store(type, ParseChar(text, type));
    case TypeKind::Float32:
      return Store(type, ParseNumber<float>(text, type));
    case TypeKind::Float64:
      return Store(type, ParseNumber<double>(text, type));
    case TypeKind::Enum:
      return StoreInteger(type, ParseEnum(text, type));
    case TypeKind::Optional:
      return WrapOptional(type, ConvertText(text, *type.ElementType()));
    default:
      // Bool, char and the floating-point kinds have been handled above, so the primitives that
      // arrive here are parsed as integers.
      if (type.IsPrimitive()) return StoreInteger(type, ParseInteger(text, type, type));
      throw NoConverter{};
  }
}

bool IsGrowableList(const TypeInfo& type) {
  return (type.Kind() == TypeKind::List || type.Kind() == TypeKind::Bytes) && type.List()->Append != nullptr;
}

// The pieces of `text` between any of `separators`, empty pieces included.
std::vector<std::string_view> SplitAtAny(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> parts;
  // With ';' as separator, "1;;2" gives "1", "" and "2", and "1;" ends with an empty piece. An
  // empty separator set matches nothing and gives the whole text as one piece.
  for (size_t start = 0;;) {
    const size_t at = text.find_first_of(separators, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

}  // namespace

bool ConvertSimpleType(std::string_view text, const TypeInfo& type, Value& value) {
  // Cleared before anything can fail, so a false result never leaves an earlier value behind. Null
  // with a true result means the text was empty.
  value = Value();
  if (text.empty()) return true;
  try {
    value = ConvertText(text, type);
    return true;
  } catch (...) {
    return false;
  }
}

bool TryParseToType(std::string_view text, const TypeInfo* type, Value& value,
                    std::optional<std::string_view> splits) {
  value = Value();
  if (text.empty()) return true;
  if (type == nullptr) {
    value = Value(std::string(text));
    return true;
  }
  if (!IsGrowableList(*type)) return ConvertSimpleType(text, *type, value);
  const TypeInfo& element = *type->ElementType();
  // The list is built aside and moved into `value` only after the last part converts, so one bad
  // part leaves `value` null and not half filled.
  Value list = type->CreateValue();
  for (std::string_view part : SplitAtAny(text, splits.value_or(kDefaultSplits))) {
    Value item;
    if (!ConvertSimpleType(part, element, item)) return false;
    void* slot = type->List()->Append(list.Data());
    // An empty part converts to null and skips the assignment, so the slot keeps what Append put
    // there: "3;;7" gives three elements.
    if (item.HasValue()) element.Lifetime().MoveAssign(slot, item.Data());
  }
  value = std::move(list);
  return true;
}

// Goes straight to ConvertText, so a list is not split here as it is in TryParseToType.
Value ParseToType(std::string_view text, const TypeInfo& type) {
  if (text.empty()) return Value();
  try {
    return ConvertText(text, type);
  } catch (const NoConverter&) {
    throw InvalidOperationException("无法转换成类型：" + std::string(text) + "==>" + type.Name());
  } catch (...) {
    throw InvalidOperationException(" 类型转换出错：" + std::string(text) + "==>" + type.Name(),
                                    std::current_exception());
  }
}

}  // namespace Corvane
