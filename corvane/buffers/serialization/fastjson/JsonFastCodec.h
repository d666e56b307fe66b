#pragma once
// The three parts of the built-in JSON codec: the writer, the reader that turns text into a parse
// tree, and the mapper that turns a parse tree into an object of a requested type. Internal to the
// codec; JsonFastConverter.h is its public face.
//
// The parse tree is boxed values: a JSON object is a DynamicObject, an array a std::vector<Value>,
// a string a std::string, a number an int64_t (a uint64_t above the int64 range, else a double),
// true and false bools, null an empty Value.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/buffers/values/Color.h>
#include <corvane/buffers/values/DataTable.h>
#include <corvane/buffers/values/DynamicObject.h>
#include <corvane/buffers/values/Point.h>
#include <corvane/core/TypeInfo.h>
#include <corvane/core/Value.h>

namespace Corvane {

class JsonEncode {
 public:
  /// Appends the JSON of `value`, an object of `type`.
  static void CodeObject(const TypeInfo& type, const void* value, std::string& builder,
                         std::string_view timeFormat, int depth = 0);
  /// Appends a table as an array of row objects.
  static void CodeDataTable(const DataTable& table, std::string& builder, std::string_view timeFormat,
                            int depth = 0);
  /// The codec's properties of `type`: readable or writable described properties without
  /// JsonFastIgnore, in declaration order. Computed once per type.
  static std::shared_ptr<const std::vector<const MemberInfo*>> GetCacheInfo(const TypeInfo& type);
};

/// Reads one text; `index` is where each reader starts and is left after what it read.
class JsonDecode {
 public:
  explicit JsonDecode(std::string_view text);

  /// `depth` counts the containers open at `index`, this one included.
  DynamicObject GetObject(size_t& index, int depth = 1);
  std::vector<Value> GetArray(size_t& index, int depth = 1);
  std::string GetString(size_t& index);
  Value GetNumber(size_t& index);
  bool GetBool(size_t& index, bool state);
  Value GetNull(size_t& index);
  /// One value by its first character `c`; `depth` is what a container read here would have.
  Value GetData(char c, size_t& index, int depth);

 private:
  [[noreturn]] void Unreadable(std::string_view text) const;
  void CheckLiteral(size_t index, std::string_view literal) const;

  std::string_view m_text;
  std::string m_scratch;
};

class JsonChange {
 public:
  /// Fills `target`, an object of `type`, from a parse-tree object.
  static void ToObject(DynamicObject map, const TypeInfo& type, void* target, int depth = 0);
  /// Converts a parse-tree value into `target`, an object of `type`.
  static void ChangeData(const TypeInfo& type, Value value, void* target, int depth = 0);
  /// Fills a list or fixed array of `type` with the converted elements.
  static void ChangeList(const TypeInfo& type, std::vector<Value> list, void* target, int depth = 0);
  static void ChangeDictionary(const TypeInfo& type, DynamicObject map, void* target, int depth = 0);
  /// The elements of a parse-tree list as they are; empty for any other value.
  static std::vector<Value> ChangeArrayList(Value value);
  static Color ChangeColor(std::string_view text);
  static Point ChangePoint(std::string_view text);
  static bool IsList(const TypeInfo& type);
  static bool IsDictionary(const TypeInfo& type);
  /// A table whose columns are named and typed by the members of the first element; each element
  /// adds a row, its members matched to the columns by name (a missing one is null).
  static DataTable ToDataTable(std::vector<Value> list);
};

}  // namespace Corvane
