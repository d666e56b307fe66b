#pragma once
// How the typed Invoke templates turn their arguments into boxes and back. A text argument
// (a literal, a const char*, a std::string_view) travels as std::string, nullptr as null, and
// std::ref(variable) marks a by-reference argument whose new value the call writes back.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/core/Value.h>
#include <corvane/rpc/invoke/RpcCall.h>

namespace Corvane::detail {

template <class A>
struct ByRefArgument : std::false_type {};
template <class U>
struct ByRefArgument<std::reference_wrapper<U>> : std::true_type {
  using Type = U;
};
template <class A>
inline constexpr bool kIsByRef = ByRefArgument<std::remove_cvref_t<A>>::value;

template <class A>
inline constexpr bool kIsText =
    std::is_convertible_v<A, std::string_view> && !std::is_same_v<std::remove_cvref_t<A>, std::string>;

template <class A>
Value BoxArgument(A&& argument) {
  using D = std::remove_cvref_t<A>;
  if constexpr (kIsByRef<A>) {
    static_assert(!std::is_const_v<typename ByRefArgument<D>::Type>,
                  "use std::ref, not std::cref, for by-reference arguments");
    return BoxArgument(argument.get());
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return Value();
  } else if constexpr (kIsText<A>) {
    return Value(std::string(std::string_view(argument)));
  } else {
    return Value(std::forward<A>(argument));
  }
}

/// The type a by-reference call reads an argument's new value as.
template <class A>
const TypeInfo* ArgumentType() {
  using D = std::remove_cvref_t<A>;
  if constexpr (kIsByRef<A>) {
    return ArgumentType<typename ByRefArgument<D>::Type&>();
  } else if constexpr (std::is_same_v<D, std::nullptr_t>) {
    return nullptr;
  } else if constexpr (kIsText<A>) {
    return &TypeOf<std::string>();
  } else {
    return &TypeOf<D>();
  }
}

/// A box as T: a null box gives T{}.
template <class T>
T ValueAs(Value&& value) {
  if constexpr (std::is_void_v<T>) {
    return;
  } else {
    if (value.IsNull()) return T{};
    return std::move(value.As<T>());
  }
}

template <class A>
void WriteBack(A& argument, Value& value) {
  if constexpr (kIsByRef<A>)
    argument.get() = ValueAs<typename ByRefArgument<std::remove_cvref_t<A>>::Type>(std::move(value));
}

template <class T, class... Args>
RpcCall MakeCall(std::optional<std::string> targetId, std::string invokeKey, Args&&... args) {
  RpcCall call;
  call.TargetId = std::move(targetId);
  call.InvokeKey = std::move(invokeKey);
  call.Parameters.reserve(sizeof...(Args));
  (call.Parameters.push_back(BoxArgument(std::forward<Args>(args))), ...);
  if constexpr (!std::is_void_v<T>) call.ResultType = &TypeOf<T>();
  if constexpr ((kIsByRef<Args> || ...))
    call.ByRefTypes = std::vector<const TypeInfo*>{ArgumentType<Args>()...};
  return call;
}

/// One blocking call through `client`'s type-erased core, with the by-reference arguments written
/// back and the result unboxed.
template <class T, class TClient, class... Args>
T InvokeTyped(TClient& client, std::optional<std::string> targetId, std::string invokeKey,
              const IInvokeOption& option, Args&&... args) {
  RpcCall call = MakeCall<T>(std::move(targetId), std::move(invokeKey), std::forward<Args>(args)...);
  call.Option = &option;
  RpcCallResult result = client.InvokeBoxed(call);
  if constexpr ((kIsByRef<Args> || ...)) {
    if (result.Parameters && result.Parameters->size() == sizeof...(Args)) {
      size_t index = 0;
      (WriteBack(args, (*result.Parameters)[index++]), ...);
    }
  }
  return ValueAs<T>(std::move(result.Result));
}

/// The same on the worker pool. The call owns copies of its arguments and of its option.
template <class T, class TClient, class TOption, class... Args>
Task<T> InvokeTypedAsync(TClient& client, std::optional<std::string> targetId, std::string invokeKey,
                         const TOption& option, Args&&... args) {
  static_assert(!(kIsByRef<Args> || ...),
                "a call that runs on its own cannot write into the caller's variables");
  RpcCall call = MakeCall<T>(std::move(targetId), std::move(invokeKey), std::forward<Args>(args)...);
  call.OwnedOption = std::make_shared<TOption>(option);
  call.Option = call.OwnedOption.get();
  Task<RpcCallResult> boxed = client.InvokeBoxedAsync(std::move(call));
  TaskSource<T> source;
  boxed.OnCompleted([boxed, source] {
    try {
      if constexpr (std::is_void_v<T>) {
        boxed.Get();
        source.SetResult();
      } else {
        source.SetResult(ValueAs<T>(std::move(boxed.Get().Result)));
      }
    } catch (...) {
      source.SetException(std::current_exception());
    }
  });
  return source.GetTask();
}

}  // namespace Corvane::detail
