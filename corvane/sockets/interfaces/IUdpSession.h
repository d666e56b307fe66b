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
#include <corvane/sockets/ServerState.h>
#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/interfaces/IClient.h>
#include <corvane/sockets/interfaces/IClientSender.h>
#include <corvane/sockets/interfaces/IDefaultSender.h>

namespace Corvane {

/// A datagram endpoint that is also a service: set up from a configuration, started, stopped.
/// Sends to the default remote endpoint ("RemoteIPHost") or to any endpoint; a send while the
/// session is not Running is dropped without a failure. Safe to use from any thread, except that
/// Setup, Start, Stop and Dispose must not race each other.
class IUdpSession : public virtual IClient,
                    public virtual IClientSender,
                    public virtual IDefaultSender,
                    public virtual IPluginObject {
 public:
  using IClientSender::Send;
  using IClientSender::SendAsync;
  using IDefaultSender::DefaultSend;
  using IDefaultSender::DefaultSendAsync;

  virtual Corvane::ServerState ServerState() const = 0;
  /// Null before Setup.
  virtual std::shared_ptr<CorvaneConfig> Config() const = 0;
  /// The configuration's "ServerName"; empty before Setup.
  virtual std::string ServerName() const = 0;
  /// The default remote endpoint; absent when the configuration names none.
  virtual std::optional<IPHost> RemoteIPHost() const = 0;

  virtual IUdpSession& Setup(std::shared_ptr<CorvaneConfig> config) = 0;
  /// Set-up with a new configuration bound to `port` on every local IPv4 address.
  virtual IUdpSession& Setup(int32_t port) = 0;
  /// Binds and receives when "BindIPHost" is set; failures reach the caller with the state
  /// Exception. Disposed is final: InvalidOperationException "无法重新利用已释放对象".
  virtual IUdpSession& Start() = 0;
  /// Closes the socket; the configuration and the adapter stay, so Start can run again. May be
  /// called from inside the session's own receive handler.
  virtual IUdpSession& Stop() = 0;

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
