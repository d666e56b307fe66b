#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <corvane/core/Task.h>
#include <corvane/sockets/interfaces/IIDRequsetInfoSender.h>

namespace Corvane {

/// Sends messages to a service's connection named by its ID, framed by that connection's adapter.
class IIDSender : public virtual IIDRequsetInfoSender {
 public:
  using IIDRequsetInfoSender::Send;
  using IIDRequsetInfoSender::SendAsync;

  /// The connection's own Send(buffer). ClientNotFindException for an ID that is not registered.
  virtual void Send(const std::string& id, std::span<const uint8_t> buffer) = 0;
  /// As Send, on the worker pool. The bytes are copied and the ID is looked up at the call.
  virtual Task<void> SendAsync(const std::string& id, std::span<const uint8_t> buffer) = 0;
};

}  // namespace Corvane
