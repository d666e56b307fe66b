#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <corvane/sockets/nat/NATSocketClient.h>
#include <corvane/sockets/tcp/TcpServiceOf.h>

namespace Corvane {

/// A TCP relay: every accepted connection (a NATSocketClient) may open targets, and the service
/// forwards what its peer sends to all of them and what any of them sends back to the peer. The
/// three virtual operations below choose what passes; by default every message passes unchanged.
///
///   class Relay : public NATService {
///    protected:
///     void OnConnected(NATSocketClient& client, MsgEventArgs& e) override {
///       client.AddTargetClient(TargetConfig());
///       NATService::OnConnected(client, e);
///     }
///   };
///
/// Threads as TcpServiceOf; the operations run on the receiving connection's loop (a target's own
/// loop for the target operations), for several connections at once.
class NATService : public TcpServiceOf<NATSocketClient> {
 public:
  using Bytes = NATSocketClient::Bytes;

 protected:
  /// What goes to the targets for a message of the peer; none drops it. By default the message's
  /// bytes, none without a block.
  virtual std::optional<Bytes> OnNATReceived(NATSocketClient& client, ByteBlock* byteBlock,
                                             IRequestInfo* requestInfo);
  /// A target's connection ended; it is disposed and out of the list already. Nothing by default.
  virtual void OnTargetClientDisconnected(NATSocketClient& client, ITcpClient& targetClient,
                                          DisconnectEventArgs& e);
  /// What goes back to the peer for a message of a target; none drops it. By default as
  /// OnNATReceived. What it throws is dropped with the message.
  virtual std::optional<Bytes> OnTargetClientReceived(NATSocketClient& client, ITcpClient& targetClient,
                                                      ByteBlock* byteBlock, IRequestInfo* requestInfo);

  /// The connection from the container, with the target handlers of this service.
  std::shared_ptr<NATSocketClient> GetClientInstence() override;
  void OnReceived(NATSocketClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo) override;
};

}  // namespace Corvane
