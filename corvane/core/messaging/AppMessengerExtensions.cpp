#include <corvane/core/messaging/AppMessengerExtensions.h>

namespace Corvane {

namespace detail {

void RegisterMarked(AppMessenger& messenger, const TypeInfo& type, const std::shared_ptr<void>& instance,
                    const MessageInstanceMaker& make) {
  const bool statics = instance == nullptr;
  for (const MethodInfo& method : type.Methods()) {
    if (method.IsStatic() != statics) continue;
    for (const AppMessageAttribute* attribute : method.Attributes().All<AppMessageAttribute>()) {
      const std::string& token = attribute->Token.empty() ? method.Name() : attribute->Token;
      messenger.Add(token, statics ? std::make_shared<MessageInstance>(method) : make(method, instance));
    }
  }
  if (statics || type.BaseType() == nullptr) return;
  // The base's methods run on the base part of the object, which the aliasing pointer keeps alive.
  std::shared_ptr<void> base(instance, type.ToBase(instance.get()));
  RegisterMarked(messenger, *type.BaseType(), base, make);
}

std::shared_ptr<void> PartDeclaring(const TypeInfo& type, std::shared_ptr<void> instance,
                                    const MethodInfo& method) {
  for (const TypeInfo* at = &type; at != nullptr; at = at->BaseType()) {
    if (&method.DeclaringType() == at) return instance;
    if (at->BaseType() != nullptr) instance = std::shared_ptr<void>(instance, at->ToBase(instance.get()));
  }
  throw ArgumentException("方法“" + method.Name() + "”不属于类型“" + type.FullName() + "”。", "method");
}

}  // namespace detail

void Register(AppMessenger& messenger, const TypeInfo& type) {
  detail::RegisterMarked(messenger, type, nullptr, nullptr);
}

}  // namespace Corvane
