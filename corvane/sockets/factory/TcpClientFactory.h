#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/tasks/SingleTimer.h>
#include <corvane/sockets/factory/ClientFactory.h>
#include <corvane/sockets/interfaces/ClientExtension.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

namespace Corvane {

/// A client factory of TCP clients (TClient: an ITcpClient made without arguments). CheckStatus
/// sets the main client up from MainConfig once and connects it whenever it finds it down. Each
/// transfer client is a new TClient set up with the configuration from OnGetTransferConfig (give a
/// new one each time: a client disposes its configuration's plugins) and connected within
/// ConnectTimeout. A housekeeping timer, started by the first CheckStatus or GetTransferClient,
/// disposes dead transfer clients and, while the main client is alive, makes one free client per
/// period until there are MinCount.
///
///   auto factory = std::make_shared<TcpClientFactory>();
///   SetRemoteIPHost(*factory->MainConfig(), "127.0.0.1:7789");
///   factory->SetOnGetTransferConfig([] { return TransferConfig(); });
///   if (IsSuccess(factory->CheckStatus())) {
///     auto client = factory->GetTransferClient();
///     ...
///     factory->ReleaseTransferClient(client);
///   }
///
/// Threads: CheckStatus runs one at a time; the rest rely on the concurrent list and queue, and the
/// housekeeping runs on a pool thread beside the borrowers (it may dispose a dead client that a
/// borrower holds). Dispose stops the housekeeping and wakes borrowers waiting for a free client.
template <class TClient>
class TcpClientFactoryOf : public ClientFactory<TClient> {
  static_assert(std::is_base_of_v<ITcpClient, TClient> && std::is_default_constructible_v<TClient>,
                "a TCP client factory makes ITcpClients without arguments");

 public:
  using typename ClientFactory<TClient>::ClientPtr;
  using TransferConfigSource = std::function<std::shared_ptr<CorvaneConfig>()>;

  static constexpr std::chrono::milliseconds kHousekeepingPeriod{1000};
  static constexpr std::chrono::milliseconds kDefaultConnectTimeout{5000};

  explicit TcpClientFactoryOf(std::chrono::milliseconds housekeepingPeriod = kHousekeepingPeriod)
      : m_housekeepingPeriod(housekeepingPeriod) {}

  /// The time-out of every connect the factory makes.
  std::chrono::milliseconds ConnectTimeout() const {
    return std::chrono::milliseconds(m_connectTimeout.load());
  }
  void SetConnectTimeout(std::chrono::milliseconds value) { m_connectTimeout.store(value.count()); }
  TransferConfigSource OnGetTransferConfig() const {
    std::lock_guard lock(m_mutex);
    return m_onGetTransferConfig;
  }
  void SetOnGetTransferConfig(TransferConfigSource source) {
    std::lock_guard lock(m_mutex);
    m_onGetTransferConfig = std::move(source);
  }

  ClientPtr MainClient() const override { return m_mainClient; }
  bool IsAlive(const TClient& client) override { return client.Online(); }
  int32_t GetAvailableCount() override {
    return std::max(0, this->MaxCount() - this->CreatedClients().Count()) + this->FreeClients().Count();
  }
  /// From OnGetTransferConfig; null without it, which makes the set-up of a new client fail.
  std::shared_ptr<CorvaneConfig> GetTransferConfig() override {
    auto source = OnGetTransferConfig();
    return source ? source() : nullptr;
  }

  /// Never throws: the main client's set-up or connect failure is a Result with code Exception and
  /// its message; without `tryInit`, a main client that is down gives Result::UnknownFail.
  Result CheckStatus(bool tryInit = true) override {
    StartHousekeeping();
    std::lock_guard lock(m_checkMutex);
    if (IsAlive(*m_mainClient)) return Result::Success();
    if (!tryInit) return Result::UnknownFail();
    try {
      if (m_first) {
        OnMainClientSetuping();
        m_mainClient->Setup(this->MainConfig());
        m_first = false;
      }
      m_mainClient->Close();
      m_mainClient->Connect(ConnectTimeout());
      return Result::Success();
    } catch (...) {
      return Result(ResultCode::Exception, ExceptionMessage(std::current_exception()));
    }
  }

