#include <corvane/core/mapping/Mapper.h>

#include <algorithm>
#include <string>
#include <unordered_map>

#include <corvane/core/collections/ConcurrentDictionary.h>
#include <corvane/core/mapping/MemberCopy.h>
#include <corvane/core/reflection/Property.h>

namespace Corvane {

namespace {

// Every field and property of a type, by name, in description order.
struct PropertyTable {
  std::vector<Property> members;
  std::unordered_map<std::string, const Property*> byName;
};

std::shared_ptr<const PropertyTable> BuildTable(const TypeInfo& type) {
  auto table = std::make_shared<PropertyTable>();
  table->members.reserve(type.Fields().size() + type.Properties().size());
  for (const MemberInfo& field : type.Fields()) table->members.emplace_back(field);
  for (const MemberInfo& property : type.Properties()) table->members.emplace_back(property);
  for (const Property& member : table->members) {
    if (!table->byName.emplace(member.Name(), &member).second) {
      throw ArgumentException("类型“" + type.FullName() + "”有多个名为“" + member.Name() + "”的成员。",
                              member.Name());
    }
  }
  return table;
}

std::shared_ptr<const PropertyTable> TableOf(const TypeInfo& type) {
  using Cache = ConcurrentDictionary<const TypeInfo*, std::shared_ptr<const PropertyTable>>;
  static auto* cache = new Cache();  // lives for the process
  return cache->GetOrAdd(&type, [&] { return BuildTable(type); });
}

bool MapsToItself(const TypeInfo& type) {
  return type.IsPrimitive() || type.IsEnum() || type.Kind() == TypeKind::String;
}

bool IsWrapper(const TypeInfo& type) {
  return type.Kind() == TypeKind::Pointer || type.Kind() == TypeKind::Optional;
}

void Copy(const Property& from, const void* source, const Property& to, void* target) {
  if (&from.Info().Type() != &to.Info().Type()) {
    to.SetValue(target, from.GetValue(source));  // throws the cast error of the target member
    return;
  }
  detail::CopyMember(from.Info(), source, to.Info(), target);
}

}  // namespace

Mapper::Outcome Mapper::MapInto(const TypeInfo& sourceType, const void* source, const TypeInfo& targetType,
                                void* target, const MapperOption& option) {
  if (source == nullptr) return Outcome::Null;
  if (IsWrapper(sourceType)) {
    const OptionalOps& ops = *sourceType.Optional();
    if (!ops.HasValue(source)) return Outcome::Null;
    return MapInto(*sourceType.ElementType(), ops.Get(source), targetType, target, option);
  }
  if (MapsToItself(sourceType)) return Outcome::Itself;
  if (IsWrapper(targetType)) {
    const OptionalOps& ops = *targetType.Optional();
    void* inner = ops.HasValue(target) ? const_cast<void*>(ops.Get(target)) : ops.Emplace(target);
    return MapInto(sourceType, source, *targetType.ElementType(), inner, option);
  }

  const auto from = TableOf(sourceType);
  const auto to = TableOf(targetType);
  const auto& ignored = option.IgnoreProperties;
  for (const Property& member : from->members) {
    if (!member.CanRead()) continue;
    const std::string* name = &member.Name();
    if (auto renamed = option.MapperProperties.find(*name); renamed != option.MapperProperties.end()) {
      name = &renamed->second;
    }
    if (std::find(ignored.begin(), ignored.end(), *name) != ignored.end()) continue;
    auto found = to->byName.find(*name);
    if (found == to->byName.end() || !found->second->CanWrite()) continue;
    Copy(member, source, *found->second, target);
  }
  return Outcome::Mapped;
}

Value Mapper::Map(const Value& source, const TypeInfo& targetType, const MapperOption& option) {
  Value target = targetType.CreateValue();
  if (source.IsNull()) return {};
  switch (MapInto(*source.Type(), source.Data(), targetType, target.Data(), option)) {
    case Outcome::Mapped:
      return target;
    case Outcome::Null:
      return {};
    case Outcome::Itself:
      break;
  }
  return source;
}

std::string Mapper::ItselfCastText(const TypeInfo& source, const TypeInfo& target) {
  return "无法将类型“" + source.FullName() + "”的值转换为类型“" + target.FullName() + "”。";
}

}  // namespace Corvane
