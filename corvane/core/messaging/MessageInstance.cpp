#include <corvane/core/messaging/MessageInstance.h>

#include <utility>

namespace Corvane {

MessageInstance::MessageInstance(const MethodInfo& method, const std::shared_ptr<void>& instance,
                                 const IMessageObject* messageObject)
    : Method(&method), m_weakReference(instance), m_messageObject(messageObject) {
  if (!instance || messageObject == nullptr) throw ArgumentNullException("messageObject");
  if (method.IsStatic()) throw ArgumentException("方法“" + method.Name() + "”是静态方法。", "method");
}

MessageInstance::MessageInstance(const MethodInfo& method) : Method(&method) {
  if (!method.IsStatic()) throw ArgumentNullException("messageObject");
}

MessageInstance::MessageInstance(std::shared_ptr<const MethodInfo> method)
    : Method(method.get()), m_owned(std::move(method)) {
  if (!Static()) throw ArgumentException("回调必须是静态方法。", "method");
}

std::optional<Value> MessageInstance::Deliver(std::span<Value> parameters) const {
  if (Static()) return Invoke(nullptr, parameters);
  std::shared_ptr<void> object = m_weakReference.lock();
  if (!object) return std::nullopt;
  return Invoke(object.get(), parameters);
}

}  // namespace Corvane
