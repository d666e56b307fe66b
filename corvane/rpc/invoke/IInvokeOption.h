#pragma once

#include <chrono>
#include <stop_token>

#include <corvane/rpc/invoke/FeedbackType.h>

namespace Corvane {

/// The options of one call that every RPC client reads: how long to wait, for which reply, and
/// the token that cancels the wait and the remote call. CorvaneRpc also needs a serialization
/// type, so its engine accepts only InvokeOption.
class IInvokeOption {
 public:
  virtual ~IInvokeOption() = default;

  virtual std::stop_token Token() const = 0;
  virtual void SetToken(std::stop_token token) = 0;
  virtual Corvane::FeedbackType FeedbackType() const = 0;
  virtual void SetFeedbackType(Corvane::FeedbackType feedbackType) = 0;
  virtual std::chrono::milliseconds Timeout() const = 0;
  virtual void SetTimeout(std::chrono::milliseconds timeout) = 0;

 protected:
  constexpr IInvokeOption() = default;
  IInvokeOption(const IInvokeOption&) = default;
  IInvokeOption& operator=(const IInvokeOption&) = default;
};

}  // namespace Corvane
