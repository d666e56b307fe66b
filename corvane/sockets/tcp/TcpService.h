#pragma once

#include <corvane/sockets/Event.h>
#include <corvane/sockets/tcp/TcpServiceOf.h>

namespace Corvane {

/// The ready-made TCP service: plain SocketClient connections and a Received event for every
/// message of every connection.
///
///   auto config = std::make_shared<CorvaneConfig>();
///   SetListenIPHosts(*config, {IPHost(7789)});
///   auto service = BuildWithTcpService(config);
///   service->Received().Add([](SocketClient& client, ByteBlock* block, IRequestInfo*) { ... });
class TcpService : public TcpServiceOf<SocketClient> {
 public:
  using ReceivedEvent = Event<void(SocketClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo)>;

  /// Raised on the connection's I/O loop; the block lives only during the call.
  ReceivedEvent& Received() { return m_received; }

 protected:
  void OnReceived(SocketClient& client, ByteBlock* byteBlock, IRequestInfo* requestInfo) override {
    if (!m_received.Empty()) m_received.Invoke(client, byteBlock, requestInfo);
  }

 private:
  ReceivedEvent m_received;
};

}  // namespace Corvane
