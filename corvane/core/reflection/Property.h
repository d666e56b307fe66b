#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/reflection/Member.h>
#include <corvane/core/reflection/MemberGetter.h>
#include <corvane/core/reflection/MemberSetter.h>

namespace Corvane {

/// One property of a described type, with its getter and setter; the object mapper reads and
/// writes through it. Immutable after construction apart from its setters; use it from any thread.
class Property : public Member {
 public:
  /// The description must outlive the Property (a TypeInfo's do).
  explicit Property(const MemberInfo& info);

  bool CanRead() const { return m_canRead; }
  void SetCanRead(bool value) { m_canRead = value; }
  bool CanWrite() const { return m_canWrite; }
  void SetCanWrite(bool value) { m_canWrite = value; }
  const MemberInfo& Info() const { return *m_info; }
  void SetInfo(const MemberInfo& value) { m_info = &value; }
  const std::string& Name() const { return m_name; }
  void SetName(std::string value) { m_name = std::move(value); }

  /// The boxed value of the property of `instance`; NotSupportedException without a getter.
  Value GetValue(const void* instance) const;
  /// Assigns `value`; NotSupportedException with the text Name() + "不允许赋值" without a setter.
  void SetValue(void* instance, const Value& value) const;

  /// The Property objects of every public property of `type`, in declaration order (inherited
  /// ones after the type's own). Built on first use and kept for the process.
  static std::shared_ptr<const std::vector<Property>> GetProperties(const TypeInfo& type);

 private:
  std::optional<MemberGetter> m_getter;
  std::optional<MemberSetter> m_setter;
  bool m_canRead = false;
  bool m_canWrite = false;
  const MemberInfo* m_info;
  std::string m_name;
};

}  // namespace Corvane
