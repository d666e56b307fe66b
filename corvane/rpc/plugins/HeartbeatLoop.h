#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace Corvane {

class ITcpRpcClientBase;

/// The background thread of a heartbeat plugin and the state it shares with the plugin. It
/// watches one connection: whenever the connection is handshaked and has been idle (no send and
/// no receive, on the steady clock) for longer than Interval, it pings it, and after more than
/// MaxFailCount failed pings in a row of one handshake it closes the connection with
/// kClosedText. Between passes it sleeps Interval.
///
/// The thread starts with the first Watch and is named "HeartbeatThread". Stop (also the
/// destructor) wakes it and waits for it, except on the thread itself; a ping in flight ends
/// first, which takes at most PingTimeout and ends at once when the connection closes. The close
/// runs on the worker pool, so that a disconnect handler that stops the heartbeat never waits
/// for a thread that waits for that handler's connection. The connection is held weakly.
///
/// Every member may be called from any thread.
class HeartbeatLoop {
 public:
  static constexpr std::chrono::milliseconds kDefaultInterval{3000};
  static constexpr std::chrono::milliseconds kDefaultPingTimeout{5000};
  static constexpr int32_t kDefaultMaxFailCount = 3;
  static constexpr const char* kClosedText = "自动心跳失败次数达到最大，已断开连接。";
  static constexpr const char* kInvalidIntervalText = "设置的时间必须为有效值。";

  HeartbeatLoop();
  ~HeartbeatLoop();
  HeartbeatLoop(const HeartbeatLoop&) = delete;
  HeartbeatLoop& operator=(const HeartbeatLoop&) = delete;

  /// Watches `client` from now on, as a new handshake: FailedCount goes back to 0, and a ping
  /// still in flight for an earlier handshake no longer counts. Starts the thread the first time;
  /// does nothing once stopped.
  void Watch(std::weak_ptr<ITcpRpcClientBase> client);
  /// Ends the thread; the loop stays stopped.
  void Stop();

  std::chrono::milliseconds Interval() const;
  /// ArgumentOutOfRangeException kInvalidIntervalText for zero, a negative value or
  /// milliseconds::max(); Interval is then unchanged. A longer interval than a wait can take
  /// sleeps kLongestWait.
  void SetInterval(std::chrono::milliseconds interval);
  int32_t MaxFailCount() const;
  void SetMaxFailCount(int32_t count);
  int32_t FailedCount() const;
  void SetFailedCount(int32_t count);
  /// How long a ping waits for its answer; a negative value counts as 0.
  std::chrono::milliseconds PingTimeout() const;
  void SetPingTimeout(std::chrono::milliseconds timeout);

 private:
  struct State;

  std::shared_ptr<State> m_state;
  std::mutex m_threadMutex;  // guards m_thread
  std::jthread m_thread;
};

}  // namespace Corvane
