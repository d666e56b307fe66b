#pragma once

#include <cstdint>
#include <span>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/IRequsetInfoSender.h>
#include <corvane/sockets/interfaces/ISender.h>

namespace Corvane {

/// Also sends a list of byte segments as one message.
class IClientSender : public virtual ISender, public virtual IRequsetInfoSender {
 public:
  using IRequsetInfoSender::Send;
  using IRequsetInfoSender::SendAsync;
  using ISender::Send;
  using ISender::SendAsync;

  /// The segments, in order, framed as one message.
  virtual void Send(std::span<const std::span<const uint8_t>> transferBytes) = 0;
  /// As Send, on the worker pool. The segments are copied before this returns.
  virtual Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) = 0;
};

}  // namespace Corvane
