#pragma once

#include <memory>
#include <string>

#include <corvane/sockets/Event.h>
#include <corvane/sockets/interfaces/ITcpService.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// A TCP service whose connections are TClient objects, with its connection events. Handlers run
/// on the connection's own I/O loop, for several connections at once.
template <class TClient>
class ITcpServiceOf : public virtual ITcpService {
 public:
  using ConnectedEvent = Event<void(TClient& client, MsgEventArgs& e)>;
  using ConnectingEvent = Event<void(TClient& client, OperationEventArgs& e)>;
  using DisconnectEvent = Event<void(TClient& client, DisconnectEventArgs& e)>;

  /// After a connection is registered and online, before it receives.
  virtual ConnectedEvent& Connected() = 0;
  /// Before a connection is registered: clearing IsPermitOperation refuses it, changing ID names it.
  virtual ConnectingEvent& Connecting() = 0;
  /// Once per registered connection, when it has broken.
  virtual DisconnectEvent& Disconnected() = 0;
  /// False with a null result for an ID that is not registered; InvalidCastException for a
  /// connection of another type.
  virtual bool TryGetSocketClient(const std::string& id, std::shared_ptr<TClient>& client) const = 0;
};

}  // namespace Corvane
