#include <corvane/core/reflection/MemberAccessor.h>

#include <string>
#include <unordered_map>

#include <corvane/core/GlobalEnvironment.h>

namespace Corvane {

namespace {

constexpr const char* kNotBuiltText = "成员访问器尚未构建，请先调用Build。";

std::vector<const MemberInfo*> Pointers(const std::vector<MemberInfo>& members) {
  std::vector<const MemberInfo*> pointers;
  pointers.reserve(members.size());
  for (const MemberInfo& member : members) pointers.push_back(&member);
  return pointers;
}

}  // namespace

// The members of each name. Keys view the members' own names, which live as long as the members.
struct MemberAccessor<void>::Lookup {
  struct Slot {
    const MemberInfo* Field = nullptr;
    const MemberInfo* Property = nullptr;
    const MemberInfo* WritableProperty = nullptr;
  };
  std::vector<const MemberInfo*> Members;
  std::unordered_map<std::string_view, Slot> ByName;
  bool SetEveryMatch = false;  // a field and a property of one name are both set

  const Slot* Find(std::string_view name) const {
    auto found = ByName.find(name);
    return found == ByName.end() ? nullptr : &found->second;
  }
};

MemberAccessor<void>::MemberAccessor(const TypeInfo& type) : m_type(&type) {}

MemberAccessor<void>::~MemberAccessor() = default;

void MemberAccessor<void>::Build() {
  bool engineHost = GlobalEnvironment::GetOptimizedPlatforms() == OptimizedPlatforms::EngineHost;
  auto fields = m_onGetFieldInfes ? m_onGetFieldInfes(*m_type) : Pointers(m_type->Fields());
  auto properties = m_onGetProperties ? m_onGetProperties(*m_type) : Pointers(m_type->Properties());

  auto lookup = std::make_unique<Lookup>();
  lookup->SetEveryMatch = engineHost;
  // Keeps the first member of a name in `slot`; on EngineHost a second one is an error.
  auto keepFirst = [engineHost](const MemberInfo*& slot, const MemberInfo* member) {
    if (slot == nullptr) {
      slot = member;
    } else if (engineHost) {
      throw ArgumentException("成员名“" + member->Name() + "”重复。", "memberName");
    }
  };
  for (const MemberInfo* field : fields) {
    if (field == nullptr) continue;
    lookup->Members.push_back(field);
    keepFirst(lookup->ByName[field->Name()].Field, field);
  }
  for (const MemberInfo* property : properties) {
    if (property == nullptr) continue;
    lookup->Members.push_back(property);
    auto& slot = lookup->ByName[property->Name()];
    keepFirst(slot.Property, property);
    if (slot.WritableProperty == nullptr && property->CanWrite()) slot.WritableProperty = property;
  }
  m_built = std::move(lookup);
}

Value MemberAccessor<void>::GetValue(const TypeInfo& type, const void* instance,
                                     std::string_view memberName) const {
  CheckType(type);
  const MemberInfo* member = FindMember(memberName);
  return member ? member->GetValue(instance) : Value();
}

void MemberAccessor<void>::SetValue(const TypeInfo& type, void* instance, std::string_view memberName,
                                    const Value& newValue) const {
  CheckType(type);
  const Lookup& lookup = Built();
  const auto* slot = lookup.Find(memberName);
  if (slot == nullptr) return;
  if (slot->Field) slot->Field->SetValue(instance, newValue);
  if ((lookup.SetEveryMatch || slot->Field == nullptr) && slot->WritableProperty) {
    slot->WritableProperty->SetValue(instance, newValue);
  }
}

const std::vector<const MemberInfo*>& MemberAccessor<void>::Members() const {
  return Built().Members;
}

const MemberInfo* MemberAccessor<void>::FindMember(std::string_view memberName) const {
  const auto* slot = Built().Find(memberName);
  if (slot == nullptr) return nullptr;
  return slot->Field ? slot->Field : slot->Property;
}

void MemberAccessor<void>::CheckType(const TypeInfo& type) const {
  if (&type != m_type) {
    throw InvalidCastException("无法将类型“" + type.FullName() + "”的对象转换为类型“" + m_type->FullName() +
                               "”。");
  }
}

const MemberAccessor<void>::Lookup& MemberAccessor<void>::Built() const {
  if (!m_built) throw InvalidOperationException(kNotBuiltText);
  return *m_built;
}

}  // namespace Corvane
