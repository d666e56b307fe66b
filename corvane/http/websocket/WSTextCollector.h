#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include <corvane/http/websocket/WSDataFrame.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

/// Joins the fragments of WebSocket text messages, per connection: a Text frame starts a message,
/// Cont frames extend it, and the frame with FIN ends it. A message longer than the connection
/// adapter's MaxPackageSize is dropped whole; control frames between fragments are no concern of
/// it. Safe to use from any thread; the frames of one connection must come in their order.
class WSTextCollector {
 public:
  /// The whole text once `frame` ends a text message of `client`; none before, for frames of other
  /// messages (binary, control), or when the message outgrew the limit.
  std::optional<std::string> Collect(const ITcpClientBase& client, const WSDataFrame& frame);
  /// Drops what is pending for `client` (it has disconnected).
  void Forget(const ITcpClientBase& client);

 private:
  struct Pending {
    std::string Text;
    bool Overflowed = false;
  };
  std::mutex m_mutex;
  std::map<const ITcpClientBase*, Pending> m_pending;  // text messages still arriving
};

}  // namespace Corvane
