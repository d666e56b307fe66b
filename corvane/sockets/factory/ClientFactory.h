#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

#include <corvane/core/DisposableObject.h>
#include <corvane/core/Task.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/collections/ConcurrentList.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/results/Result.h>
#include <corvane/sockets/factory/ClientQueue.h>

namespace Corvane {

/// Keeps one long-lived main client and a pool of transfer clients to the same kind of server,
/// which callers borrow with GetTransferClient and hand back with ReleaseTransferClient. The main
/// client is never lent and is not among CreatedClients. TcpClientFactoryOf is the form for TCP
/// clients.
///
/// Ownership: create a factory with std::make_shared and Dispose it when done: that disposes the
/// main client and every transfer client, lent or free. Every operation may be called from any
/// thread; the ...Async forms run on the worker pool and keep the factory alive meanwhile.
template <class TClient>
class ClientFactory : public DisposableObject, public std::enable_shared_from_this<ClientFactory<TClient>> {
 public:
  using ClientPtr = std::shared_ptr<TClient>;

  /// Every transfer client made and not yet disposed, lent or free.
  ConcurrentList<ClientPtr>& CreatedClients() { return m_createdClients; }
  /// The transfer clients handed back and ready to be lent again.
  ClientQueue<ClientPtr>& FreeClients() { return m_freeClients; }
  /// The main client's configuration; fill it before the first CheckStatus.
  const std::shared_ptr<CorvaneConfig>& MainConfig() const { return m_mainConfig; }
  /// 10: from this many transfer clients on, a borrower first waits for a free one; also the most
  /// kept free. A soft bound: a borrower whose wait ran out gets a further client.
  int32_t MaxCount() const { return m_maxCount.load(); }
  void SetMaxCount(int32_t value) { m_maxCount.store(value); }
  /// 0: the transfer clients kept in existence while the main client is alive.
  int32_t MinCount() const { return m_minCount.load(); }
  void SetMinCount(int32_t value) { m_minCount.store(value); }

  virtual ClientPtr MainClient() const = 0;
  /// Success when the main client is alive, after bringing it up when `tryInit`; never throws.
  virtual Result CheckStatus(bool tryInit = true) = 0;
  Task<Result> CheckStatusAsync(bool tryInit = true) {
    return RunOnPool([self = this->shared_from_this(), tryInit] { return self->CheckStatus(tryInit); });
  }
  /// Disposes every transfer client, lent or free, and empties FreeClients; returns how many. The
  /// main client stays.
  int32_t Clear() {
    auto clients = m_createdClients.ToArray();
    for (const auto& client : clients) DisposeClient(client);
    m_freeClients.Clear();
    return static_cast<int32_t>(clients.size());
  }
  Task<int32_t> ClearAsync() {
    return RunOnPool([self = this->shared_from_this()] { return self->Clear(); });
  }
  /// Ends the client and forgets it.
  virtual void DisposeClient(const ClientPtr& client) = 0;
  Task<void> DisposeClientAsync(ClientPtr client) {
    return RunOnPool(
        [self = this->shared_from_this(), client = std::move(client)] { self->DisposeClient(client); });
  }
  /// How many clients can be lent without waiting: the free ones and those still to be made.
  virtual int32_t GetAvailableCount() = 0;
  /// A live transfer client: a free one, or a new one, after waiting at most `waitTime` for a free
  /// one when MaxCount are made already.
  virtual ClientPtr GetTransferClient(std::chrono::milliseconds waitTime = std::chrono::seconds(1)) = 0;
  virtual bool IsAlive(const TClient& client) = 0;
  /// Hands a borrowed client back.
  virtual void ReleaseTransferClient(ClientPtr client) = 0;
  Task<void> ReleaseTransferClientAsync(ClientPtr client) {
    return RunOnPool([self = this->shared_from_this(), client = std::move(client)] {
      self->ReleaseTransferClient(client);
    });
  }
  /// The configuration of a new transfer client.
  virtual std::shared_ptr<CorvaneConfig> GetTransferConfig() = 0;

  void Dispose() override { DisposableObject::Dispose(); }

 protected:
  ClientFactory() = default;

  /// Marks the factory disposed, then disposes the main client and Clear()s.
  void Dispose(bool disposing) override {
    if (DisposedValue()) return;
    DisposableObject::Dispose(disposing);
    m_freeClients.Close();
    if (auto main = MainClient()) DisposeClient(main);
    Clear();
  }

 private:
  ConcurrentList<ClientPtr> m_createdClients;
  ClientQueue<ClientPtr> m_freeClients;
  const std::shared_ptr<CorvaneConfig> m_mainConfig = std::make_shared<CorvaneConfig>();
  std::atomic<int32_t> m_maxCount{10};
  std::atomic<int32_t> m_minCount{0};
};

}  // namespace Corvane
