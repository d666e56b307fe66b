#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>

namespace Corvane {

/// Named members, each with a boxed value, in the order they were added; names are unique. The
/// built-in JSON codec reads a JSON object as one (members hold int64, uint64, double, bool, text,
/// nested DynamicObjects, std::vector<Value> for arrays, or null) and gives one for the general
/// object type. Described as a dictionary of text to Value ("Corvane.DynamicObject"), so every
/// serializer treats it as one. A value: not thread-safe, copy it to share.
class DynamicObject {
 public:
  using Member = std::pair<std::string, Value>;
  using const_iterator = std::vector<Member>::const_iterator;
  using key_type = std::string;
  using mapped_type = Value;

  size_t Count() const { return m_members.size(); }
  bool Empty() const { return m_members.empty(); }
  /// Adds a member at the end; false, and nothing changed, when the name is taken.
  bool TryAdd(std::string name, Value value);
  /// Replaces the value of a member, or adds the member at the end.
  void Set(std::string name, Value value);
  /// The value of the member, or null when there is none.
  const Value* Find(std::string_view name) const;
  Value* Find(std::string_view name);
  bool Contains(std::string_view name) const { return Find(name) != nullptr; }
  void Clear();
  /// Moves the members out, leaving the object empty.
  std::vector<Member> TakeMembers();

  const_iterator begin() const { return m_members.begin(); }
  const_iterator end() const { return m_members.end(); }
  const Member& operator[](size_t index) const { return m_members[index]; }

 private:
  // Positions of the members once there are many, so that adding stays constant in time.
  static constexpr size_t kIndexedMembers = 16;
  size_t Position(std::string_view name) const;

  std::vector<Member> m_members;
  std::unordered_map<std::string, size_t> m_index;
};

template <>
struct BuiltinDescription<DynamicObject> {
  static constexpr bool kBuiltin = true;
  static void Fill(TypeInfo& info);
};

}  // namespace Corvane
