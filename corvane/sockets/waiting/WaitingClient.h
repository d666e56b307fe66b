#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/DisposableObject.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/sockets/interfaces/IClient.h>
#include <corvane/sockets/interfaces/IDefaultSender.h>
#include <corvane/sockets/interfaces/ISender.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>
#include <corvane/sockets/interfaces/IUdpSession.h>
#include <corvane/sockets/waiting/IWaitingClient.h>
#include <corvane/sockets/waiting/WaitExchange.h>

namespace Corvane {

namespace detail {

/// What an exchange ends with when it fails; in the source, not in every user of the template.
[[noreturn]] void ThrowWaitBroken();
[[noreturn]] void ThrowWaitOvertime();
[[noreturn]] void ThrowWaitDisposed();
[[noreturn]] void ThrowNoRemoteEndPoint();

}  // namespace detail

/// Turns a TCP client, an accepted connection or a UDP session into a request-and-reply channel
/// without a protocol of its own: each exchange sends the request and returns the first data the
/// client receives after it, taken away from the client's normal handling. The waiting client
/// attaches to the client's receive hooks (and, with BreakTrigger, to its Disconnected event) for
/// exactly one exchange; the first message is the reply, and anything after it, or after the wait
/// ended, goes on to the client as usual. Each exchange reads the options once and detaches exactly
/// what it attached.
///
/// Over UDP the first datagram from any sender is the reply, since a peer may answer from another
/// address or port. A disconnect ends the wait only with BreakTrigger; without it the wait runs
/// into its time-out.
///
/// Failures: what the client's send throws (after the hooks are detached); TimeoutException when
/// no reply came in time; CorvaneException "等待已终止。可能是客户端已掉线，或者被注销。" for a
/// wait that a disconnect ended, when ThrowBreakException; CorvaneException "未知错误" when the
/// waiting client was disposed during the wait; ObjectDisposedException for an exchange after
/// Dispose; ArgumentNullException ("WaitingOptions") without options. A stopped token gives the
/// empty reply.
///
/// Ownership and threads: create it with GetWaitingClient. It holds the client strongly until
/// Dispose. Exchanges of one waiting client run one at a time (a second caller waits); the hooks run
/// on the client's receive thread and only hand the reply over.
template <class TClient>
class WaitingClient : public DisposableObject,
                      public IWaitingClient<TClient>,
                      public std::enable_shared_from_this<WaitingClient<TClient>> {
  static_assert(std::is_base_of_v<IClient, TClient> && std::is_base_of_v<IDefaultSender, TClient> &&
                    std::is_base_of_v<ISender, TClient>,
                "a waiting client wraps a client that receives and sends");

 public:
  WaitingClient(std::shared_ptr<TClient> client, std::shared_ptr<Corvane::WaitingOptions> options)
      : m_client(std::move(client)), m_options(std::move(options)) {}

  std::shared_ptr<Corvane::WaitingOptions> WaitingOptions() const override { return m_options; }
  std::shared_ptr<TClient> Client() const override {
    std::lock_guard lock(m_mutex);
    return m_client;
  }

  /// True while a TCP client or connection is online; always for a UDP session.
  bool CanSend() const override {
    auto client = Client();
    if (!client) return false;
    if (auto* tcp = dynamic_cast<const ITcpClientBase*>(client.get())) return tcp->Online();
    return dynamic_cast<const IUdpSession*>(client.get()) != nullptr;
  }

  ResponsedData SendThenResponse(std::span<const uint8_t> buffer,
                                 std::chrono::milliseconds timeout = kDefaultWaitTimeout,
                                 std::stop_token token = {}) override {
    std::lock_guard exchangeLock(m_exchangeMutex);
    if (!m_options) throw ArgumentNullException("WaitingOptions");
    const Corvane::WaitingOptions::Values options = m_options->Snapshot();
    auto exchange = std::make_shared<detail::WaitExchange>();
    auto client = Begin(exchange);
    detail::WaitExchange::Outcome outcome;
    {
      Attachment attached(*client, exchange, options);
      try {
        SendRequest(*client, options, buffer);
      } catch (...) {
        End();
        throw;
      }
      outcome = exchange->Wait(timeout, token);
    }
    End();
    switch (outcome) {
      case detail::WaitExchange::Outcome::Answered:
        return exchange->TakeResult();
      case detail::WaitExchange::Outcome::Canceled:
        if (options.ThrowBreakException && exchange->Breaked()) detail::ThrowWaitBroken();
        return {};
      case detail::WaitExchange::Outcome::Overtime:
        detail::ThrowWaitOvertime();
      case detail::WaitExchange::Outcome::Disposed:
        break;
    }
    detail::ThrowWaitDisposed();
  }

  Task<ResponsedData> SendThenResponseAsync(std::span<const uint8_t> buffer,
                                            std::chrono::milliseconds timeout = kDefaultWaitTimeout,
                                            std::stop_token token = {}) override {
    return RunOnPool([self = this->shared_from_this(),
                      bytes = std::vector<uint8_t>(buffer.begin(), buffer.end()), timeout,
                      token] { return self->SendThenResponse(bytes, timeout, token); });
  }

  std::optional<std::vector<uint8_t>> SendThenReturn(std::span<const uint8_t> buffer,
                                                     std::chrono::milliseconds timeout = kDefaultWaitTimeout,
                                                     std::stop_token token = {}) override {
    return SendThenResponse(buffer, timeout, std::move(token)).Data();
  }

  Task<std::optional<std::vector<uint8_t>>> SendThenReturnAsync(
      std::span<const uint8_t> buffer, std::chrono::milliseconds timeout = kDefaultWaitTimeout,
      std::stop_token token = {}) override {
    return RunOnPool([self = this->shared_from_this(),
                      bytes = std::vector<uint8_t>(buffer.begin(), buffer.end()), timeout,
                      token] { return self->SendThenReturn(bytes, timeout, token); });
  }

  void Dispose() override { DisposableObject::Dispose(); }

 protected:
  /// Drops the client and ends a wait under way.
  void Dispose(bool disposing) override {
    std::shared_ptr<TClient> client;
    std::shared_ptr<detail::WaitExchange> exchange;
    {
      std::lock_guard lock(m_mutex);
      client = std::move(m_client);
      exchange = std::move(m_exchange);
    }
    if (exchange) exchange->Dispose();
    DisposableObject::Dispose(disposing);
  }

 private:
  /// The hooks of one exchange; leaving the scope detaches exactly these.
  class Attachment {
   public:
    Attachment(TClient& client, const std::shared_ptr<detail::WaitExchange>& exchange,
               const Corvane::WaitingOptions::Values& options)
        : m_client(client) {
      if (options.BreakTrigger) m_tcp = dynamic_cast<ITcpClientBase*>(&client);
      if (m_tcp != nullptr) {
        m_disconnected = m_tcp->Disconnected().Add(
            [exchange](ITcpClientBase&, DisconnectEventArgs&) { exchange->Break(); });
      }
      m_raw = options.AdapterFilter == AdapterFilter::SendAdapter ||
              options.AdapterFilter == AdapterFilter::NoneAll;
      if (m_raw) {
        m_hook = Hooks().OnHandleRawBuffer().Add([exchange](ByteBlock& byteBlock) {
          return !exchange->TakeReply(ResponsedData(byteBlock.ToArray(), nullptr));
        });
      } else {
        m_hook = Hooks().OnHandleReceivedData().Add(
            [exchange, copy = options.CopyRequestInfo](ByteBlock* byteBlock, IRequestInfo* requestInfo) {
              std::optional<std::vector<uint8_t>> data;
              if (byteBlock != nullptr) data = byteBlock->ToArray();
              std::shared_ptr<IRequestInfo> request = requestInfo && copy ? copy(*requestInfo) : nullptr;
              return !exchange->TakeReply(ResponsedData(std::move(data), std::move(request)));
            });
      }
    }
    ~Attachment() {
      if (m_raw) {
        Hooks().OnHandleRawBuffer().Remove(m_hook);
      } else {
        Hooks().OnHandleReceivedData().Remove(m_hook);
      }
      if (m_tcp != nullptr) m_tcp->Disconnected().Remove(m_disconnected);
    }
    Attachment(const Attachment&) = delete;
    Attachment& operator=(const Attachment&) = delete;

   private:
    IClient& Hooks() { return static_cast<IClient&>(m_client); }

    TClient& m_client;
    ITcpClientBase* m_tcp = nullptr;
    bool m_raw = false;
    EventToken m_hook;
    EventToken m_disconnected;
  };

  /// The client for a new exchange, which Dispose can now reach.
  std::shared_ptr<TClient> Begin(const std::shared_ptr<detail::WaitExchange>& exchange) {
    std::lock_guard lock(m_mutex);
    if (DisposedValue() || !m_client) throw ObjectDisposedException("WaitingClient");
    m_exchange = exchange;
    return m_client;
  }
  void End() {
    std::lock_guard lock(m_mutex);
    m_exchange.reset();
  }

  static void SendRequest(TClient& client, const Corvane::WaitingOptions::Values& options,
                          std::span<const uint8_t> buffer) {
    const bool framed = options.AdapterFilter == AdapterFilter::AllAdapter ||
                        options.AdapterFilter == AdapterFilter::SendAdapter;
    auto* session = options.RemoteIPHost ? dynamic_cast<IUdpSession*>(&client) : nullptr;
    if (session != nullptr) {
      const auto& endPoint = options.RemoteIPHost->EndPoint();
      if (!endPoint) detail::ThrowNoRemoteEndPoint();
      if (framed) {
        session->Send(*endPoint, buffer);
      } else {
        session->DefaultSend(*endPoint, buffer);
      }
    } else if (framed) {
      static_cast<ISender&>(client).Send(buffer);
    } else {
      static_cast<IDefaultSender&>(client).DefaultSend(buffer);
    }
  }

  mutable std::mutex m_mutex;  // m_client and m_exchange
  std::shared_ptr<TClient> m_client;
  std::shared_ptr<detail::WaitExchange> m_exchange;
  const std::shared_ptr<Corvane::WaitingOptions> m_options;
  std::mutex m_exchangeMutex;  // one exchange at a time
};

/// A waiting client over `client`, with these options. ArgumentNullException ("client") for a null
/// client.
template <class TClient>
std::shared_ptr<IWaitingClient<TClient>> GetWaitingClient(std::shared_ptr<TClient> client,
                                                          std::shared_ptr<WaitingOptions> waitingOptions) {
  if (!client) throw ArgumentNullException("client");
  return std::make_shared<WaitingClient<TClient>>(std::move(client), std::move(waitingOptions));
}

}  // namespace Corvane
