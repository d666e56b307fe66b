#pragma once

#include <chrono>
#include <stop_token>
#include <utility>

#include <corvane/buffers/serialization/SerializationType.h>
#include <corvane/rpc/invoke/IInvokeOption.h>

namespace Corvane {

/// The options of one CorvaneRpc call, a value: copy a preset and change the copy.
///
/// A time-out below one second is not a usable wait for a round trip, so Timeout() reads any
/// stored value under 1000 ms (zero and negative ones included) as the default 5000 ms; the
/// stored value itself is kept as it was set.
class InvokeOption final : public IInvokeOption {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeout{5000};
  /// Stored time-outs below this read as kDefaultTimeout.
  static constexpr std::chrono::milliseconds kMinimumTimeout{1000};

  constexpr explicit InvokeOption(
      std::chrono::milliseconds timeout = kDefaultTimeout,
      Corvane::FeedbackType feedbackType = Corvane::FeedbackType::WaitInvoke,
      Corvane::SerializationType serializationType = Corvane::SerializationType::FastBinary) noexcept
      : m_timeout(timeout), m_feedbackType(feedbackType), m_serializationType(serializationType) {}
  InvokeOption(std::chrono::milliseconds timeout, Corvane::FeedbackType feedbackType,
               Corvane::SerializationType serializationType, std::stop_token token)
      : InvokeOption(timeout, feedbackType, serializationType) {
    m_token = std::move(token);
  }
  InvokeOption(const InvokeOption&) = default;
  InvokeOption& operator=(const InvokeOption&) = default;

  /// Returns at once; the typed calls give the default value.
  static const InvokeOption OnlySend;
  /// Waits for the method's result (what a call without options does).
  static const InvokeOption WaitInvoke;
  /// Waits until the callee has received the request.
  static const InvokeOption WaitSend;

  std::chrono::milliseconds Timeout() const override {
    return m_timeout < kMinimumTimeout ? kDefaultTimeout : m_timeout;
  }
  void SetTimeout(std::chrono::milliseconds timeout) override { m_timeout = timeout; }
  Corvane::FeedbackType FeedbackType() const override { return m_feedbackType; }
  void SetFeedbackType(Corvane::FeedbackType feedbackType) override { m_feedbackType = feedbackType; }
  Corvane::SerializationType SerializationType() const { return m_serializationType; }
  void SetSerializationType(Corvane::SerializationType serializationType) {
    m_serializationType = serializationType;
  }
  std::stop_token Token() const override { return m_token; }
  void SetToken(std::stop_token token) override { m_token = std::move(token); }

 private:
  std::chrono::milliseconds m_timeout;
  Corvane::FeedbackType m_feedbackType;
  Corvane::SerializationType m_serializationType;
  std::stop_token m_token;
};

// Constant-initialized, so they are usable from any static initializer.
inline constinit const InvokeOption InvokeOption::OnlySend{kDefaultTimeout, Corvane::FeedbackType::OnlySend};
inline constinit const InvokeOption InvokeOption::WaitInvoke{kDefaultTimeout,
                                                             Corvane::FeedbackType::WaitInvoke};
inline constinit const InvokeOption InvokeOption::WaitSend{kDefaultTimeout, Corvane::FeedbackType::WaitSend};

}  // namespace Corvane
