#include <corvane/http/client/HttpClientBase.h>

#include <atomic>

#include <corvane/core/BlockingScope.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/http/adapters/HttpClientDataHandlingAdapter.h>
#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/client/HttpProxyTunnel.h>
#include <corvane/sockets/interfaces/ClientExtension.h>

namespace Corvane {

namespace {

constexpr int32_t kBuildSize = 65536;
constexpr const char* kReplacedText = "HTTP连接因未收到的响应而重建。";

std::string StatusText(CorvaneStatus status) {
  return StringResStore::GetDescription(status);
}

}  // namespace

std::shared_ptr<HttpClientDataHandlingAdapter> HttpClientBase::ParserAdapter() const {
  return std::dynamic_pointer_cast<HttpClientDataHandlingAdapter>(DataHandlingAdapter());
}

void HttpClientBase::OnConnectingCore(ConnectingEventArgs& e) {
  SetProtocol(Corvane::Protocol::Http());
  SetDataHandlingAdapter(std::make_shared<HttpClientDataHandlingAdapter>());
  {
    std::lock_guard lock(m_slotMutex);
    m_owed = 0;
  }
  TcpClientBase::OnConnectingCore(e);
}

ITcpClient& HttpClientBase::Connect(std::chrono::milliseconds timeout) {
  std::lock_guard connectLock(m_connectMutex);
  auto config = Config();
  auto proxy = config ? config->GetValue(HttpConfigExtensions::HttpProxyProperty()) : nullptr;
  if (!proxy) return TcpClientBase::Connect(timeout);
  if (Online()) return *this;
  ConnectThroughProxy(*proxy, timeout);
  return *this;
}

void HttpClientBase::ConnectThroughProxy(const HttpProxy& proxy, std::chrono::milliseconds timeout) {
  detail::OpenProxyTunnel(*this, proxy,
                          {[&](const IPEndPoint& at) { ConnectEndPoint(at, timeout, false); },
                           [&](HttpRequest& request) { return RequestContent(request, false, timeout); },
                           [&](const std::string& message) { CloseAtOnce(message); }});
  if (UseSsl()) StartTls(timeout);
}

void HttpClientBase::CloseAtOnce(const std::string& message) {
  Close(message);
  if (auto connection = CurrentConnection()) {
    TryShutdown(*this, SocketShutdown::Both);
    BreakOut(*connection, message, true);
  }
}

std::shared_ptr<HttpResponse> HttpClientBase::Request(HttpRequest& request, bool onlyRequest,
                                                      std::chrono::milliseconds timeout,
                                                      std::stop_token token) {
  return Exchange(request, onlyRequest, timeout, token, false);
}

std::shared_ptr<HttpResponse> HttpClientBase::RequestContent(HttpRequest& request, bool onlyRequest,
                                                             std::chrono::milliseconds timeout,
                                                             std::stop_token token) {
  return Exchange(request, onlyRequest, timeout, token, true);
}

void HttpClientBase::SettleOwedResponses(std::chrono::milliseconds timeout) {
  {
    std::unique_lock lock(m_slotMutex);
    if (m_owed == 0) return;
    BlockingScope blocking;
    if (m_slotChanged.wait_for(lock, kOwedResponseWait, [&] { return m_owed == 0; })) return;
  }
  // A server that never answers would leave its answer to be taken for the next request's.
  Close(kReplacedText);
  Connect(timeout);
}

std::shared_ptr<HttpResponse> HttpClientBase::Exchange(HttpRequest& request, bool onlyRequest,
                                                       std::chrono::milliseconds timeout,
                                                       const std::stop_token& token, bool readBody) {
  std::lock_guard requestLock(m_requestMutex);
  // Only a request that waits could take an owed response for its own.
  if (!onlyRequest) SettleOwedResponses(timeout);
  ByteBlock block(kBuildSize);
  request.Build(block);
  auto slot = std::make_shared<Slot>();
  slot->ReadBody = readBody;
  {
    std::lock_guard lock(m_slotMutex);
    if (onlyRequest) {
      ++m_owed;
    } else {
      m_slot = slot;
    }
  }
  try {
    if (auto adapter = ParserAdapter()) adapter->ExpectResponse(request.Method());
    DefaultSend(block.Span());
  } catch (...) {
    std::lock_guard lock(m_slotMutex);
    if (onlyRequest) {
      --m_owed;
    } else {
      m_slot.reset();
    }
    throw;
  }
  if (onlyRequest) return nullptr;

  // The callback may run inline (a token stopped already), so it is registered outside the lock.
  std::atomic<bool> stopped{false};
  std::stop_callback onStop(token, [&] {
    std::lock_guard stopLock(m_slotMutex);
    stopped.store(true);
    m_slotChanged.notify_all();
  });
  std::unique_lock lock(m_slotMutex);
  {
    BlockingScope blocking;
    m_slotChanged.wait_for(lock, timeout, [&] { return slot->Response || slot->Ended || stopped.load(); });
  }
  if (m_slot == slot) m_slot.reset();
  if (slot->Response) return slot->Response;
  if (slot->Ended) throw CorvaneException(StatusText(CorvaneStatus::UnknownError));
  ++m_owed;
  if (stopped.load()) return nullptr;
  throw TimeoutException(StatusText(CorvaneStatus::Overtime));
}

void HttpClientBase::HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) {
  TcpClientBase::HandleReceivedData(byteBlock, requestInfo);
  auto* parsed = dynamic_cast<HttpResponse*>(requestInfo);
  if (parsed == nullptr) return;
  auto response = std::static_pointer_cast<HttpResponse>(parsed->shared_from_this());
  std::shared_ptr<Slot> slot;
  {
    std::lock_guard lock(m_slotMutex);
    if (m_owed > 0) {
      --m_owed;
      m_slotChanged.notify_all();
      return;
    }
    slot = m_slot;
  }
  if (!slot) return;
  if (slot->ReadBody) {
    std::vector<uint8_t> body;
    response->TryGetContent(body);
  }
  std::lock_guard lock(m_slotMutex);
  if (m_slot == slot) {
    slot->Response = std::move(response);
    m_slotChanged.notify_all();
  } else {
    // The caller gave up meanwhile and counted this response as owed.
    if (m_owed > 0) --m_owed;
    m_slotChanged.notify_all();
  }
}

void HttpClientBase::OnBreaking(DisconnectEventArgs& e) {
  {
    std::lock_guard lock(m_slotMutex);
    if (m_slot) m_slot->Ended = true;
    m_owed = 0;
    m_slotChanged.notify_all();
  }
  TcpClientBase::OnBreaking(e);
}

void HttpClientBase::Dispose(bool disposing) {
  {
    std::lock_guard lock(m_slotMutex);
    if (m_slot) m_slot->Ended = true;
    m_slotChanged.notify_all();
  }
  TcpClientBase::Dispose(disposing);
}

}  // namespace Corvane
