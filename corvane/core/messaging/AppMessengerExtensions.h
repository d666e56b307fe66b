#pragma once
// Registering receivers with an AppMessenger: the described methods of an object or a type that
// carry AppMessageAttribute, one method under a chosen token, or a callable.
//
// A registration walk visits the methods in description order (a type's own, then its bases');
// the first duplicate token stops it with MessageRegisteredException, and the methods before it
// stay registered.

#include <concepts>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/messaging/AppMessageAttribute.h>
#include <corvane/core/messaging/AppMessenger.h>

namespace Corvane {

namespace detail {

/// Makes the receiver of one method; `instance` is the object's part that declares the method.
using MessageInstanceMaker =
    std::function<std::shared_ptr<MessageInstance>(const MethodInfo& method, std::shared_ptr<void> instance)>;

/// Registers the marked instance methods of `type` and its bases on `instance` (an object of
/// `type`), or with a null instance the marked static methods of `type`.
void RegisterMarked(AppMessenger& messenger, const TypeInfo& type, const std::shared_ptr<void>& instance,
                    const MessageInstanceMaker& make);

/// The part of `instance`, an object of `type`, that declares `method`: the object itself or one of
/// its bases. ArgumentException when neither declares it.
std::shared_ptr<void> PartDeclaring(const TypeInfo& type, std::shared_ptr<void> instance,
                                    const MethodInfo& method);

}  // namespace detail

/// Registers every instance method of T's description (its bases' included) marked with
/// AppMessageAttribute, on `messageObject`, which stays held weakly.
template <std::derived_from<IMessageObject> T>
void Register(AppMessenger& messenger, const std::shared_ptr<T>& messageObject) {
  if (!messageObject) throw ArgumentNullException("messageObject");
  const IMessageObject* identity = messageObject.get();
  detail::RegisterMarked(messenger, TypeOf<T>(), messageObject,
                         [identity](const MethodInfo& method, std::shared_ptr<void> instance) {
                           return std::make_shared<MessageInstance>(method, std::move(instance), identity);
                         });
}

/// Registers every static method of `type` marked with AppMessageAttribute.
void Register(AppMessenger& messenger, const TypeInfo& type);
template <class T>
void Register(AppMessenger& messenger) {
  Register(messenger, TypeOf<T>());
}

/// Registers `method`, an instance method of T's description or of one of its bases, of
/// `messageObject` under `token`.
template <std::derived_from<IMessageObject> T>
void Register(AppMessenger& messenger, const std::shared_ptr<T>& messageObject, const std::string& token,
              const MethodInfo& method) {
  if (!messageObject) throw ArgumentNullException("messageObject");
  auto part = detail::PartDeclaring(TypeOf<T>(), messageObject, method);
  messenger.Add(token, std::make_shared<MessageInstance>(method, std::move(part), messageObject.get()));
}

/// Registers a callable (a lambda, a function pointer, a std::function) under `token`, which must
/// not be empty: a callable carries no attribute to take a token from. Its parameters and result
/// are described types; the messenger keeps it until it is removed. ArgumentException for an
/// empty token.
template <class F>
void RegisterDelegate(AppMessenger& messenger, const std::string& token, F callback) {
  if (token.empty()) throw ArgumentException("注册回调时必须给出Token。", "token");
  using Sig = detail::Signature<F>;
  static_assert(Sig::kStatic, "a callback is a callable object or a plain function");
  constexpr auto indices = std::make_index_sequence<Sig::kArity>();
  auto method = std::make_shared<const MethodInfo>(
      token, &TypeOf<void>, true, &TypeOf<std::decay_t<typename Sig::Return>>,
      detail::ParametersOf<typename Sig::Args>({}, indices),
      detail::MakeInvoker<void>(std::move(callback), token, indices));
  messenger.Add(token, std::make_shared<MessageInstance>(std::move(method)));
}

template <class F>
requires(!std::is_convertible_v<F, const TypeInfo&>) void Register(AppMessenger& messenger, F callback,
                                                                   const std::string& token) {
  RegisterDelegate(messenger, token, std::move(callback));
}

/// Removes the receivers of `messageObject`, and the tokens they leave empty.
inline void Unregister(AppMessenger& messenger, const IMessageObject& messageObject) {
  messenger.Remove(messageObject);
}
inline void Unregister(AppMessenger& messenger, const std::string& token) {
  messenger.Remove(token);
}

}  // namespace Corvane
