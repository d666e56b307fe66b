#include <corvane/core/waits/WaitHandlePool.h>

#include <vector>

#include <corvane/core/Exceptions.h>

namespace Corvane {

WaitHandlePool::~WaitHandlePool() {
  DisposeWaiters();
}

std::shared_ptr<PooledWaitData> WaitHandlePool::GetWaitData(std::shared_ptr<IWaitResult> request,
                                                            bool autoSign) {
  if (!request) throw ArgumentNullException("result");
  if (autoSign) request->SetSign(m_waitCount.fetch_add(1) + 1);
  return Register(std::move(request));
}

std::shared_ptr<PooledWaitData> WaitHandlePool::GetReverseWaitData(std::shared_ptr<IWaitResult> request,
                                                                   bool autoSign) {
  if (!request) throw ArgumentNullException("result");
  if (autoSign) request->SetSign(m_waitReverseCount.fetch_sub(1) - 1);
  return Register(std::move(request));
}

std::shared_ptr<PooledWaitData> WaitHandlePool::Register(std::shared_ptr<IWaitResult> request) {
  const int64_t sign = request->Sign();
  std::unique_lock lock(m_mutex);
  if (m_disposed) {
    lock.unlock();
    auto disposed = std::make_shared<PooledWaitData>();
    disposed->Dispose();
    return disposed;
  }
  std::shared_ptr<PooledWaitData> waitData;
  if (m_waitQueue.empty()) {
    waitData = std::make_shared<PooledWaitData>();
    waitData->SetDelayModel(DelayModel());
  } else {
    waitData = std::move(m_waitQueue.front());
    m_waitQueue.pop_front();
  }
  waitData->SetResult(std::move(request));
  if (m_waitDic.try_emplace(sign, waitData).second) {
    waitData->m_registered = true;
    waitData->m_registeredSign = sign;
  }
  return waitData;
}

bool WaitHandlePool::SetRun(std::shared_ptr<IWaitResult> reply) {
  if (!reply) return false;
  const int64_t sign = reply->Sign();
  return SetRun(sign, std::move(reply));
}

bool WaitHandlePool::SetRun(int64_t sign, std::shared_ptr<IWaitResult> reply) {
  std::lock_guard lock(m_mutex);
  auto entry = m_waitDic.find(sign);
  return entry != m_waitDic.end() && entry->second->Set(std::move(reply));
}

bool WaitHandlePool::SetRun(int64_t sign) {
  std::lock_guard lock(m_mutex);
  auto entry = m_waitDic.find(sign);
  return entry != m_waitDic.end() && entry->second->Set();
}

void WaitHandlePool::Destroy(const std::shared_ptr<PooledWaitData>& waitData) {
  if (!waitData || waitData->DisposedValue()) return;
  {
    std::lock_guard lock(m_mutex);
    if (!waitData->m_registered) return;
    // The sign remembered at registration, not the record's: an answer may carry another one.
    auto entry = m_waitDic.find(waitData->m_registeredSign);
    if (entry == m_waitDic.end() || entry->second != waitData) return;
    m_waitDic.erase(entry);
    waitData->m_registered = false;
  }
  // Unregistered, so no reply or CancelAll reaches it any more; Reset ends its token registration,
  // which must happen outside the lock.
  waitData->Reset();
  std::unique_lock lock(m_mutex);
  if (!m_disposed) {
    m_waitQueue.push_back(waitData);
    return;
  }
  lock.unlock();
  SafeDispose(waitData);
}

void WaitHandlePool::CancelAll() {
  std::lock_guard lock(m_mutex);
  for (auto& [sign, waitData] : m_waitDic) waitData->Cancel();
}

void WaitHandlePool::Dispose(bool disposing) {
  DisposeWaiters();
  DisposableObject::Dispose(disposing);
}

void WaitHandlePool::DisposeWaiters() noexcept {
  std::vector<std::shared_ptr<PooledWaitData>> waiters;
  {
    std::lock_guard lock(m_mutex);
    m_disposed = true;
    for (auto& [sign, waitData] : m_waitDic) {
      waitData->m_registered = false;
      waiters.push_back(std::move(waitData));
    }
    m_waitDic.clear();
    for (auto& waitData : m_waitQueue) waiters.push_back(std::move(waitData));
    m_waitQueue.clear();
  }
  // Disposing ends token registrations, so it happens outside the lock.
  for (auto& waitData : waiters) SafeDispose(waitData);
}

}  // namespace Corvane
