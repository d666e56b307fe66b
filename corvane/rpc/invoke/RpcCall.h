#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/TypeInfo.h>
#include <corvane/core/Value.h>
#include <corvane/rpc/invoke/IInvokeOption.h>

namespace Corvane {

/// One call as the type-erased core of an RPC client takes it. The typed Invoke templates of
/// IRpcClient and ITargetRpcClient build it; generated proxies may build it themselves.
struct RpcCall {
  /// The client the call is addressed to, through the service; none for the peer itself. An
  /// empty ID is refused.
  std::optional<std::string> TargetId;
  std::string InvokeKey;
  /// Null means InvokeOption::WaitInvoke. Borrowed for the length of a blocking call.
  const IInvokeOption* Option = nullptr;
  /// Keeps Option alive when the call outlives its caller's frame (the ...Async forms).
  std::shared_ptr<const IInvokeOption> OwnedOption;
  /// The arguments, in parameter order.
  std::vector<Value> Parameters;
  /// The type the result is read as; null when the caller takes none.
  const TypeInfo* ResultType = nullptr;
  /// Set by the by-reference forms: per parameter, the type its new value is read as (null for a
  /// parameter whose new value the caller does not take).
  std::optional<std::vector<const TypeInfo*>> ByRefTypes;
};

/// What a call gives back.
struct RpcCallResult {
  /// The result as RpcCall::ResultType; null when none was asked for, when the method returned
  /// nothing, or when the call ended before a result (OnlySend, WaitSend, cancelled by its token).
  Value Result;
  /// By-reference forms: one new value per parameter when the reply carried them; none when it
  /// did not (the method has no by-reference parameters), and the caller's variables stay as
  /// they were.
  std::optional<std::vector<Value>> Parameters;
};

}  // namespace Corvane
