#include <corvane/core/collections/NameValueCollection.h>

#include <corvane/core/Exceptions.h>

namespace Corvane {

namespace {

constexpr const char* kIndexText = "索引超出集合的范围。";
constexpr char kValueSeparator = ',';
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

size_t NameValueCollection::NameHash::operator()(std::string_view name) const {
  uint64_t hash = kFnvOffset;
  for (char c : name) {
    hash ^= static_cast<unsigned char>(Comparison == NameComparison::Ordinal ? c : FoldAscii(c));
    hash *= kFnvPrime;
  }
  return static_cast<size_t>(hash);
}

bool NameValueCollection::NameEqual::operator()(std::string_view a, std::string_view b) const {
  if (a.size() != b.size()) return false;
  if (Comparison == NameComparison::Ordinal) return a == b;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

NameValueCollection::NameValueCollection(NameComparison comparison)
    : m_comparison(comparison), m_index(0, NameHash{comparison}, NameEqual{comparison}) {}

void NameValueCollection::Add(std::string_view name, std::optional<std::string> value) {
  Entry& entry = FindOrAdd(name);
  if (value) entry.Values.push_back(std::move(*value));
}

void NameValueCollection::Set(std::string_view name, std::optional<std::string> value) {
  Entry& entry = FindOrAdd(name);
  entry.Values.clear();
  if (value) entry.Values.push_back(std::move(*value));
}

void NameValueCollection::Remove(std::string_view name) {
  auto found = m_index.find(name);
  if (found == m_index.end()) return;
  size_t position = found->second;
  m_index.erase(found);
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position));
  for (auto& [key, index] : m_index) {
    if (index > position) --index;
  }
}

void NameValueCollection::Clear() {
  m_entries.clear();
  m_index.clear();
}

std::optional<std::string> NameValueCollection::Get(std::string_view name) const {
  const Entry* entry = Find(name);
  return entry ? Join(*entry) : std::nullopt;
}

std::optional<std::vector<std::string>> NameValueCollection::GetValues(std::string_view name) const {
  const Entry* entry = Find(name);
  if (entry == nullptr || entry->Values.empty()) return std::nullopt;
  return entry->Values;
}

std::optional<std::string> NameValueCollection::Get(int32_t index) const {
  return Join(At(index));
}

const std::string& NameValueCollection::GetKey(int32_t index) const {
  return At(index).Name;
}

std::vector<std::string> NameValueCollection::AllKeys() const {
  std::vector<std::string> keys;
  keys.reserve(m_entries.size());
  for (const Entry& entry : m_entries) keys.push_back(entry.Name);
  return keys;
}

const NameValueCollection::Entry* NameValueCollection::Find(std::string_view name) const {
  auto found = m_index.find(name);
  return found == m_index.end() ? nullptr : &m_entries[found->second];
}

NameValueCollection::Entry& NameValueCollection::FindOrAdd(std::string_view name) {
  if (auto found = m_index.find(name); found != m_index.end()) return m_entries[found->second];
  m_entries.push_back(Entry{std::string(name), {}});
  m_index.emplace(m_entries.back().Name, m_entries.size() - 1);
  return m_entries.back();
}

const NameValueCollection::Entry& NameValueCollection::At(int32_t index) const {
  if (index < 0 || index >= Count()) throw ArgumentOutOfRangeException(kIndexText, "index");
  return m_entries[static_cast<size_t>(index)];
}

std::optional<std::string> NameValueCollection::Join(const Entry& entry) {
  if (entry.Values.empty()) return std::nullopt;
  std::string joined = entry.Values.front();
  for (size_t i = 1; i < entry.Values.size(); ++i) {
    joined += kValueSeparator;
    joined += entry.Values[i];
  }
  return joined;
}

std::map<std::string, std::optional<std::string>> KV(const NameValueCollection& nameValue) {
  std::map<std::string, std::optional<std::string>> view;
  for (int32_t i = 0; i < nameValue.Count(); ++i) view.try_emplace(nameValue.GetKey(i), nameValue.Get(i));
  return view;
}

}  // namespace Corvane
