#include <corvane/sockets/waiting/WaitExchange.h>

#include <utility>

#include <corvane/core/BlockingScope.h>

namespace Corvane::detail {

bool WaitExchange::TakeReply(ResponsedData reply) {
  {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Waiting) return false;
    m_state = State::Answered;
    m_reply = std::move(reply);
  }
  m_ended.notify_all();
  return true;
}

void WaitExchange::Break() {
  End(State::Canceled, true);
}

void WaitExchange::Cancel() {
  End(State::Canceled);
}

void WaitExchange::Dispose() {
  End(State::Disposed);
}

void WaitExchange::End(State state, bool breaked) {
  {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Waiting) return;
    m_state = state;
    m_breaked = breaked;
  }
  m_ended.notify_all();
}

WaitExchange::Outcome WaitExchange::Wait(std::chrono::milliseconds timeout, const std::stop_token& token) {
  // Declared first, so that it ends after the lock is released: its end waits for a running Cancel.
  std::stop_callback onStop(token, [this] { Cancel(); });
  BlockingScope blocking;
  std::unique_lock lock(m_mutex);
  m_ended.wait_for(lock, timeout, [&] { return m_state != State::Waiting; });
  switch (m_state) {
    case State::Waiting:
      m_state = State::Overtime;
      return Outcome::Overtime;
    case State::Answered:
      return Outcome::Answered;
    case State::Canceled:
      return Outcome::Canceled;
    case State::Disposed:
      return Outcome::Disposed;
    case State::Overtime:
      break;
  }
  return Outcome::Overtime;
}

bool WaitExchange::Breaked() const {
  std::lock_guard lock(m_mutex);
  return m_breaked;
}

ResponsedData WaitExchange::TakeResult() {
  std::lock_guard lock(m_mutex);
  return std::move(m_reply);
}

}  // namespace Corvane::detail
