#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <corvane/core/reflection/IMemberAccessor.h>

namespace Corvane {

template <class T = void>
class MemberAccessor;

/// MemberAccessor<> (also written MemberAccessor, deduced from its argument): gets and sets the
/// members of one described type by name, from lists that two hooks choose
/// (by default the type's public fields and properties). Build() prepares the name lookup once;
/// later calls look nothing up beyond one hash of the name. Names compare exactly.
///
/// A built accessor is read-only and may be used from any thread; change the hooks and call
/// Build() before sharing it. Getting or setting before Build() throws InvalidOperationException;
/// an instance of another type throws InvalidCastException.
///
/// A field wins over a property of the same name when reading. When writing, the first writable
/// member of that name is set; while GlobalEnvironment holds EngineHost at Build() time, a field
/// and a writable property of one name are both set, and two fields (or two properties) of one
/// name make Build() throw ArgumentException.
template <>
class MemberAccessor<void> : public IMemberAccessor {
 public:
  /// Picks members of a type; the descriptions returned must live for the process (those of a
  /// TypeInfo do).
  using MemberListHook = std::function<std::vector<const MemberInfo*>(const TypeInfo& type)>;

  explicit MemberAccessor(const TypeInfo& type);
  ~MemberAccessor() override;

  const TypeInfo& Type() const { return *m_type; }

  /// The property list; an empty hook means the type's public properties.
  const MemberListHook& OnGetProperties() const { return m_onGetProperties; }
  void SetOnGetProperties(MemberListHook hook) { m_onGetProperties = std::move(hook); }
  /// The field list; an empty hook means the type's public fields.
  const MemberListHook& OnGetFieldInfes() const { return m_onGetFieldInfes; }
  void SetOnGetFieldInfes(MemberListHook hook) { m_onGetFieldInfes = std::move(hook); }

  /// Builds the lookup from the hooks' current lists, replacing an earlier build.
  void Build();

  using IMemberAccessor::GetValue;
  using IMemberAccessor::SetValue;
  Value GetValue(const TypeInfo& type, const void* instance, std::string_view memberName) const override;
  void SetValue(const TypeInfo& type, void* instance, std::string_view memberName,
                const Value& newValue) const override;

  /// The built member list, fields first, for walking the members in place without boxing.
  const std::vector<const MemberInfo*>& Members() const;
  /// The member that GetValue reads for `memberName`, or null.
  const MemberInfo* FindMember(std::string_view memberName) const;

 private:
  struct Lookup;
  const Lookup& Built() const;
  void CheckType(const TypeInfo& type) const;

  const TypeInfo* m_type;
  MemberListHook m_onGetProperties;
  MemberListHook m_onGetFieldInfes;
  std::unique_ptr<const Lookup> m_built;
};

MemberAccessor(const TypeInfo&)->MemberAccessor<void>;

/// The accessor of T's description. It is not built yet: install the hooks, then call Build().
template <class T>
class MemberAccessor : public MemberAccessor<void> {
 public:
  MemberAccessor() : MemberAccessor<void>(TypeOf<T>()) {}
};

}  // namespace Corvane
