/*
 * Hands out byte arrays by exact length and takes them back, with the keys, queues and counters in
 * one State behind a mutex. GetByteCore pops a stored array or allocates one, and its misses are
 * what create keys; Recycle stores an array only if its length already has a key, so the first
 * request for a length opens the way for later reuse. A timer holding a weak reference to State
 * empties the queues and re-arms itself until the destructor marks the state stopped.
 */
#include <corvane/buffers/BytePool.h>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/ValueByteBlock.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

namespace {

// The arrays of one exact length, reused last in, first out.
struct BytesQueue {
  std::vector<ByteArray> arrays;
  // Requests for this length since its key was added, whether or not an array was waiting;
  // eviction ranks keys by it.
  int64_t referenced = 0;
  int64_t FullSize(int64_t size) const { return size * static_cast<int64_t>(arrays.size()); }
};

}  // namespace

struct BytePool::State {
  mutable std::mutex mutex;
  std::unordered_map<int64_t, BytesQueue> queues;
  // Running byte count moved by GetByteCore and Recycle; Recycle replaces it with Recount() once
  // it reaches MaxSize().
  int64_t fullSize = 0;
  int32_t minBlockSize = kDefaultMinBlockSize;
  int32_t maxBlockSize = kDefaultMaxBlockSize;
  std::chrono::milliseconds clearInterval{};
  TimerService::Id timer = 0;
  bool stopped = false;

  void ClearKeys() {
    // Declared before the lock, so it is destroyed after the unlock and the arrays are freed
    // without blocking other threads.
    std::unordered_map<int64_t, BytesQueue> removed;
    std::lock_guard lock(mutex);
    removed.swap(queues);
  }

  // Each tick re-arms the next; a destroyed pool's state is gone and ends the chain.
  static void ArmClearTimer(const std::shared_ptr<State>& state) {
    std::weak_ptr<State> weak = state;
    std::lock_guard lock(state->mutex);
    // The destructor sets stopped under this same mutex, so a tick already running when the pool
    // goes away cannot schedule another one.
    if (state->stopped) return;
    state->timer = TimerService::Default().Schedule(state->clearInterval, [weak] {
      if (auto alive = weak.lock()) {
        alive->ClearKeys();
        ArmClearTimer(alive);
      }
    });
  }

  // Reads the queues without locking; the caller must hold the mutex.
  int64_t Recount() const {
    int64_t total = 0;
    for (const auto& [size, queue] : queues) total += queue.FullSize(size);
    return total;
  }
};

BytePool::BytePool(std::chrono::milliseconds clearInterval) : m_state(std::make_shared<State>()) {
  m_state->clearInterval = clearInterval;
  AddSizeKey(kInitialSizeKey);
  State::ArmClearTimer(m_state);
}

BytePool::~BytePool() {
  std::lock_guard lock(m_state->mutex);
  m_state->stopped = true;
  TimerService::Default().Cancel(m_state->timer);
}

BytePool& BytePool::Default() {
  static auto* pool = new BytePool();
  return *pool;
}

