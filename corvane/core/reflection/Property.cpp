#include <corvane/core/reflection/Property.h>

#include <corvane/core/collections/ConcurrentDictionary.h>

namespace Corvane {

Property::Property(const MemberInfo& info) : m_info(&info), m_name(info.Name()) {
  if (info.CanRead()) {
    m_canRead = true;
    m_getter.emplace(info);
  }
  if (info.CanWrite()) {
    m_canWrite = true;
    m_setter.emplace(info);
  }
}

Value Property::GetValue(const void* instance) const {
  if (!m_canRead || !m_getter) throw NotSupportedException();
  return m_getter->Invoke(instance);
}

void Property::SetValue(void* instance, const Value& value) const {
  if (!m_canWrite || !m_setter) throw NotSupportedException(m_name + "不允许赋值");
  m_setter->Invoke(instance, value);
}

std::shared_ptr<const std::vector<Property>> Property::GetProperties(const TypeInfo& type) {
  using Cache = ConcurrentDictionary<const TypeInfo*, std::shared_ptr<const std::vector<Property>>>;
  static auto* cache = new Cache();  // lives for the process
  return cache->GetOrAdd(&type, [&] {
    std::vector<Property> properties;
    properties.reserve(type.Properties().size());
    for (const MemberInfo& property : type.Properties()) properties.emplace_back(property);
    return std::make_shared<const std::vector<Property>>(std::move(properties));
  });
}

}  // namespace Corvane
