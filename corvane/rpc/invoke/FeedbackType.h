#pragma once

#include <cstdint>

#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// How long a caller waits; one byte in the invoke record.
enum class FeedbackType : uint8_t {
  /// Returns once the request is sent.
  OnlySend = 0,
  /// Returns once the callee has received the request (its early reply).
  WaitSend = 1,
  /// Returns once the callee has run the method (its final reply).
  WaitInvoke = 2,
};

inline void Describe(TypeBuilder<FeedbackType>& type) {
  type.Name("FeedbackType").Namespace("Corvane.Rpc");
  type.Enumerator("OnlySend", FeedbackType::OnlySend)
      .Enumerator("WaitSend", FeedbackType::WaitSend)
      .Enumerator("WaitInvoke", FeedbackType::WaitInvoke);
}

}  // namespace Corvane
