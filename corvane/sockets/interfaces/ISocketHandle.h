#pragma once

#include <cstdint>

namespace Corvane {

/// Which directions a shutdown ends.
enum class SocketShutdown : int32_t { Receive = 0, Send = 1, Both = 2 };

/// The operating-system socket of one connection, shared by the connection's sends and
/// completions; the descriptor closes when the last holder lets go, so a holder never writes to a
/// reused descriptor number. Safe to use from any thread.
class ISocketHandle {
 public:
  virtual ~ISocketHandle() = default;

  /// True while the socket is open and connected to its peer.
  virtual bool Connected() const = 0;
  /// Ends one or both directions; wakes a sender blocked on this socket. Throws the system's error
  /// (for example when the peer is gone).
  virtual void Shutdown(SocketShutdown how) = 0;
};

}  // namespace Corvane
