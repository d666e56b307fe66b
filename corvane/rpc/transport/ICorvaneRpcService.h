#pragma once

#include <cstdint>
#include <span>
#include <string>

#include <corvane/core/Task.h>
#include <corvane/rpc/actor/ITargetRpcActor.h>
#include <corvane/rpc/registry/IRpcParser.h>

namespace Corvane {

/// A CorvaneRpc service: it offers the registry's methods to its clients and reaches each
/// connected client by its ID. An ID that no admitted connection has gives ClientNotFindException
/// "没有找到ID为{0}的客户端。" (the Async forms throw it at the call), except Ping, which answers
/// false.
class ICorvaneRpcService : public virtual IRpcParser, public virtual ITargetRpcActor {
 public:
  using ITargetRpcActor::Ping;
  using ITargetRpcClient::Invoke;
  using ITargetRpcClient::InvokeAsync;

  /// User data under a protocol number above 0 to the client with `targetId`.
  virtual void Send(const std::string& targetId, int16_t protocol, std::span<const uint8_t> payload = {}) = 0;
  virtual Task<void> SendAsync(const std::string& targetId, int16_t protocol,
                               std::span<const uint8_t> payload = {}) = 0;
};

}  // namespace Corvane
