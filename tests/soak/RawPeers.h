#pragma once
// Connections the soak writes by hand to disturb its services: rubbish of several kinds for the
// RPC, HTTP and WebSocket ports, and readers that send requests and then stop reading.
//
// Threads: each function works on a connection of its own; call them from any thread.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace Corvane::Soak {

/// A TCP connection to 127.0.0.1 written by hand. It ends when dropped, with a reset (SO_LINGER 0)
/// or a plain close.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool Connected() const { return m_connected; }
  /// Sends all of `bytes`, waiting at most `timeout` for room each time; false when the peer is
  /// gone or no room came.
  bool Send(std::span<const uint8_t> bytes, std::chrono::milliseconds timeout);
  bool Send(std::string_view text, std::chrono::milliseconds timeout);
  /// Reads until `marker` arrives (true), the peer ends or `timeout` passes.
  bool ReadUntil(std::string_view marker, std::chrono::milliseconds timeout);
  /// True when the peer ends the connection within `timeout`; what comes meanwhile is dropped.
  bool EndedWithin(std::chrono::milliseconds timeout);
  void ResetOnClose(bool reset) { m_reset = reset; }

 private:
  enum class ReadEnd { Marker, PeerEnded, TimedOut };

  /// Waits for `events` at most `timeout`; true when they came.
  bool Await(short events, std::chrono::milliseconds timeout) const;
  /// Reads until `marker` has arrived (an empty one never does), the peer ends or `timeout` passes.
  ReadEnd ReadFor(std::string_view marker, std::chrono::milliseconds timeout);

  int m_fd;
  bool m_connected = false;
  bool m_reset = false;
  std::string m_received;
};

/// Which kind of service a raw connection speaks to.
enum class Target { Rpc, Http, WebSocket };

/// Opens one connection to the `target` service on `port`, sends it rubbish that `random` picks,
/// and ends the connection at random: a reset, a plain close, or a wait for the service to end it
/// first. Returns the kind of rubbish, for the tally.
std::string SendRubbish(Target target, int port, std::mt19937& random);

/// Opens a connection to the HTTP or WebSocket service on `port` that sends echo requests until
/// the service's answers back up, stops reading for `hold`, and then resets. Returns the bytes
/// it sent; 0 when it could not start.
size_t StallAsReader(Target target, int port, std::chrono::milliseconds hold, std::mt19937& random);

}  // namespace Corvane::Soak
