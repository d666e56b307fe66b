#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>

#include <corvane/sockets/waiting/ResponsedData.h>

namespace Corvane::detail {

/// One exchange of a waiting client: the hooks hand it the first message, a disconnect, a stop or
/// a dispose ends it, and the waiting thread takes what came. Safe to use from any thread.
class WaitExchange {
 public:
  enum class Outcome : uint8_t { Answered, Canceled, Overtime, Disposed };

  /// Keeps `reply` when it is the first message of a wait still under way; false otherwise, so
  /// that the message goes on to the client's own handling.
  bool TakeReply(ResponsedData reply);
  /// A disconnect: ends a wait under way as Canceled and marks it broken.
  void Break();
  /// Ends a wait under way as Canceled.
  void Cancel();
  /// Ends a wait under way as Disposed.
  void Dispose();
  /// Waits at most `timeout` for the end; a stop of `token` cancels. Once this returns, no further
  /// message is taken.
  Outcome Wait(std::chrono::milliseconds timeout, const std::stop_token& token);

  bool Breaked() const;
  ResponsedData TakeResult();

 private:
  enum class State : uint8_t { Waiting, Answered, Canceled, Disposed, Overtime };

  /// Ends a wait under way with `state`.
  void End(State state, bool breaked = false);

  mutable std::mutex m_mutex;
  std::condition_variable m_ended;
  State m_state = State::Waiting;
  bool m_breaked = false;
  ResponsedData m_reply;
};

}  // namespace Corvane::detail
