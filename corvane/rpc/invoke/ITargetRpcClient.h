#pragma once

#include <concepts>
#include <string>
#include <utility>

#include <corvane/core/Task.h>
#include <corvane/rpc/invoke/IInvokeOption.h>
#include <corvane/rpc/invoke/InvokeArguments.h>
#include <corvane/rpc/invoke/RpcCall.h>

namespace Corvane {

/// Calls addressed to another client of the same service, by that client's ID:
///
///   int32_t sum = client->Invoke<int32_t>("other-client", "calculator.add", InvokeOption::WaitInvoke, 2, 3);
///
/// The arguments, results and by-reference forms are those of IRpcClient; the call goes through
/// the same core, InvokeBoxed, with RpcCall::TargetId set. An empty target ID or invoke key is an
/// ArgumentException.
class ITargetRpcClient {
 public:
  virtual ~ITargetRpcClient() = default;

  virtual RpcCallResult InvokeBoxed(const RpcCall& call) = 0;
  virtual Task<RpcCallResult> InvokeBoxedAsync(RpcCall call) = 0;

  template <class T = void, class... Args>
  T Invoke(std::string targetId, std::string invokeKey, const IInvokeOption& option, Args&&... args) {
    return detail::InvokeTyped<T>(*this, std::move(targetId), std::move(invokeKey), option,
                                  std::forward<Args>(args)...);
  }
  template <class T = void, std::derived_from<IInvokeOption> TOption, class... Args>
  Task<T> InvokeAsync(std::string targetId, std::string invokeKey, const TOption& option, Args&&... args) {
    return detail::InvokeTypedAsync<T>(*this, std::move(targetId), std::move(invokeKey), option,
                                       std::forward<Args>(args)...);
  }

 protected:
  ITargetRpcClient() = default;
  ITargetRpcClient(const ITargetRpcClient&) = default;
  ITargetRpcClient& operator=(const ITargetRpcClient&) = default;
};

}  // namespace Corvane
