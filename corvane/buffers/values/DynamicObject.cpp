/*
 * Keeps named values in the order they were added and finds them by name. Position does the
 * lookups, scanning the members while there are few and using a hash or tree index of name to
 * position once TryAdd has built one. An empty index means "scan", so members and index have to
 * change together.
 */
#include <corvane/buffers/values/DynamicObject.h>

namespace Corvane {

size_t DynamicObject::Position(std::string_view name) const {
  if (!m_index.empty()) {
    auto found = m_index.find(std::string(name));
    return found == m_index.end() ? m_members.size() : found->second;
  }
  for (size_t i = 0; i < m_members.size(); ++i) {
    if (m_members[i].first == name) return i;
  }
  return m_members.size();
}

bool DynamicObject::TryAdd(std::string name, Value value) {
  if (Position(name) != m_members.size()) return false;
  // The first addition at the threshold indexes the members already held; the next line then adds
  // the new one.
  if (m_index.empty() && m_members.size() >= kIndexedMembers) {
    for (size_t i = 0; i < m_members.size(); ++i) m_index.emplace(m_members[i].first, i);
  }
  // Must precede the append, while `name` is not yet moved from and the size is still the new
  // member's position.
  if (!m_index.empty()) m_index.emplace(name, m_members.size());
  m_members.emplace_back(std::move(name), std::move(value));
  return true;
}

void DynamicObject::Set(std::string name, Value value) {
  if (Value* held = Find(name)) {
    *held = std::move(value);
    return;
  }
  TryAdd(std::move(name), std::move(value));
}

const Value* DynamicObject::Find(std::string_view name) const {
  size_t position = Position(name);
  // Points into the vector, so adding a member can invalidate it.
  return position == m_members.size() ? nullptr : &m_members[position].second;
}

Value* DynamicObject::Find(std::string_view name) {
  size_t position = Position(name);
  return position == m_members.size() ? nullptr : &m_members[position].second;
}

void DynamicObject::Clear() {
  m_members.clear();
  m_index.clear();
}

std::vector<DynamicObject::Member> DynamicObject::TakeMembers() {
  // Stale entries would make Position return places in the emptied vector.
  m_index.clear();
  return std::exchange(m_members, {});
}

void BuiltinDescription<DynamicObject>::Fill(TypeInfo& info) {
  static const MapOps ops{
      [](const void* map) { return static_cast<const DynamicObject*>(map)->Count(); },
      [](const void* map, void* context, void (*visit)(void*, const void*, const void*)) {
        for (const auto& [name, value] : *static_cast<const DynamicObject*>(map))
          visit(context, &name, &value);
      },
      [](void* map, void* context, void (*fill)(void*, void*, void*)) {
        std::string name;
        Value value;
        fill(context, &name, &value);
        // A repeated name returns false and the first value stays.
        return static_cast<DynamicObject*>(map)->TryAdd(std::move(name), std::move(value));
      },
      [](void* map) { static_cast<DynamicObject*>(map)->Clear(); },
  };
  info.m_kind = TypeKind::Dictionary;
  detail::Name(info, "Corvane", "DynamicObject");
  info.m_key = &TypeOf<std::string>;
  info.m_mapped = &TypeOf<Value>;
  info.m_map = &ops;
}

}  // namespace Corvane