  /// The set-up's or the connect's failure of a new client reaches the caller; the client is not
  /// kept. ObjectDisposedException once disposed.
  ClientPtr GetTransferClient(std::chrono::milliseconds waitTime = std::chrono::seconds(1)) override {
    StartHousekeeping();
    const auto deadline = std::chrono::steady_clock::now() + waitTime;
    for (;;) {
      if (this->DisposedValue()) throw ObjectDisposedException("ClientFactory");
      ClientPtr free;
      while (this->FreeClients().TryDequeue(free)) {
        if (IsAlive(*free)) return free;
        DisposeClient(free);
      }
      if (this->CreatedClients().Count() < this->MaxCount() || !this->FreeClients().WaitForItem(deadline))
        break;
    }
    return CreateTransferClient();
  }

  /// The main client changes nothing; a live client goes back to FreeClients while it holds fewer
  /// than MaxCount; any other is disposed.
  void ReleaseTransferClient(ClientPtr client) override {
    if (!client || client == m_mainClient) return;
    if (!this->DisposedValue() && IsAlive(*client) && this->FreeClients().Count() < this->MaxCount()) {
      this->FreeClients().Enqueue(std::move(client));
    } else {
      DisposeClient(client);
    }
  }

  /// Shuts the client's socket down, disposes it and takes it out of CreatedClients.
  void DisposeClient(const ClientPtr& client) override {
    if (!client) return;
    TryShutdown(*client);
    SafeDispose(client);
    this->CreatedClients().Remove(client);
  }

  void Dispose() override { DisposableObject::Dispose(); }

 protected:
  /// Called just before each attempt to set the main client up (normally once); a subclass may
  /// fill MainConfig here.
  virtual void OnMainClientSetuping() {}

  void Dispose(bool disposing) override {
    std::unique_ptr<SingleTimer> timer;
    {
      std::lock_guard lock(m_mutex);
      m_housekeepingEnded = true;
      timer = std::move(m_singleTimer);
    }
    SafeDispose(timer.get());
    ClientFactory<TClient>::Dispose(disposing);
  }

 private:
  void StartHousekeeping() {
    std::lock_guard lock(m_mutex);
    if (m_singleTimer || m_housekeepingEnded) return;
    auto self = this->weak_from_this().lock();
    if (!self) throw InvalidOperationException("客户端工厂必须由std::shared_ptr持有。");
    std::weak_ptr<TcpClientFactoryOf> weak = std::static_pointer_cast<TcpClientFactoryOf>(self);
    m_singleTimer = std::make_unique<SingleTimer>(m_housekeepingPeriod, [weak] {
      if (auto factory = weak.lock()) factory->Housekeep();
    });
  }

  void Housekeep() {
    if (this->DisposedValue()) return;
    for (const auto& client : this->CreatedClients().ToArray()) {
      if (!IsAlive(*client)) DisposeClient(client);
    }
    if (!IsAlive(*m_mainClient) || this->CreatedClients().Count() >= this->MinCount()) return;
    try {
      this->FreeClients().Enqueue(CreateTransferClient());
    } catch (...) {
      // The next period tries again.
    }
  }

  ClientPtr CreateTransferClient() {
    auto client = std::make_shared<TClient>();
    try {
      client->Setup(GetTransferConfig());
      client->Connect(ConnectTimeout());
    } catch (...) {
      SafeDispose(client);
      throw;
    }
    this->CreatedClients().Add(client);
    // Dispose clears CreatedClients after marking the factory, so one of the two sees this client.
    if (this->DisposedValue()) {
      DisposeClient(client);
      throw ObjectDisposedException("ClientFactory");
    }
    return client;
  }

  const ClientPtr m_mainClient = std::make_shared<TClient>();
  const std::chrono::milliseconds m_housekeepingPeriod;
  std::atomic<int64_t> m_connectTimeout{kDefaultConnectTimeout.count()};
  std::mutex m_checkMutex;     // one CheckStatus at a time
  bool m_first = true;         // under m_checkMutex: the main client is not set up yet
  mutable std::mutex m_mutex;  // the fields below
  TransferConfigSource m_onGetTransferConfig;
  std::unique_ptr<SingleTimer> m_singleTimer;
  bool m_housekeepingEnded = false;
};

/// The client factory of plain TCP clients.
class TcpClientFactory : public TcpClientFactoryOf<TcpClient> {
 public:
  using TcpClientFactoryOf<TcpClient>::TcpClientFactoryOf;
};

}  // namespace Corvane
