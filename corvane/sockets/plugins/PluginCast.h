#pragma once

#include <type_traits>

#include <corvane/core/Exceptions.h>

namespace Corvane::detail {

/// The sender of a plugin event as the type a typed plugin base serves. InvalidCastException for
/// a sender of another type; the plugin manager logs it and goes on with the next plugin.
template <class T, class TSender>
T& PluginSenderAs(TSender& sender) {
  if constexpr (std::is_base_of_v<T, TSender>) {
    return sender;
  } else {
    auto* typed = dynamic_cast<T*>(&sender);
    if (typed == nullptr) throw InvalidCastException("事件的发送者不是该插件所接受的类型。");
    return *typed;
  }
}

}  // namespace Corvane::detail
