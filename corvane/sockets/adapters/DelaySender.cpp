#include <corvane/sockets/adapters/DelaySender.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <limits>
#include <mutex>

#include <corvane/buffers/BytePool.h>
#include <corvane/core/BlockingScope.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/queues/IntelligentDataQueue.h>

namespace Corvane {

namespace {

constexpr const char* kDisposedText = "无法利用已释放的资源";
constexpr size_t kUnlimited = std::numeric_limits<size_t>::max();

using Item = std::shared_ptr<QueueDataBytes>;

}  // namespace

// The writer role (`writing`) is held by at most one drain or direct write. A pool drain gives it
// up only when it sees the queue empty, or to a direct writer that waits for it; a producer that
// queues while the role is taken relies on its holder to write the item.
struct DelaySender::State : std::enable_shared_from_this<State> {
  State(RawSend send, int64_t queueLength, ErrorCallback error)
      : rawSend(std::move(send)), onError(std::move(error)), queue(queueLength) {}

  bool Stopped() const { return disposed || failure; }  // under `mutex`

  void StartDrain() {
    std::lock_guard lock(mutex);
    if (Stopped()) {
      queue.Clear();
      return;
    }
    if (writing) return;
    writing = true;
    PostDrain();
  }

  void PostDrain() {
    WorkerPool::Default().Post([self = shared_from_this()] { self->RunDrain(); });
  }

  void RunDrain() {
    for (;;) {
      try {
        Drain(kUnlimited, true);
      } catch (...) {
        Fail(std::current_exception(), true);
      }
      std::lock_guard lock(mutex);
      if (Stopped() || queue.IsEmpty() || directWaiting > 0) {
        writing = false;
        changed.notify_all();
        return;
      }
    }
  }

  /// Writes up to `budget` queued items. The caller holds the writer role.
  void Drain(size_t budget, bool yieldToDirect) {
    ByteArray buffer = BytePool::Default().GetByteCore(delayLength.load(std::memory_order_relaxed));
    while (budget > 0 && !StoppedNow()) {
      Item alone;
      const size_t used = Gather(buffer, budget, alone);
      if (used == 0 && !alone) break;
      auto bytes = alone ? alone->Data() : std::span<const uint8_t>(buffer).first(used);
      if (!Write(bytes)) break;
      if (yieldToDirect && DirectWaiting()) break;
    }
    BytePool::Default().Recycle(std::move(buffer));
  }

  /// Appends queued items that fit into `buffer`; an item that does not fit into an empty buffer is
  /// taken alone. Returns the bytes gathered.
  size_t Gather(ByteArray& buffer, size_t& budget, Item& alone) {
    size_t used = 0;
    while (budget > 0) {
      Item head;
      if (!queue.TryPeek(head)) break;
      const auto data = head->Data();
      const bool fits = data.size() < buffer.size() - used;
      if (!fits && used > 0) break;
      Item taken;
      if (!queue.TryDequeue(taken) || taken != head) break;  // emptied by a dispose or a failure
      --budget;
      if (!fits) {
        alone = std::move(taken);
        break;
      }
      if (!data.empty()) std::memcpy(buffer.data() + used, data.data(), data.size());
      used += data.size();
    }
    return used;
  }

  /// False when the write failed, which goes to the error callback.
  bool Write(std::span<const uint8_t> bytes) {
    try {
      rawSend(bytes);
      return true;
    } catch (...) {
      Fail(std::current_exception(), true);
      return false;
    }
  }

  void Fail(const std::exception_ptr& error, bool report) {
    {
      std::lock_guard lock(mutex);
      if (failure || disposed) return;
      failure = error;
    }
    queue.Clear();
    changed.notify_all();
    if (report && onError) {
      try {
        onError(error);
      } catch (...) {
        // A failing error handler changes nothing.
      }
    }
  }

