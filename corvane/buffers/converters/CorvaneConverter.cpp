#include <corvane/buffers/converters/CorvaneConverter.h>

#include <array>
#include <charconv>

#include <corvane/buffers/serialization/SerializeConvert.h>

namespace Corvane {

namespace {

template <class N>
std::string NumberText(N number) {
  std::array<char, 64> buffer{};
  auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), number);
  return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

bool IsPlain(const TypeInfo& type) {
  return type.IsPrimitive() || type.Kind() == TypeKind::String;
}

// The text of a primitive or string value; nullopt for anything else.
std::optional<std::string> PlainText(const Value& value) {
  if (value.IsNull()) return std::nullopt;
  const void* data = value.Data();
  switch (value.Type()->Kind()) {
    case TypeKind::Bool:
      return *static_cast<const bool*>(data) ? "True" : "False";
    case TypeKind::Char: {
      char16_t unit = *static_cast<const char16_t*>(data);
      if (unit >= 0xD800 && unit <= 0xDFFF) return "\xEF\xBF\xBD";  // a lone surrogate has no text
      if (unit < 0x80) return std::string(1, static_cast<char>(unit));
      std::string text;
      if (unit < 0x800) {
        text += static_cast<char>(0xC0 | (unit >> 6));
      } else {
        text += static_cast<char>(0xE0 | (unit >> 12));
        text += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
      }
      text += static_cast<char>(0x80 | (unit & 0x3F));
      return text;
    }
    case TypeKind::Float32:
      return NumberText(*static_cast<const float*>(data));
    case TypeKind::Float64:
      return NumberText(*static_cast<const double*>(data));
    case TypeKind::String:
      return *static_cast<const std::string*>(data);
    case TypeKind::UInt64:
      return NumberText(*static_cast<const uint64_t*>(data));
    default:
      if (value.Type()->IsPrimitive()) return NumberText(value.Type()->ToInt64(data));
      return std::nullopt;
  }
}

}  // namespace

std::string ValueText(const Value& value) {
  if (value.IsNull()) return {};
  return PlainText(value).value_or(value.Type()->FullName());
}

bool StringToPrimitiveConverter::TryConvertFrom(const std::string& source, const TypeInfo& targetType,
                                                Value& target) const {
  target = Value();
  if (!IsPlain(targetType)) return false;
  return TryParseToType(source, &targetType, target, std::string_view());
}

bool StringToPrimitiveConverter::TryConvertTo(const Value& target, std::string& source) const {
  if (target.IsNull() || !IsPlain(*target.Type())) return false;
  std::optional<std::string> text = PlainText(target);
  if (!text) return false;
  source = std::move(*text);
  return true;
}

bool JsonStringToClassConverter::TryConvertFrom(const std::string& source, const TypeInfo& targetType,
                                                Value& target) const {
  try {
    target = SerializeConvert::FromJson(source, targetType);
    return true;
  } catch (...) {
    target = Value();
    return false;
  }
}

bool JsonStringToClassConverter::TryConvertTo(const Value& target, std::string& source) const {
  try {
    if (target.IsNull()) {
      source = "null";
      return true;
    }
    source = SerializeConvert::ToJson(*target.Type(), target.Data());
    return true;
  } catch (...) {
    return false;
  }
}

bool JsonBytesToClassConverter::TryConvertFrom(const std::vector<uint8_t>& source, const TypeInfo& targetType,
                                               Value& target) const {
  try {
    target = SerializeConvert::JsonDeserializeFromBytes(source, targetType);
    return true;
  } catch (...) {
    target = Value();
    return false;
  }
}

bool JsonBytesToClassConverter::TryConvertTo(const Value& target, std::vector<uint8_t>& source) const {
  std::string text;
  if (!JsonStringToClassConverter().TryConvertTo(target, text)) return false;
  source.assign(text.begin(), text.end());
  return true;
}

}  // namespace Corvane
