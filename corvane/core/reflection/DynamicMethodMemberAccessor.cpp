#include <corvane/core/reflection/DynamicMethodMemberAccessor.h>

namespace Corvane {

void DynamicMethodMemberAccessor::SetOnGetProperties(MemberListHook hook) {
  m_onGetProperties = std::move(hook);
  ResetOwnCache();
}

void DynamicMethodMemberAccessor::SetOnGetFieldInfes(MemberListHook hook) {
  m_onGetFieldInfes = std::move(hook);
  ResetOwnCache();
}

std::shared_ptr<const MemberAccessor<>> DynamicMethodMemberAccessor::FindClassAccessor(
    const TypeInfo& type) const {
  Cache& cache = m_ownCache ? *m_ownCache : SharedCache();
  return cache.GetOrAdd(&type, [&] {
    auto accessor = std::make_shared<MemberAccessor<>>(type);
    if (m_onGetFieldInfes) accessor->SetOnGetFieldInfes(m_onGetFieldInfes);
    if (m_onGetProperties) accessor->SetOnGetProperties(m_onGetProperties);
    accessor->Build();
    return std::shared_ptr<const MemberAccessor<>>(std::move(accessor));
  });
}

Value DynamicMethodMemberAccessor::GetValue(const TypeInfo& type, const void* instance,
                                            std::string_view memberName) const {
  return FindClassAccessor(type)->GetValue(type, instance, memberName);
}

void DynamicMethodMemberAccessor::SetValue(const TypeInfo& type, void* instance, std::string_view memberName,
                                           const Value& newValue) const {
  FindClassAccessor(type)->SetValue(type, instance, memberName, newValue);
}

DynamicMethodMemberAccessor::Cache& DynamicMethodMemberAccessor::SharedCache() {
  static auto* cache = new Cache();  // lives for the process
  return *cache;
}

void DynamicMethodMemberAccessor::ResetOwnCache() {
  bool hooked = m_onGetProperties || m_onGetFieldInfes;
  m_ownCache = hooked ? std::make_unique<Cache>() : nullptr;
}

}  // namespace Corvane
