#pragma once
// XML over type descriptions: the document form of SerializationType::Xml. The root element is
// named after the value's type and holds one child element per member (fields, then properties
// with getter and setter), each named after its member; members holding null are left out.
//
// Names: "int", "long", "string", "boolean", "double", "dateTime", "base64Binary"... for the
// built-in types, "ArrayOfInt" and the like for lists (one child per element, named after the
// element type; null elements carry xsi:nil="true"), "DictionaryOfStringInt" for maps (children
// "Item" holding "Key" and "Value"), the declared name for enumerations, classes and structures
// ("ValueTuple`2" of int and string becomes "ValueTupleOfIntString"). A Value member holds only
// numbers, bools, text, dates and time spans, named in xsi:type. Texts: numbers in C locale with
// floats in their shortest exact form ("NaN", "INF", "-INF"), bools "true"/"false", characters as
// their UTF-16 code, dates ISO 8601, time spans "[-][d.]hh:mm:ss[.fffffff]", enumerations by
// member name (or number), byte arrays Base64, Guids their text.
//
// Reading refuses a root element of another name, malformed XML, nesting deeper than kMaxDepth,
// and texts that do not convert (FormatException); an unknown element is skipped, a member missing
// from the document keeps its value. Text holding U+0000 cannot be written (FormatException).
// Only peers that use this mapping are sure to read it. Keeps no state; safe from any thread.

#include <string>
#include <string_view>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

class XmlFormatter {
 public:
  /// Deeper nesting than this fails, in reading and in writing (cyclic objects).
  static constexpr int kMaxDepth = 128;

  /// The UTF-8 document (declaration, indented elements, no byte-order mark) of `value`, an object
  /// of `type`. ArgumentNullException "obj" for a null value, NotSupportedException for a type or
  /// member name that is not an XML name and for kinds without a form here (tasks).
  static std::string Serialize(const TypeInfo& type, const void* value);
  template <class T>
  static std::string Serialize(const T& value) {
    return Serialize(TypeOf<T>(), &value);
  }

  /// Reads a UTF-8 document (a byte-order mark is skipped) into `target`, an object of `type`.
  static void Deserialize(std::string_view xml, const TypeInfo& type, void* target);
  static Value Deserialize(std::string_view xml, const TypeInfo& type);
  template <class T>
  static T Deserialize(std::string_view xml) {
    T value{};
    Deserialize(xml, TypeOf<T>(), &value);
    return value;
  }

  /// The element name that stands for a value of `type`.
  static std::string ElementName(const TypeInfo& type);
};

}  // namespace Corvane
