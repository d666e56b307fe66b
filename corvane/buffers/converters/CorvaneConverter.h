#pragma once
// Conversion chains: a source of one kind (text, bytes) turned into a value of a type known only
// at run time, and back. A chain asks its members in ascending Order, and the first that succeeds
// decides. A chain is filled at set-up; conversions may then run on several threads at once.

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

/// One member of a chain. Members never throw for a value they cannot convert: they answer false.
template <class TSource>
class IConverter {
 public:
  virtual ~IConverter() = default;
  int32_t Order() const { return m_order; }
  void SetOrder(int32_t order) { m_order = order; }
  /// Converts `source` to a value of `targetType` into `target`; false (and `target` null) when it
  /// cannot.
  virtual bool TryConvertFrom(const TSource& source, const TypeInfo& targetType, Value& target) const = 0;
  /// The reverse conversion.
  virtual bool TryConvertTo(const Value& target, TSource& source) const = 0;

 private:
  int32_t m_order = 0;
};

/// The text of a value for messages and plain conversions: numbers, bools, characters and text as
/// themselves, anything else as its type's full name; null as empty text.
std::string ValueText(const Value& value);

template <class TSource>
class CorvaneConverter {
 public:
  using Member = std::shared_ptr<IConverter<TSource>>;

  /// Adds a member unless one of the same type is there; ArgumentNullException for null.
  void Add(Member converter) {
    if (!converter) throw ArgumentNullException("converter");
    const auto& added = *converter;
    for (const auto& member : m_converters) {
      if (typeid(*member) == typeid(added)) return;
    }
    m_converters.push_back(std::move(converter));
    std::stable_sort(m_converters.begin(), m_converters.end(),
                     [](const Member& a, const Member& b) { return a->Order() < b->Order(); });
  }
  void Remove(const Member& converter) {
    if (!converter) throw ArgumentNullException("converter");
    std::erase(m_converters, converter);
  }
  /// Removes every member of exactly type TConverter.
  template <class TConverter>
  void Remove() {
    std::erase_if(m_converters, [](const Member& member) { return typeid(*member) == typeid(TConverter); });
  }
  void Clear() { m_converters.clear(); }
  const std::vector<Member>& Converters() const { return m_converters; }

  /// The first member's conversion; CorvaneException "{0}无法转换为{1}类型。" when none converts.
  Value ConvertFrom(const TSource& source, const TypeInfo& targetType) const {
    for (const auto& member : m_converters) {
      Value target;
      if (member->TryConvertFrom(source, targetType, target)) return target;
    }
    throw CorvaneException(Format(kNotConvertible, {SourceText(source), targetType.FullName()}));
  }
  template <class T>
  T ConvertFrom(const TSource& source) const {
    Value value = ConvertFrom(source, TypeOf<T>());
    return value.IsNull() ? T{} : value.As<T>();
  }
  TSource ConvertTo(const Value& target) const {
    for (const auto& member : m_converters) {
      TSource source{};
      if (member->TryConvertTo(target, source)) return source;
    }
    throw CorvaneException(Format(kNotConvertible, {ValueText(target), TypeOf<TSource>().FullName()}));
  }

 private:
  static constexpr const char* kNotConvertible = "{0}无法转换为{1}类型。";
  static std::string SourceText(const TSource& source) {
    if constexpr (std::is_same_v<TSource, std::string>) {
      return source;
    } else {
      return TypeOf<TSource>().FullName();
    }
  }

  std::vector<Member> m_converters;
};

/// Text to numbers, bools, characters, text and enumerations, and back.
class StringToPrimitiveConverter final : public IConverter<std::string> {
 public:
  bool TryConvertFrom(const std::string& source, const TypeInfo& targetType, Value& target) const override;
  bool TryConvertTo(const Value& target, std::string& source) const override;
};

/// JSON text to any described type, and back.
class JsonStringToClassConverter final : public IConverter<std::string> {
 public:
  bool TryConvertFrom(const std::string& source, const TypeInfo& targetType, Value& target) const override;
  bool TryConvertTo(const Value& target, std::string& source) const override;
};

/// UTF-8 JSON bytes to any described type, and back.
class JsonBytesToClassConverter final : public IConverter<std::vector<uint8_t>> {
 public:
  bool TryConvertFrom(const std::vector<uint8_t>& source, const TypeInfo& targetType,
                      Value& target) const override;
  bool TryConvertTo(const Value& target, std::vector<uint8_t>& source) const override;
};

/// Text first as a plain value, then as JSON.
class StringConverter : public CorvaneConverter<std::string> {
 public:
  StringConverter() {
    Add(std::make_shared<StringToPrimitiveConverter>());
    Add(std::make_shared<JsonStringToClassConverter>());
  }
};

/// UTF-8 JSON bytes.
class BytesConverter : public CorvaneConverter<std::vector<uint8_t>> {
 public:
  BytesConverter() { Add(std::make_shared<JsonBytesToClassConverter>()); }
};

}  // namespace Corvane
