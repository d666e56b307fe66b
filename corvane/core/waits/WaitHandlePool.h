#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/waits/IWaitResult.h>
#include <corvane/core/waits/WaitData.h>

namespace Corvane {

/// A waiter of a WaitHandlePool: its record is the request, then the answer.
using PooledWaitData = WaitData<std::shared_ptr<IWaitResult>>;

/// Matches replies to waiting requests by sign. Safe to use from any thread.
///
/// A request borrows a waiter (GetWaitData, which stamps the request's sign), is sent, waits, and
/// gives the waiter back with Destroy, exactly once (WaitDataGuard does it on every exit). The
/// receive path hands each reply to SetRun. Waking, cancelling and giving back share one lock, so a
/// late reply never reaches the next request that reuses the waiter. Waiters are recycled; the pool
/// owns them and disposing it wakes everyone still waiting with Disposed.
class WaitHandlePool : public DisposableObject {
 public:
  WaitHandlePool() = default;
  /// Disposes the waiters, as Dispose does.
  ~WaitHandlePool() override;

  using DisposableObject::Dispose;

  /// A waiter carrying `request`, registered under its sign; with `autoSign` the request first
  /// gets the next positive sign (1, 2, 3...). When the sign is taken, the earlier waiter keeps it
  /// and the one returned is not registered. A disposed pool returns a disposed waiter.
  /// ArgumentNullException for a null request.
  std::shared_ptr<PooledWaitData> GetWaitData(std::shared_ptr<IWaitResult> request, bool autoSign = true);
  /// The same with the next negative sign (-1, -2...): for calls routed to another client, so
  /// that their signs never meet the connection's own.
  std::shared_ptr<PooledWaitData> GetReverseWaitData(std::shared_ptr<IWaitResult> request,
                                                     bool autoSign = true);

  /// Wakes the request with this reply's sign; the reply becomes its WaitResult. False when nobody
  /// waits for it any more: the reply is dropped.
  bool SetRun(std::shared_ptr<IWaitResult> reply);
  bool SetRun(int64_t sign, std::shared_ptr<IWaitResult> reply);
  /// Wakes the request of `sign`, which keeps its request as WaitResult.
  bool SetRun(int64_t sign);

  /// Unregisters a borrowed waiter and takes it back for reuse; the caller must not use it after.
  /// Does nothing for a disposed waiter or one that is not registered.
  void Destroy(const std::shared_ptr<PooledWaitData>& waitData);
  /// Cancels every registered waiter that has no answer yet. They stay registered until their
  /// callers destroy them.
  void CancelAll();

  /// The mode given to each waiter when it is created; a recycled waiter keeps its own.
  bool DelayModel() const noexcept { return m_delayModel.load(std::memory_order_relaxed); }
  void SetDelayModel(bool value) noexcept { m_delayModel.store(value, std::memory_order_relaxed); }

 protected:
  void Dispose(bool disposing) override;

 private:
  std::shared_ptr<PooledWaitData> Register(std::shared_ptr<IWaitResult> request);
  void DisposeWaiters() noexcept;

  std::mutex m_mutex;
  std::unordered_map<int64_t, std::shared_ptr<PooledWaitData>> m_waitDic;
  std::deque<std::shared_ptr<PooledWaitData>> m_waitQueue;
  bool m_disposed = false;
  std::atomic<int64_t> m_waitCount{0};
  std::atomic<int64_t> m_waitReverseCount{0};
  std::atomic<bool> m_delayModel{false};
};

/// Gives a borrowed waiter back to its pool when the scope ends, however it ends. The pool must
/// outlive the guard.
class WaitDataGuard {
 public:
  WaitDataGuard(WaitHandlePool& pool, std::shared_ptr<PooledWaitData> waitData)
      : m_pool(&pool), m_waitData(std::move(waitData)) {}
  WaitDataGuard(WaitDataGuard&& other) noexcept
      : m_pool(other.m_pool), m_waitData(std::move(other.m_waitData)) {}
  WaitDataGuard(const WaitDataGuard&) = delete;
  WaitDataGuard& operator=(const WaitDataGuard&) = delete;
  WaitDataGuard& operator=(WaitDataGuard&&) = delete;
  ~WaitDataGuard() {
    if (m_waitData) m_pool->Destroy(m_waitData);
  }

  PooledWaitData& operator*() const { return *m_waitData; }
  PooledWaitData* operator->() const { return m_waitData.get(); }
  const std::shared_ptr<PooledWaitData>& Get() const { return m_waitData; }

 private:
  WaitHandlePool* m_pool;
  std::shared_ptr<PooledWaitData> m_waitData;
};

}  // namespace Corvane
