#pragma once
// The plugin interfaces of TCP connections. A connection raises each event by its handler, for
// example
//   manager->Raise(&IConnectedPlugin::OnConnected, &IConnectedPlugin::OnConnectedAsync, client, e);
// and the manager calls the handler of every plugin that implements the handler's interface, then
// its Async twin on the same thread without waiting for it. A plugin that implements an interface
// directly provides every handler and twin; TcpPluginBase gives empty defaults.

#include <corvane/core/Task.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

class ITcpClientBase;

class IConnectingPlugin : public virtual IPlugin {
 public:
  /// Before a client's socket connects, or before a service registers an accepted connection.
  virtual void OnConnecting(ITcpClientBase& client, OperationEventArgs& e) = 0;
  virtual Task<void> OnConnectingAsync(ITcpClientBase& client, OperationEventArgs& e) = 0;
};

class IConnectedPlugin : public virtual IPlugin {
 public:
  virtual void OnConnected(ITcpClientBase& client, CorvaneEventArgs& e) = 0;
  virtual Task<void> OnConnectedAsync(ITcpClientBase& client, CorvaneEventArgs& e) = 0;
};

class IDisconnectingPlugin : public virtual IPlugin {
 public:
  virtual void OnDisconnecting(ITcpClientBase& client, DisconnectEventArgs& e) = 0;
  virtual Task<void> OnDisconnectingAsync(ITcpClientBase& client, DisconnectEventArgs& e) = 0;
};

class IDisconnectedPlguin : public virtual IPlugin {
 public:
  virtual void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) = 0;
  virtual Task<void> OnDisconnectedAsync(ITcpClientBase& client, DisconnectEventArgs& e) = 0;
};

/// Every event of a TCP connection.
class ITcpPlugin : public virtual IConnectingPlugin,
                   public virtual IConnectedPlugin,
                   public virtual IDisconnectingPlugin,
                   public virtual IDisconnectedPlguin {
 public:
  virtual void OnIDChanged(ITcpClientBase& client, IDChangedEventArgs& e) = 0;
  virtual Task<void> OnIDChangedAsync(ITcpClientBase& client, IDChangedEventArgs& e) = 0;
  /// Each message cut by the adapter.
  virtual void OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) = 0;
  virtual Task<void> OnReceivedDataAsync(ITcpClientBase& client, ReceivedDataEventArgs& e) = 0;
  /// Each received buffer, before the adapter.
  virtual void OnReceivingData(ITcpClientBase& client, ByteBlockEventArgs& e) = 0;
  virtual Task<void> OnReceivingDataAsync(ITcpClientBase& client, ByteBlockEventArgs& e) = 0;
  /// Each raw send; clearing IsPermitOperation drops it.
  virtual void OnSendingData(ITcpClientBase& client, SendingEventArgs& e) = 0;
  virtual Task<void> OnSendingDataAsync(ITcpClientBase& client, SendingEventArgs& e) = 0;
};

}  // namespace Corvane
