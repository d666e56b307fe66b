#pragma once

#include <memory>

#include <corvane/core/collections/ConcurrentDictionary.h>
#include <corvane/core/reflection/MemberAccessor.h>

namespace Corvane {

/// Gets and sets members by name on instances of any described type, through one built
/// MemberAccessor per type. Without hooks, every such accessor shares one process-wide cache of
/// accessors with the default member lists. An accessor with a hook set keeps its own cache, so its
/// member lists never leak into other accessors; setting a hook starts that cache afresh.
/// Set the hooks before the accessor is shared; lookups are safe from any thread.
class DynamicMethodMemberAccessor : public IMemberAccessor {
 public:
  using MemberListHook = MemberAccessor<>::MemberListHook;

  DynamicMethodMemberAccessor() = default;

  const MemberListHook& OnGetProperties() const { return m_onGetProperties; }
  void SetOnGetProperties(MemberListHook hook);
  const MemberListHook& OnGetFieldInfes() const { return m_onGetFieldInfes; }
  void SetOnGetFieldInfes(MemberListHook hook);

  /// The built accessor for `type`, made on first use and cached. Two threads may build one at
  /// once; the first stored stays.
  std::shared_ptr<const MemberAccessor<>> FindClassAccessor(const TypeInfo& type) const;

  using IMemberAccessor::GetValue;
  using IMemberAccessor::SetValue;
  Value GetValue(const TypeInfo& type, const void* instance, std::string_view memberName) const override;
  void SetValue(const TypeInfo& type, void* instance, std::string_view memberName,
                const Value& newValue) const override;

 private:
  using Cache = ConcurrentDictionary<const TypeInfo*, std::shared_ptr<const MemberAccessor<>>>;
  static Cache& SharedCache();
  void ResetOwnCache();

  MemberListHook m_onGetProperties;
  MemberListHook m_onGetFieldInfes;
  std::unique_ptr<Cache> m_ownCache;  // present while a hook is set
};

}  // namespace Corvane
