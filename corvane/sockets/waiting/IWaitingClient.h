#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/ISenderBase.h>
#include <corvane/sockets/waiting/ResponsedData.h>
#include <corvane/sockets/waiting/WaitingOptions.h>

namespace Corvane {

/// How long an exchange waits for its reply unless told otherwise.
inline constexpr std::chrono::milliseconds kDefaultWaitTimeout{5000};

/// Sends a request and returns the bytes of its reply.
class IWaitSender : public virtual ISenderBase {
 public:
  /// The bytes of the reply; none when the wait ended without one and without a failure.
  virtual std::optional<std::vector<uint8_t>> SendThenReturn(
      std::span<const uint8_t> buffer, std::chrono::milliseconds timeout = kDefaultWaitTimeout,
      std::stop_token token = {}) = 0;
  /// As SendThenReturn, on the worker pool; the bytes are copied before it returns.
  virtual Task<std::optional<std::vector<uint8_t>>> SendThenReturnAsync(
      std::span<const uint8_t> buffer, std::chrono::milliseconds timeout = kDefaultWaitTimeout,
      std::stop_token token = {}) = 0;
};

/// A client turned into a request-and-reply channel: each exchange sends some bytes and returns
/// the next data the client receives.
template <class TClient>
class IWaitingClient : public virtual IWaitSender {
 public:
  virtual std::shared_ptr<Corvane::WaitingOptions> WaitingOptions() const = 0;
  /// Null once disposed.
  virtual std::shared_ptr<TClient> Client() const = 0;
  /// Sends the request and waits at most `timeout` for the reply.
  virtual ResponsedData SendThenResponse(std::span<const uint8_t> buffer,
                                         std::chrono::milliseconds timeout = kDefaultWaitTimeout,
                                         std::stop_token token = {}) = 0;
  /// As SendThenResponse, on the worker pool; the bytes are copied before it returns.
  virtual Task<ResponsedData> SendThenResponseAsync(std::span<const uint8_t> buffer,
                                                    std::chrono::milliseconds timeout = kDefaultWaitTimeout,
                                                    std::stop_token token = {}) = 0;
  /// Ends a wait under way (it fails) and every later exchange.
  virtual void Dispose() = 0;
};

}  // namespace Corvane