// A length without a key gets one here if it lies in the block range, but the array returned on
// that call is still a new one.
ByteArray BytePool::GetByteCore(int32_t byteSize, bool /*equalSize*/) {
  if (byteSize < 0) throw ArgumentOutOfRangeException("数组长度不能为负数。", "byteSize");
  {
    std::lock_guard lock(m_state->mutex);
    auto found = m_state->queues.find(byteSize);
    if (found != m_state->queues.end()) {
      auto& queue = found->second;
      ++queue.referenced;
      if (!queue.arrays.empty()) {
        ByteArray bytes = std::move(queue.arrays.back());
        queue.arrays.pop_back();
        m_state->fullSize -= byteSize;
        return bytes;
      }
    } else if (byteSize >= m_state->minBlockSize && byteSize <= m_state->maxBlockSize) {
      // A negative capacity becomes 0; cast directly to size_t it would turn into a huge limit.
      auto capacity = static_cast<size_t>(std::max(KeyCapacity(), 0));
      if (m_state->queues.size() < capacity) {
        m_state->queues.try_emplace(byteSize);
      } else {
        // Keep the most used fifth of the keys; the new length gets its key at its next miss.
        std::vector<std::pair<int64_t, int64_t>> byUse;
        for (const auto& [size, queue] : m_state->queues) byUse.emplace_back(queue.referenced, size);
        std::sort(byUse.begin(), byUse.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        // With 100 keys, 20 stay and 80 are erased with their arrays; with fewer than five, the
        // division gives 0 and every key goes.
        size_t keep = byUse.size() / 5;
        for (size_t i = keep; i < byUse.size(); ++i) m_state->queues.erase(byUse[i].second);
      }
    }
  }
  // Reached after the inner scope has released the lock, so allocating and zeroing a large array
  // does not hold up other callers.
  return ByteArray(static_cast<size_t>(byteSize));
}

void BytePool::Recycle(ByteArray&& bytes) {
  ByteArray dropped = std::move(bytes);  // Freed outside the lock when the pool does not keep it.
  auto size = static_cast<int64_t>(dropped.size());
  std::lock_guard lock(m_state->mutex);
  if (size > m_state->maxBlockSize || size < m_state->minBlockSize) return;
  // At the limit this array is dropped even if the recount comes out lower; the corrected count
  // benefits the next Recycle.
  if (m_state->fullSize >= MaxSize()) {
    m_state->fullSize = m_state->Recount();
    return;
  }
  auto found = m_state->queues.find(size);
  // Recycle never creates a key, so arrays of lengths nobody has requested or added are not
  // hoarded.
  if (found == m_state->queues.end()) return;
  if (AutoZero()) std::memset(dropped.data(), 0, dropped.size());
  m_state->fullSize += size;
  found->second.arrays.push_back(std::move(dropped));
}

// Checks neither the key capacity nor the block range. An existing key keeps its arrays and the
// result is false; a key outside the range stays empty, since Recycle turns such lengths away.
bool BytePool::AddSizeKey(int32_t byteSize) {
  std::lock_guard lock(m_state->mutex);
  return m_state->queues.try_emplace(byteSize).second;
}

bool BytePool::RemoveSizeKey(int32_t byteSize) {
  // Outlives the lock below, so the arrays moved into it are freed after the mutex is released.
  BytesQueue removed;
  std::lock_guard lock(m_state->mutex);
  auto found = m_state->queues.find(byteSize);
  if (found == m_state->queues.end()) return false;
  removed = std::move(found->second);
  m_state->queues.erase(found);
  return true;
}

bool BytePool::ContainsSizeKey(int32_t byteSize) const {
  std::lock_guard lock(m_state->mutex);
  return m_state->queues.contains(byteSize);
}

std::vector<int64_t> BytePool::GetAllSizeKeys() const {
  std::lock_guard lock(m_state->mutex);
  std::vector<int64_t> keys;
  for (const auto& entry : m_state->queues) keys.push_back(entry.first);
  return keys;
}

void BytePool::Clear() {
  m_state->ClearKeys();
}

// Range and queues change under one lock, so no key admitted under the old range survives into the
// new one.
void BytePool::SetBlockSize(int32_t minBlockSize, int32_t maxBlockSize) {
  std::unordered_map<int64_t, BytesQueue> removed;
  std::lock_guard lock(m_state->mutex);
  m_state->minBlockSize = minBlockSize;
  m_state->maxBlockSize = maxBlockSize;
  removed.swap(m_state->queues);
}

// Sums the queues on each call rather than reading the running count, so the cost grows with the
// number of keys.
int64_t BytePool::GetPoolSize() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->Recount();
}

void BytePool::SetMaxSize(int64_t value) {
  m_maxSize.store(std::max<int64_t>(value, 1024), std::memory_order_relaxed);
}

int32_t BytePool::MaxBlockSize() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->maxBlockSize;
}

int32_t BytePool::MinBlockSize() const {
  std::lock_guard lock(m_state->mutex);
  return m_state->minBlockSize;
}

std::unique_ptr<ByteBlock> BytePool::GetByteBlock(int32_t byteSize, bool equalSize) {
  return std::make_unique<ByteBlock>(byteSize, equalSize);
}

ValueByteBlock BytePool::GetValueByteBlock(int32_t byteSize, bool equalSize) {
  return ValueByteBlock(byteSize, equalSize);
}

Task<std::unique_ptr<ByteBlock>> BytePool::GetByteBlockAsync(int32_t byteSize, bool equalSize) {
  return RunOnPool([byteSize, equalSize] { return GetByteBlock(byteSize, equalSize); });
}

// The task captures this, as do the other non-static async methods below, so the pool must outlive
// it.
Task<bool> BytePool::AddSizeKeyAsync(int32_t byteSize) {
  return RunOnPool([this, byteSize] { return AddSizeKey(byteSize); });
}
Task<void> BytePool::ClearAsync() {
  return RunOnPool([this] { Clear(); });
}
Task<bool> BytePool::ContainsSizeKeyAsync(int32_t byteSize) {
  return RunOnPool([this, byteSize] { return ContainsSizeKey(byteSize); });
}
Task<int64_t> BytePool::GetPoolSizeAsync() {
  return RunOnPool([this] { return GetPoolSize(); });
}
Task<bool> BytePool::RemoveSizeKeyAsync(int32_t byteSize) {
  return RunOnPool([this, byteSize] { return RemoveSizeKey(byteSize); });
}
Task<void> BytePool::SetBlockSizeAsync(int32_t minBlockSize, int32_t maxBlockSize) {
  return RunOnPool([this, minBlockSize, maxBlockSize] { SetBlockSize(minBlockSize, maxBlockSize); });
}

}  // namespace Corvane
