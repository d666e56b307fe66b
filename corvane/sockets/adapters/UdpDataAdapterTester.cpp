#include <corvane/sockets/adapters/UdpDataAdapterTester.h>

#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

#include <corvane/buffers/QueueDataBytes.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/queues/IntelligentDataQueue.h>

namespace Corvane {

namespace {

constexpr const char* kTimeoutText = "操作超时";

// Set on the feeding threads, whose own Dispose cannot wait for themselves.
thread_local bool t_feeding = false;

}  // namespace

struct UdpDataAdapterTester::State {
  State(std::shared_ptr<UdpDataHandlingAdapter> testedAdapter, ReceivedHandler callBack)
      : adapter(std::move(testedAdapter)), receivedCallBack(std::move(callBack)), queue(kQueueLength) {}

  void Queue(std::span<const uint8_t> datagram) {
    queue.Enqueue(QueueDataBytes::CreateNew(datagram, 0, static_cast<int32_t>(datagram.size())));
    std::lock_guard lock(mutex);
    changed.notify_all();
  }

  void Count(ByteBlock* block, IRequestInfo* request) {
    if (receivedCallBack) receivedCallBack(block, request);
    std::lock_guard lock(mutex);
    ++count;
    changed.notify_all();
  }

  void FeedLoop() {
    t_feeding = true;
    QueueDataBytes item(std::vector<uint8_t>{});
    while (NextItem(item)) {
      ByteBlock block(item.Length());
      block.Write(item.Data());
      adapter->ReceivedInput(std::nullopt, block);
    }
    t_feeding = false;
    std::lock_guard lock(mutex);
    --feeding;
    changed.notify_all();
  }

  /// Waits for a datagram; false once disposed.
  bool NextItem(QueueDataBytes& item) {
    std::unique_lock lock(mutex);
    for (;;) {
      if (disposed) return false;
      if (queue.TryDequeue(item)) return true;
      changed.wait(lock);
    }
  }

  /// Once this returns, no loop feeds the adapter any more (unless called from a loop).
  void Dispose() {
    // A sender waiting for room must not wait for loops that have ended.
    queue.SetOverflowWait(false);
    queue.SetMaxSize(std::numeric_limits<int64_t>::max());
    std::unique_lock lock(mutex);
    disposed = true;
    changed.notify_all();
    if (!t_feeding) changed.wait(lock, [&] { return feeding == 0; });
  }

  const std::shared_ptr<UdpDataHandlingAdapter> adapter;
  const ReceivedHandler receivedCallBack;
  IntelligentDataQueue<QueueDataBytes> queue;
  std::mutex mutex;
  std::condition_variable changed;
  int64_t count = 0;
  int32_t feeding = 0;  // loops not yet ended
  bool disposed = false;
};

std::shared_ptr<UdpDataAdapterTester> UdpDataAdapterTester::CreateTester(
    std::shared_ptr<UdpDataHandlingAdapter> adapter, int32_t multiThread, ReceivedHandler receivedCallBack) {
  if (!adapter) throw ArgumentNullException("adapter");
  auto state = std::make_shared<State>(adapter, std::move(receivedCallBack));
  std::weak_ptr<State> weak = state;
  adapter->SetSendCallBack(
      [weak](const UdpDataHandlingAdapter::EndPoint&, std::span<const uint8_t> datagram) {
        if (auto self = weak.lock()) self->Queue(datagram);
      });
  adapter->SetReceivedCallBack(
      [weak](const UdpDataHandlingAdapter::EndPoint&, ByteBlock* block, IRequestInfo* request) {
        if (auto self = weak.lock()) self->Count(block, request);
      });
  std::shared_ptr<UdpDataAdapterTester> tester(new UdpDataAdapterTester(state));
  for (int32_t loop = 0; loop < multiThread; ++loop) {
    {
      std::lock_guard lock(state->mutex);
      ++state->feeding;
    }
    WorkerPool::Default().Post([state] { state->FeedLoop(); });
  }
  return tester;
}

UdpDataAdapterTester::UdpDataAdapterTester(std::shared_ptr<State> state) : m_state(std::move(state)) {}

UdpDataAdapterTester::~UdpDataAdapterTester() {
  m_state->Dispose();
}

void UdpDataAdapterTester::Dispose() {
  m_state->Dispose();
}

std::chrono::steady_clock::duration UdpDataAdapterTester::Run(std::span<const uint8_t> buffer,
                                                              int32_t testCount, int32_t expectedCount,
                                                              std::chrono::milliseconds timeout) {
  const auto started = std::chrono::steady_clock::now();
  {
    std::lock_guard lock(m_state->mutex);
    m_state->count = 0;
  }
  auto sends = RunOnPool(
      [adapter = m_state->adapter, bytes = std::vector<uint8_t>(buffer.begin(), buffer.end()), testCount] {
        for (int32_t index = 0; index < testCount; ++index) adapter->SendInput(std::nullopt, bytes);
      });
  sends.OnCompleted([state = m_state] {
    std::lock_guard lock(state->mutex);
    state->changed.notify_all();
  });
  std::unique_lock lock(m_state->mutex);
  m_state->changed.wait_until(lock, started + timeout, [&] {
    return m_state->disposed || m_state->count >= expectedCount || sends.IsFaulted();
  });
  const bool arrived = m_state->count >= expectedCount;
  lock.unlock();
  if (sends.IsFaulted()) std::rethrow_exception(sends.Exception());
  if (!arrived) throw TimeoutException(kTimeoutText);
  return std::chrono::steady_clock::now() - started;
}

}  // namespace Corvane
