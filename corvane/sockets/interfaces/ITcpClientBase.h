#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <corvane/core/Stream.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/sockets/Event.h>
#include <corvane/sockets/config/ReceiveType.h>
#include <corvane/sockets/interfaces/IClient.h>
#include <corvane/sockets/interfaces/IDefaultSender.h>
#include <corvane/sockets/interfaces/IRequsetInfoSender.h>
#include <corvane/sockets/interfaces/ISender.h>
#include <corvane/sockets/interfaces/ISocketHandle.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

class DataHandlingAdapter;

/// A TCP connection, either end: the connecting client or a service's accepted connection. Both
/// share one connection class; this interface is what adapters, plugins and send helpers see.
/// Connections live in std::shared_ptr; a handler may close, dispose or drop its own connection.
/// Safe to use from any thread.
class ITcpClientBase : public virtual IClient,
                       public virtual ISender,
                       public virtual IDefaultSender,
                       public virtual IRequsetInfoSender,
                       public virtual IPluginObject {
 public:
  using DisconnectEvent = Event<void(ITcpClientBase& client, DisconnectEventArgs& e)>;

  using IRequsetInfoSender::Send;
  using IRequsetInfoSender::SendAsync;
  using ISender::Send;
  using ISender::SendAsync;

  /// The logger resolved from the connection's configuration; null before set-up.
  std::shared_ptr<ILog> Logger() const override = 0;
  /// The configuration's container; null before set-up.
  std::shared_ptr<IContainer> Container() const override = 0;

  /// The receive block size in bytes; never below 1024.
  virtual int32_t BufferLength() const = 0;
  /// Whether SetDataHandlingAdapter may be called.
  virtual bool CanSetDataHandlingAdapter() const = 0;
  /// Null before set-up.
  virtual std::shared_ptr<CorvaneConfig> Config() const = 0;
  /// The adapter that frames this connection's bytes; null when none is installed.
  virtual std::shared_ptr<Corvane::DataHandlingAdapter> DataHandlingAdapter() const = 0;
  /// Raised when a close begins (Close, Dispose); clearing IsPermitOperation in a Close keeps the
  /// connection open.
  virtual DisconnectEvent& Disconnecting() = 0;
  /// Raised once when the connection has broken, whatever the cause.
  virtual DisconnectEvent& Disconnected() = 0;
  /// The peer's address text (an IPv6 address keeps its brackets); empty without a socket.
  virtual std::string IP() const = 0;
  /// True for the connecting end, false for a service's accepted connection.
  virtual bool IsClient() const = 0;
  /// The socket; null before the first connect.
  virtual std::shared_ptr<ISocketHandle> MainSocket() const = 0;
  /// True from the connect until the break.
  virtual bool Online() const = 0;
  /// The peer's port; -1 without a socket.
  virtual int32_t Port() const = 0;
  virtual Corvane::ReceiveType ReceiveType() const = 0;
  /// True while the connection runs over TLS.
  virtual bool UseSsl() const = 0;

  /// Close("Close主动断开").
  virtual void Close() = 0;
  /// Ends the connection with this reason, unless a Disconnecting handler refuses; nothing on a
  /// connection that is not online.
  virtual void Close(const std::string& msg) = 0;
  /// The stream to read and write when ReceiveType is None: the TLS stream, or a stream over the
  /// socket.
  virtual std::shared_ptr<Stream> GetStream() = 0;
  /// Installs the adapter. InvalidOperationException ("不允许自由调用SetDataHandlingAdapter进行赋值。")
  /// when CanSetDataHandlingAdapter is false; ArgumentNullException ("adapter") for null.
  virtual void SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) = 0;
};

}  // namespace Corvane
