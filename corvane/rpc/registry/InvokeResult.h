#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/core/Value.h>

namespace Corvane {

/// How far a call got in the method registry.
enum class InvokeStatus : uint8_t {
  /// Not run yet. A filter that leaves a call here makes the CorvaneRpc callee send no reply.
  Ready = 0,
  UnFound = 1,
  UnEnable = 2,
  Success = 3,
  /// The method itself threw (or its task failed).
  InvocationException = 4,
  /// Anything else failed: the arguments, a filter, the server object.
  Exception = 5,
};

/// The outcome of one call: its status, a message for failures, and the method's value when it
/// has one (null otherwise). Filters receive it by reference and may change it.
struct InvokeResult {
  InvokeStatus Status = InvokeStatus::Ready;
  std::optional<std::string> Message;
  Value Result;
};

}  // namespace Corvane
