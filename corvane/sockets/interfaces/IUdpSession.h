#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/interfaces/IClient.h>
#include <corvane/sockets/interfaces/IClientSender.h>
#include <corvane/sockets/interfaces/IDefaultSender.h>
#include <corvane/sockets/interfaces/IService.h>

namespace Corvane {

/// A datagram endpoint that is also a service (IService): set up from a configuration, started,
/// stopped; Disposed is final. Sends to the default remote endpoint ("RemoteIPHost") or to any
/// endpoint; a send while the session is not Running is dropped without a failure. Safe to use
/// from any thread.
class IUdpSession : public virtual IService,
                    public virtual IClient,
                    public virtual IClientSender,
                    public virtual IDefaultSender,
                    public virtual IPluginObject {
 public:
  using IClientSender::Send;
  using IClientSender::SendAsync;
  using IDefaultSender::DefaultSend;
  using IDefaultSender::DefaultSendAsync;

  /// The default remote endpoint; absent when the configuration names none.
  virtual std::optional<IPHost> RemoteIPHost() const = 0;

  IUdpSession& Setup(std::shared_ptr<CorvaneConfig> config) override = 0;
  /// Set-up with a new configuration bound to `port` on every local IPv4 address.
  IUdpSession& Setup(int32_t port) override = 0;
  /// Binds and receives when "BindIPHost" is set; failures reach the caller with the state
  /// Exception, and a start after a failed one begins afresh. After Dispose always
  /// InvalidOperationException "无法重新利用已释放对象".
  IUdpSession& Start() override = 0;
  /// Closes the socket; the configuration and the adapter stay, so Start can run again. Nothing
  /// after Dispose. May be called from inside the session's own receive handler.
  IUdpSession& Stop() override = 0;
  void Dispose() override = 0;

  /// One message to `endPoint` through the adapter.
  virtual void Send(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) = 0;
  virtual Task<void> SendAsync(IPEndPoint endPoint, std::span<const uint8_t> buffer) = 0;
  /// One message joined from segments, through an adapter that can join them.
  virtual void Send(const IPEndPoint& endPoint, std::span<const std::span<const uint8_t>> transferBytes) = 0;
  /// One raw datagram below the adapter.
  virtual void DefaultSend(const IPEndPoint& endPoint, std::span<const uint8_t> buffer) = 0;
  virtual Task<void> DefaultSendAsync(IPEndPoint endPoint, std::span<const uint8_t> buffer) = 0;
};

}  // namespace Corvane
