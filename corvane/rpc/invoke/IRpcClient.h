#pragma once

#include <concepts>
#include <functional>
#include <string>
#include <utility>

#include <corvane/core/Task.h>
#include <corvane/rpc/invoke/IInvokeOption.h>
#include <corvane/rpc/invoke/InvokeArguments.h>
#include <corvane/rpc/invoke/RpcCall.h>

namespace Corvane {

/// The caller's side of RPC, which every RPC client offers and generated proxies use:
///
///   int32_t sum = client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3);
///   client->Invoke("calculator.reset", InvokeOption::OnlySend);
///   client->Invoke("worker.swap", InvokeOption::WaitInvoke, std::ref(count), std::ref(text));
///   Task<std::optional<std::string>> echo =
///       client->InvokeAsync<std::optional<std::string>>("calculator.echo", InvokeOption::WaitInvoke, "hi");
///
/// Arguments are boxed as their own types (text as std::string, nullptr as null); std::ref marks
/// a by-reference argument, whose new value is written back when the reply carries one. A result
/// that is absent reads as T{}; use std::optional<std::string> to tell a null text from an empty
/// one. The templates sit over one non-template core, InvokeBoxed.
///
/// Failures: see the implementing client (for CorvaneRpc, RpcActor::InvokeBoxed).
class IRpcClient {
 public:
  using CanInvokePredicate = std::function<bool(IRpcClient& client)>;

  virtual ~IRpcClient() = default;

  /// A gate that generated proxies consult before each call; the client only stores it.
  virtual CanInvokePredicate TryCanInvoke() const = 0;
  virtual void SetTryCanInvoke(CanInvokePredicate predicate) = 0;

  /// Runs one call on this thread.
  virtual RpcCallResult InvokeBoxed(const RpcCall& call) = 0;
  /// Runs one call on the worker pool; the call must own its option (RpcCall::OwnedOption).
  virtual Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) = 0;

  /// Ends the client; waiting calls are woken.
  virtual void Dispose() = 0;

  /// Calls the peer and returns the result as T (nothing for T = void).
  template <class T = void, class... Args>
  T Invoke(std::string invokeKey, const IInvokeOption& option, Args&&... args) {
    return detail::InvokeTyped<T>(*this, std::nullopt, std::move(invokeKey), option,
                                  std::forward<Args>(args)...);
  }
  /// The same on the worker pool; the task owns copies of the arguments and of the option.
  template <class T = void, std::derived_from<IInvokeOption> TOption, class... Args>
  Task<T> InvokeAsync(std::string invokeKey, const TOption& option, Args&&... args) {
    return detail::InvokeTypedAsync<T>(*this, std::nullopt, std::move(invokeKey), option,
                                       std::forward<Args>(args)...);
  }

 protected:
  IRpcClient() = default;
  IRpcClient(const IRpcClient&) = default;
  IRpcClient& operator=(const IRpcClient&) = default;
};

}  // namespace Corvane
