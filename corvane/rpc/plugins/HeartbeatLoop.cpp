#include <corvane/rpc/plugins/HeartbeatLoop.h>

#include <pthread.h>

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <stop_token>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/waits/BoundedWait.h>
#include <corvane/rpc/tcp/ITcpRpcClientBase.h>
#include <corvane/sockets/interfaces/ClientExtension.h>

namespace Corvane {

namespace {
// A Linux thread name holds 15 bytes.
constexpr const char* kThreadName = "HeartbeatThread";
}  // namespace

struct HeartbeatLoop::State {
  mutable std::mutex Mutex;  // guards the fields below
  std::condition_variable_any Woken;
  std::weak_ptr<ITcpRpcClientBase> Client;
  uint64_t Handshake = 0;  // counts the Watch calls, so that a ping counts only for its own
  std::chrono::milliseconds Interval = kDefaultInterval;
  std::chrono::milliseconds PingTimeout = kDefaultPingTimeout;
  int32_t MaxFailCount = kDefaultMaxFailCount;
  int32_t FailedCount = 0;
  bool Stopped = false;

  void Run(const std::stop_token& stop) {
    std::unique_lock lock(Mutex);
    while (!stop.stop_requested()) {
      lock.unlock();
      try {
        Pass();
      } catch (...) {
        // A pass that failed is a pass without a ping; the next one tries again.
      }
      lock.lock();
      Woken.wait_for(lock, stop, BoundedWait(Interval), [] { return false; });
    }
  }

  void Pass() {
    std::shared_ptr<ITcpRpcClientBase> client;
    uint64_t handshake = 0;
    std::chrono::milliseconds interval{};
    std::chrono::milliseconds pingTimeout{};
    {
      std::lock_guard lock(Mutex);
      client = Client.lock();
      handshake = Handshake;
      interval = Interval;
      pingTimeout = PingTimeout;
    }
    if (!client || !client->IsHandshaked()) return;
    if (std::chrono::steady_clock::now() - GetLastActiveTime(*client) <= interval) return;
    const bool answered = client->Ping(pingTimeout);
    bool close = false;
    {
      std::lock_guard lock(Mutex);
      if (handshake != Handshake) return;  // the connection handshaked again meanwhile
      if (answered) {
        FailedCount = 0;
      } else {
        if (FailedCount < std::numeric_limits<int32_t>::max()) ++FailedCount;
        close = FailedCount > MaxFailCount;
      }
    }
    if (close) WorkerPool::Default().Post([client] { SafeClose(*client, kClosedText); });
  }
};

HeartbeatLoop::HeartbeatLoop() : m_state(std::make_shared<State>()) {}

HeartbeatLoop::~HeartbeatLoop() {
  Stop();
}

void HeartbeatLoop::Watch(std::weak_ptr<ITcpRpcClientBase> client) {
  std::lock_guard threadLock(m_threadMutex);
  {
    std::lock_guard lock(m_state->Mutex);
    if (m_state->Stopped) return;
    m_state->Client = std::move(client);
    ++m_state->Handshake;
    m_state->FailedCount = 0;
  }
  if (m_thread.joinable()) return;
  m_thread = std::jthread([state = m_state](const std::stop_token& stop) { state->Run(stop); });
  pthread_setname_np(m_thread.native_handle(), kThreadName);
}

void HeartbeatLoop::Stop() {
  std::jthread thread;
  {
    std::lock_guard threadLock(m_threadMutex);
    std::lock_guard lock(m_state->Mutex);
    m_state->Stopped = true;
    thread = std::move(m_thread);
  }
  if (!thread.joinable()) return;
  thread.request_stop();
  // The thread holds only the shared state, so a stop from its own call stack lets it end alone.
  if (thread.get_id() == std::this_thread::get_id()) thread.detach();
}

std::chrono::milliseconds HeartbeatLoop::Interval() const {
  std::lock_guard lock(m_state->Mutex);
  return m_state->Interval;
}

void HeartbeatLoop::SetInterval(std::chrono::milliseconds interval) {
  if (interval <= std::chrono::milliseconds::zero() || interval == std::chrono::milliseconds::max())
    throw ArgumentOutOfRangeException(kInvalidIntervalText, "interval");
  std::lock_guard lock(m_state->Mutex);
  m_state->Interval = interval;
}

int32_t HeartbeatLoop::MaxFailCount() const {
  std::lock_guard lock(m_state->Mutex);
  return m_state->MaxFailCount;
}

void HeartbeatLoop::SetMaxFailCount(int32_t count) {
  std::lock_guard lock(m_state->Mutex);
  m_state->MaxFailCount = count;
}

int32_t HeartbeatLoop::FailedCount() const {
  std::lock_guard lock(m_state->Mutex);
  return m_state->FailedCount;
}

void HeartbeatLoop::SetFailedCount(int32_t count) {
  std::lock_guard lock(m_state->Mutex);
  m_state->FailedCount = count;
}

std::chrono::milliseconds HeartbeatLoop::PingTimeout() const {
  std::lock_guard lock(m_state->Mutex);
  return m_state->PingTimeout;
}

void HeartbeatLoop::SetPingTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_state->Mutex);
  m_state->PingTimeout = std::max(timeout, std::chrono::milliseconds::zero());
}

}  // namespace Corvane
