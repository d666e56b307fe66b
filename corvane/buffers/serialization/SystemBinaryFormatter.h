#pragma once
// System binary: the form of SerializationType::SystemBinary, a subset of the published binary
// object stream format (MS-NRBF). It holds text, the primitives (bool, char, the integers, float,
// double, DateTime, TimeSpan), one-dimensional arrays (std::vector, std::array and the other
// described lists, of any element the subset holds) and described classes, structures and
// enumerations under their registered names; optionals and shared pointers hold such a value or
// null, and a Value holds a primitive or text. Anything else (maps, tasks) is refused with
// NotSupportedException.
//
// Writing: a header, the root object (a boxed primitive as the "System.Int32"-style class with its
// "m_value", text as a string record, an array as the array record that fits its elements, a class
// as a class record with member types, later ones of the same class by reference to the first's
// metadata), then the end record. Members are fields, then properties with getter and setter;
// every nested value is written in place. A class is named after its description (or a
// SystemBinaryNameAttribute) and placed in the library "Corvane" unless the attribute names
// another one; enumerations are classes holding "value__".
//
// Reading builds only the requested type and the declared types of its members: a class record
// must carry the name of the type declared where it stands (or one the binder accepts for it), a
// primitive must be of the declared primitive type, and no name ever picks a type. Members are
// matched by name; unknown ones are skipped, missing ones keep their values. References between
// records and null runs in arrays are followed. Counts larger than the bytes left, nesting deeper
// than kMaxDepth, references that would rebuild more than a fixed multiple of the input, and any
// malformed or unsupported record fail with FormatException, so hostile input costs an exception,
// not memory. Keeps no state; safe from any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/core/Attribute.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

/// On a described class, structure or enumeration: the names it has in system binary streams,
/// for peers that know it under another name. An empty part keeps the default.
struct SystemBinaryNameAttribute : Attribute {
  SystemBinaryNameAttribute(std::string typeName, std::string libraryName = {})
      : TypeName(std::move(typeName)), LibraryName(std::move(libraryName)) {}
  std::string TypeName;
  std::string LibraryName;
};

class SystemBinaryFormatter {
 public:
  /// Deeper nesting than this fails, in reading and in writing (cyclic objects).
  static constexpr int kMaxDepth = 128;
  /// The library of described types without a SystemBinaryNameAttribute naming one.
  static constexpr const char* kDefaultLibrary = "Corvane";

  /// Decides whether a class record of `typeName` (in `libraryName`, empty for system classes) may
  /// be read as `declared`. Without a binder the name must be `declared`'s TypeName.
  using Binder =
      std::function<bool(std::string_view libraryName, std::string_view typeName, const TypeInfo& declared)>;

  /// The stream of `value`, an object of `type`.
  static std::vector<uint8_t> Serialize(const TypeInfo& type, const void* value);
  template <class T>
  static std::vector<uint8_t> Serialize(const T& value) {
    return Serialize(TypeOf<T>(), &value);
  }

  /// Reads the stream at the start of `data` into `target`, an object of `type`; returns the bytes
  /// it took, up to and including the end record.
  static size_t Deserialize(std::span<const uint8_t> data, const TypeInfo& type, void* target,
                            const Binder& binder = {});
  static Value Deserialize(std::span<const uint8_t> data, const TypeInfo& type, const Binder& binder = {});
  template <class T>
  static T Deserialize(std::span<const uint8_t> data, const Binder& binder = {}) {
    T value{};
    Deserialize(data, TypeOf<T>(), &value, binder);
    return value;
  }

  /// The name under which a class, structure or enumeration travels; NotSupportedException for a
  /// type without a name.
  static std::string TypeName(const TypeInfo& type);
  static std::string LibraryName(const TypeInfo& type);
};

}  // namespace Corvane
