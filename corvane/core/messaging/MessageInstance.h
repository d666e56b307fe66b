#pragma once

#include <concepts>
#include <memory>
#include <optional>
#include <span>

#include <corvane/core/messaging/IMessageObject.h>
#include <corvane/core/reflection/Method.h>

namespace Corvane {

/// One receiver of an AppMessenger: a described method with the object it runs on, held weakly, or
/// a static method or callable, held strongly. Immutable; use it from any thread.
class MessageInstance : public Method {
 public:
  /// `method` of `messageObject`. ArgumentNullException("messageObject") when it is null.
  template <std::derived_from<IMessageObject> T>
  MessageInstance(const MethodInfo& method, const std::shared_ptr<T>& messageObject)
      : MessageInstance(method, std::shared_ptr<void>(messageObject), messageObject.get()) {}
  /// `method` run on `instance` (which may point into the object, at a base part), identified for
  /// removal as `messageObject`.
  MessageInstance(const MethodInfo& method, const std::shared_ptr<void>& instance,
                  const IMessageObject* messageObject);
  /// A static method: it has no object and never dies.
  explicit MessageInstance(const MethodInfo& method);
  /// A callable, described by `method`, which the receiver keeps.
  explicit MessageInstance(std::shared_ptr<const MethodInfo> method);

  /// What the method runs on while the object exists; null once it is gone, and for a static one.
  std::shared_ptr<void> MessageObject() const { return m_weakReference.lock(); }
  const std::weak_ptr<void>& WeakReference() const { return m_weakReference; }
  /// False once the object of an instance method is gone.
  bool IsAlive() const { return Static() || !m_weakReference.expired(); }
  /// True while the receiver's object exists and is `messageObject` itself.
  bool Targets(const IMessageObject& messageObject) const {
    return m_messageObject == &messageObject && !m_weakReference.expired();
  }

  /// Calls the receiver, keeping its object alive meanwhile; nothing (and no call) when the object
  /// is gone. Failures are those of Method::Invoke.
  std::optional<Value> Deliver(std::span<Value> parameters) const;

 private:
  std::weak_ptr<void> m_weakReference;
  const IMessageObject* m_messageObject = nullptr;
  std::shared_ptr<const MethodInfo> m_owned;
};

}  // namespace Corvane
