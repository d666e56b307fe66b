#pragma once

#include <atomic>
#include <memory>
#include <span>
#include <string>

#include <corvane/http/messages/HttpBase.h>

namespace Corvane {

/// An HTTP response: built by a server (writable) and answered once, or parsed by a client
/// (readable).
///
/// The framing header is written from the properties alone: "transfer-encoding: chunked" when
/// IsChunk, else "content-length" (also "0", except for 1xx, 204 and 304). A response to HEAD sends
/// its header only. A response to an HTTP/1.0 or "connection: close" request says
/// "connection: close" and closes the connection once it is complete.
/// Threads: one owner builds and sends it; the answered state is atomic, so a late Answer from
/// another thread sends nothing twice.
class HttpResponse : public HttpBase {
 public:
  HttpResponse();
  /// Writable on the server side, readable on the client side.
  explicit HttpResponse(std::weak_ptr<ITcpClientBase> client, bool isServer = true);

  const std::string& StatusCode() const { return m_statusCode; }
  void SetStatusCode(std::string value) { m_statusCode = std::move(value); }
  const std::string& StatusMessage() const { return m_statusMessage; }
  void SetStatusMessage(std::string value) { m_statusMessage = std::move(value); }
  bool IsChunk() const { return m_isChunk; }
  void SetIsChunk(bool value) { m_isChunk = value; }
  /// The response has been sent (or built as sent).
  bool Responsed() const { return m_responsed.load(); }

  /// "connection" is "close" (any case).
  bool CloseConnection() const;
  bool IsProxyAuthenticationRequired() const { return m_statusCode == "407"; }
  bool IsRedirect() const { return m_statusCode == "301" || m_statusCode == "302"; }

  void BuildHeader(ByteBlock& block) override;
  /// Header and body; CorvaneException "该对象已被响应。" once answered or once its header went out.
  void Build(ByteBlock& block, bool responsed = true);
  std::vector<uint8_t> BuildAsBytes() override;
  /// Builds and sends the response once; nothing when it was answered or its header went out.
  /// Failures of the build or the send reach the caller.
  void Answer();

  /// Streams body bytes (the header first). Chunked: one chunk per call, none for an empty call.
  /// Fixed length: OverlengthException when the bytes would pass ContentLength (nothing is sent);
  /// the response is answered when ContentLength bytes went out.
  /// CorvaneException "该对象已被响应。" once answered; NotSupportedException
  /// "该对象不支持持续写入内容。" when not writable.
  void WriteContent(std::span<const uint8_t> buffer);
  /// Ends a streamed response, once: the header when it has not gone out, the last chunk; a
  /// fixed-length body that is short closes the connection, since the peer would wait for ever.
  void Complete();

  /// True when no body may follow this response's header (HEAD, 1xx, 204, 304).
  bool BodyForbidden() const;

 protected:
  void LoadHeaderProterties() override;

 private:
  /// Sends the header once. A small first piece of body goes out in the same write: two writes
  /// for one short answer wait on the peer's delayed acknowledgement where Nagle is on. False when
  /// `body` was not sent with it.
  bool SendHeader(ITcpClientBase& client, std::span<const uint8_t> body = {});
  /// Header and body, whatever the answered state.
  void BuildMessage(ByteBlock& block);
  /// Marks the response answered and ends the exchange as the request asked.
  void Finish(bool closeNow);
  std::shared_ptr<ITcpClientBase> RequireClient() const;

  std::string m_statusCode = "200";
  std::string m_statusMessage = "Success";
  bool m_isChunk = false;
  std::atomic<bool> m_responsed{false};
  std::atomic<bool> m_headerSent{false};
  bool m_completed = false;
  int64_t m_sentLength = 0;
};

namespace detail {
/// Shuts the sending side down so that what was sent arrives, then closes the connection shortly
/// after (closing with unread input would reset it and lose the last bytes).
void CloseAfterSend(const std::shared_ptr<ITcpClientBase>& client);
}  // namespace detail

}  // namespace Corvane