  void Stop() {
    {
      std::lock_guard lock(mutex);
      disposed = true;
    }
    // Producers waiting for room must not wait for a queue that nobody drains any more.
    queue.SetOverflowWait(false);
    queue.SetMaxSize(std::numeric_limits<int64_t>::max());
    queue.Clear();
    changed.notify_all();
  }

  bool StoppedNow() {
    std::lock_guard lock(mutex);
    return Stopped();
  }
  bool DirectWaiting() {
    std::lock_guard lock(mutex);
    return directWaiting > 0;
  }

  /// Releases the writer role after a direct write, handing what was queued meanwhile to a drain
  /// unless another direct writer waits (it writes the queue first itself).
  void EndDirect() {
    std::lock_guard lock(mutex);
    if (!Stopped() && !queue.IsEmpty() && directWaiting == 0) {
      PostDrain();
      return;
    }
    writing = false;
    changed.notify_all();
  }

  const RawSend rawSend;
  const ErrorCallback onError;
  IntelligentDataQueue<Item> queue;
  std::atomic<int32_t> delayLength{kDefaultDelayLength};
  std::mutex mutex;
  std::condition_variable changed;
  bool writing = false;
  bool disposed = false;
  size_t directWaiting = 0;
  std::exception_ptr failure;
};

DelaySender::DelaySender(RawSend rawSend, int64_t queueLength, ErrorCallback onError)
    : m_state(std::make_shared<State>(std::move(rawSend), queueLength, std::move(onError))) {
  if (!m_state->rawSend) throw ArgumentNullException("rawSend");
}

DelaySender::~DelaySender() {
  m_state->Stop();
}

void DelaySender::Send(QueueDataBytes item) {
  if (m_state->StoppedNow()) return;
  m_state->queue.Enqueue(std::make_shared<QueueDataBytes>(std::move(item)));
  m_state->StartDrain();
}

void DelaySender::SendDirect(std::span<const uint8_t> bytes) {
  State& state = *m_state;
  std::unique_lock lock(state.mutex);
  ++state.directWaiting;
  {
    BlockingScope blocking;
    state.changed.wait(lock, [&] { return !state.writing || state.Stopped(); });
  }
  --state.directWaiting;
  if (state.disposed) throw ObjectDisposedException(kDisposedText);
  if (state.failure) std::rethrow_exception(state.failure);
  state.writing = true;
  const size_t queuedBefore = state.queue.Count();
  lock.unlock();

  struct EndGuard {
    State& state;
    ~EndGuard() { state.EndDirect(); }
  } guard{state};
  state.Drain(queuedBefore, false);
  lock.lock();
  if (state.disposed) throw ObjectDisposedException(kDisposedText);
  if (state.failure) std::rethrow_exception(state.failure);
  lock.unlock();
  try {
    state.rawSend(bytes);
  } catch (...) {
    state.Fail(std::current_exception(), false);
    throw;
  }
}

bool DelaySender::Flush(std::chrono::milliseconds timeout) {
  State& state = *m_state;
  std::unique_lock lock(state.mutex);
  if (!state.writing && !state.Stopped() && !state.queue.IsEmpty()) {
    state.writing = true;
    state.PostDrain();
  }
  BlockingScope blocking;
  state.changed.wait_for(lock, timeout,
                         [&] { return state.Stopped() || (!state.writing && state.queue.IsEmpty()); });
  return !state.Stopped() && !state.writing && state.queue.IsEmpty();
}

bool DelaySender::Sending() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->writing;
}

bool DelaySender::Failed() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->failure != nullptr;
}

int32_t DelaySender::DelayLength() const {
  return m_state->delayLength.load(std::memory_order_relaxed);
}

void DelaySender::SetDelayLength(int32_t value) {
  m_state->delayLength.store(std::max(value, 1), std::memory_order_relaxed);
}

void DelaySender::Dispose(bool disposing) {
  m_state->Stop();
  DisposableObject::Dispose(disposing);
}

}  // namespace Corvane
