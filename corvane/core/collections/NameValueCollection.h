#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Corvane {

/// How a NameValueCollection compares names. OrdinalIgnoreCase folds the ASCII letters only, never
/// by the locale: Content-Type, content-type and CONTENT-TYPE are one name.
enum class NameComparison : uint8_t { Ordinal, OrdinalIgnoreCase };

/// A multi-map from names to ordered lists of text values, the base of header fields, query
/// parameters and metadata. Names keep the order and the spelling of their first insertion; a
/// name's value reads as all its values joined by "," (no blank), or as nullopt when the name is
/// absent or holds no value. Lookups by name cost O(1); Remove costs O(Count). Not synchronised:
/// one thread uses a collection at a time. Indexes out of range throw ArgumentOutOfRangeException.
class NameValueCollection {
 public:
  explicit NameValueCollection(NameComparison comparison = NameComparison::OrdinalIgnoreCase);

  NameComparison Comparison() const { return m_comparison; }

  /// Appends `value` to the values of `name`, adding the name at the end when it is new. A nullopt
  /// value adds the name without a value.
  void Add(std::string_view name, std::optional<std::string> value);
  /// Replaces every value of `name` by `value` (none for nullopt), adding the name when it is new.
  void Set(std::string_view name, std::optional<std::string> value);
  /// Removes the name and its values; nothing happens when it is absent.
  void Remove(std::string_view name);
  void Clear();

  /// The values of `name` joined by ","; nullopt when it is absent or holds no value.
  std::optional<std::string> Get(std::string_view name) const;
  /// The values of `name`; nullopt when it is absent or holds no value.
  std::optional<std::vector<std::string>> GetValues(std::string_view name) const;
  /// The joined values and the name at `index` of the name order.
  std::optional<std::string> Get(int32_t index) const;
  const std::string& GetKey(int32_t index) const;

  /// Every name once, in the order and spelling of its first insertion.
  std::vector<std::string> AllKeys() const;
  /// The number of distinct names.
  int32_t Count() const { return static_cast<int32_t>(m_entries.size()); }

 private:
  struct Entry {
    std::string Name;
    std::vector<std::string> Values;
  };
  // Hashing and equality by the collection's comparison; both accept string_view for lookups.
  struct NameHash {
    using is_transparent = void;
    NameComparison Comparison;
    size_t operator()(std::string_view name) const;
  };
  struct NameEqual {
    using is_transparent = void;
    NameComparison Comparison;
    bool operator()(std::string_view a, std::string_view b) const;
  };

  const Entry* Find(std::string_view name) const;
  Entry& FindOrAdd(std::string_view name);
  const Entry& At(int32_t index) const;
  static std::optional<std::string> Join(const Entry& entry);

  NameComparison m_comparison;
  std::vector<Entry> m_entries;
  std::unordered_map<std::string, size_t, NameHash, NameEqual> m_index;  // name -> position in m_entries
};

/// A NameValueCollection whose names compare without regard to letter case; HTTP keeps its header
/// fields in one.
class IgnoreCaseNameValueCollection : public NameValueCollection {
 public:
  IgnoreCaseNameValueCollection() : NameValueCollection(NameComparison::OrdinalIgnoreCase) {}
};

/// The collection as a plain dictionary from name (compared exactly) to joined value, built anew on
/// every call; later changes of the collection do not reach it.
std::map<std::string, std::optional<std::string>> KV(const NameValueCollection& nameValue);

}  // namespace Corvane
