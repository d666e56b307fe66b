#pragma once

#include <cstdint>
#include <memory>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/sockets/config/Protocol.h>

namespace Corvane {

class ITcpClientBase;
class CorvaneConfig;

/// The transport of a JSON-RPC exchange, and therefore of its reply.
enum class JRPT : uint8_t {
  Tcp = 0,
  Http = 1,
  Websocket = 2,
};

/// The JSON-RPC configuration key and the protocol mark of TCP connections that carry JSON-RPC.
class JsonRpcConfigExtensions {
 public:
  /// "JRPT", Tcp by default.
  static const DependencyProperty<JRPT>& JRPTProperty();
  /// The protocol "TcpJsonRpc".
  static const Protocol& TcpJsonRpc();
};

/// Stores the transport under "JRPT" and returns the configuration.
CorvaneConfig& SetJRPT(CorvaneConfig& config, JRPT value);
/// Marks the connection as one whose data is JSON-RPC text.
void SwitchProtocolToTcpJsonRpc(ITcpClientBase& client);

}  // namespace Corvane
