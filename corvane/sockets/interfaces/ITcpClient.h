#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string_view>

#include <corvane/core/Task.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/interfaces/IClientSender.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// The connecting end of a TCP connection.
class ITcpClient : public virtual ITcpClientBase, public virtual IClientSender {
 public:
  using ConnectedEvent = Event<void(ITcpClient& client, MsgEventArgs& e)>;
  using ConnectingEvent = Event<void(ITcpClient& client, ConnectingEventArgs& e)>;

  using IClientSender::Send;
  using IClientSender::SendAsync;

  /// Raised after the connection is up.
  virtual ConnectedEvent& Connected() = 0;
  /// Raised before the socket connects; the client connects whatever the handlers answer.
  virtual ConnectingEvent& Connecting() = 0;
  /// The target read from the configuration; none before set-up.
  virtual std::optional<IPHost> RemoteIPHost() const = 0;

  /// Connects to "RemoteIPHost" and returns the client; does nothing when already connected.
  /// Exactly kDefaultConnectTimeout connects blocking, any other value waits that long for an
  /// asynchronous connect. Overrides repeat the default.
  virtual ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) = 0;
  /// As Connect, on the worker pool.
  virtual Task<void> ConnectAsync(std::chrono::milliseconds timeout = kDefaultConnectTimeout) = 0;
  /// Keeps the configuration and loads it; may be repeated.
  virtual ITcpClient& Setup(std::shared_ptr<CorvaneConfig> config) = 0;
  /// Setup with a new configuration whose "RemoteIPHost" is this text.
  virtual ITcpClient& Setup(std::string_view ipHost) = 0;
};

}  // namespace Corvane
