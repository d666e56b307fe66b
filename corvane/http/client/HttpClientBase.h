#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>

#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/messages/HttpResponse.h>
#include <corvane/sockets/tcp/TcpClientBase.h>

namespace Corvane {

class HttpClientDataHandlingAdapter;

/// Marker of HTTP clients.
class IHttpClientBase : public virtual ITcpClient {};

/// The request operations of an HTTP client (see HttpClientBase).
class IHttpClient {
 public:
  virtual ~IHttpClient() = default;
  virtual std::shared_ptr<HttpResponse> Request(HttpRequest& request, bool onlyRequest,
                                                std::chrono::milliseconds timeout, std::stop_token token) = 0;
  virtual std::shared_ptr<HttpResponse> RequestContent(HttpRequest& request, bool onlyRequest,
                                                       std::chrono::milliseconds timeout,
                                                       std::stop_token token) = 0;
};

/// The HTTP/1.1 client: a TCP client that parses responses (HttpClientDataHandlingAdapter, new at
/// every connect), sends one request at a time and waits for its response. With "HttpProxy" in
/// the configuration it connects through the proxy: CONNECT in the clear (answering a Basic
/// challenge), then TLS inside the tunnel when the target asks for it.
///
/// Responses are matched to requests by order. A request that timed out, was cancelled or sent
/// with `onlyRequest` still owes its response: the next request that waits for its own first
/// waits a short time for the owed ones and discards them, and replaces the connection when they
/// do not come, so a late answer is never taken for the next one.
/// Threads: requests of one client are serialised; any thread may call. The response of Request is
/// handed over while its body may still arrive: read it (TryGetContent) or drop it before the next
/// request. A disconnect wakes the waiting request.
class HttpClientBase : public TcpClientBase, public virtual IHttpClientBase, public IHttpClient {
 public:
  static constexpr std::chrono::milliseconds kDefaultRequestTimeout{10000};
  /// How long a request waits for the responses that earlier requests still owe.
  static constexpr std::chrono::milliseconds kOwedResponseWait{1000};

  HttpClientBase() = default;
  using TcpClientBase::Dispose;

  /// Connects, through the proxy when one is configured. Proxy failures: CorvaneException
  /// "未指定代理的凭据。", "未指定代理身份验证质询。", "该凭证类型不支持", or the proxy's status
  /// message when it refuses the tunnel.
  ITcpClient& Connect(std::chrono::milliseconds timeout = kDefaultConnectTimeout) override;

  /// Sends the request and returns the response without reading its body; none with
  /// `onlyRequest` or when `token` stops the wait. TimeoutException "操作超时" after `timeout`;
  /// CorvaneException "未知错误" when the connection ends or the client is disposed meanwhile.
  std::shared_ptr<HttpResponse> Request(HttpRequest& request, bool onlyRequest = false,
                                        std::chrono::milliseconds timeout = kDefaultRequestTimeout,
                                        std::stop_token token = {}) override;
  /// As Request, but the body is read completely before the response is returned; a body that
  /// cannot be read leaves the response with ContentComplated false.
  std::shared_ptr<HttpResponse> RequestContent(HttpRequest& request, bool onlyRequest = false,
                                               std::chrono::milliseconds timeout = kDefaultRequestTimeout,
                                               std::stop_token token = {}) override;

 protected:
  void OnConnectingCore(ConnectingEventArgs& e) override;
  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo) override;
  void OnBreaking(DisconnectEventArgs& e) override;
  void Dispose(bool disposing) override;

 private:
  // The wait of one request.
  struct Slot {
    std::shared_ptr<HttpResponse> Response;
    bool ReadBody = false;
    bool Ended = false;  // the connection broke or the client was disposed
  };

  std::shared_ptr<HttpResponse> Exchange(HttpRequest& request, bool onlyRequest,
                                         std::chrono::milliseconds timeout, const std::stop_token& token,
                                         bool readBody);
  void SettleOwedResponses(std::chrono::milliseconds timeout);
  void ConnectThroughProxy(const class HttpProxy& proxy, std::chrono::milliseconds timeout);
  /// Close, and the connection has ended when it returns, even when the peer's close was under way
  /// (Close then leaves the break to the receive loop, which the next connect could overtake).
  void CloseAtOnce(const std::string& message);
  std::shared_ptr<HttpClientDataHandlingAdapter> ParserAdapter() const;

  std::recursive_mutex m_requestMutex;
  std::recursive_mutex m_connectMutex;
  std::mutex m_slotMutex;
  std::condition_variable m_slotChanged;
  std::shared_ptr<Slot> m_slot;  // the waiting request, under m_slotMutex
  int32_t m_owed = 0;            // responses owed to requests nobody waits for, under m_slotMutex
};

/// The plain HTTP client.
class HttpClient : public HttpClientBase {};

}  // namespace Corvane
