/*
 * Writes a response's status line, headers and body, whole or streamed, and reads a status line on
 * the receiving side. Answer builds one block and sends it; WriteContent and Complete stream, both
 * through SendHeader, which puts the header out before body bytes. m_responsed and m_headerSent
 * keep the two ways apart: once either is set, Answer does nothing and Build throws. Both ways end
 * in Finish, which marks the response answered and may close the connection through
 * CloseAfterSend.
 */
#include <corvane/http/messages/HttpResponse.h>

#include <cstdio>

#include <corvane/core/Exceptions.h>
#include <corvane/core/tasks/EasyTask.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/sockets/adapters/OverlengthException.h>
#include <corvane/sockets/interfaces/ClientExtension.h>

namespace Corvane {

namespace {

constexpr const char* kAnswered = "该对象已被响应。";
constexpr const char* kNotWritable = "该对象不支持持续写入内容。";
constexpr const char* kOverlength = "写入的数据超过了声明的数据体长度。";
constexpr int32_t kBuildSize = 65536;
constexpr int32_t kChunkFraming = 1024;
constexpr size_t kJoinedBodySize = 16384;
constexpr std::chrono::milliseconds kCloseDelay{200};
constexpr std::string_view kLastChunk = "0\r\n\r\n";

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

std::string ChunkSizeLine(size_t size) {
  // A 64-bit size needs at most 16 hex digits, so with the line break and the closing NUL 19
  // characters suffice. A size of 26 gives "1A" and the line break.
  char text[24];
  std::snprintf(text, sizeof(text), "%zX\r\n", size);
  return text;
}

}  // namespace

namespace detail {

void CloseAfterSend(const std::shared_ptr<ITcpClientBase>& client) {
  if (!client) return;
  TryShutdown(*client, SocketShutdown::Send);
  // The delayed task holds a weak pointer, so waiting does not keep the client alive; if it is
  // gone by then, nothing is closed.
  std::weak_ptr<ITcpClientBase> weak = client;
  EasyTask::DelayRun(kCloseDelay, [weak] {
    if (auto target = weak.lock()) target->Close("HTTP连接按请求关闭。");
  });
}

}  // namespace detail

HttpResponse::HttpResponse() : HttpBase({}, false, false) {}

HttpResponse::HttpResponse(std::weak_ptr<ITcpClientBase> client, bool isServer)
    : HttpBase(std::move(client), !isServer, isServer) {}

bool HttpResponse::CloseConnection() const {
  const auto connection = GetHeader(HttpHeaders::Connection);
  return connection && HttpText::EqualsIgnoreCase(HttpText::Trim(*connection), "close");
}

bool HttpResponse::BodyForbidden() const {
  if (Exchange() && Exchange()->Method == "HEAD") return true;
  return m_statusCode.starts_with('1') || m_statusCode == "204" || m_statusCode == "304";
}

void HttpResponse::LoadHeaderProterties() {
  const auto pieces = HttpText::SplitBlanks(RequestLine());
  if (pieces.empty()) throw FormatException("状态行为空。");
  const auto parts = HttpText::Split(pieces[0], '/');
  if (parts.size() == 2) {
    SetProtocols(std::string(parts[0]));
    SetProtocolVersion(std::string(parts[1]));
  }
  if (pieces.size() >= 2) {
    m_statusCode = std::string(pieces[1]);
    std::string message;
    // The message was split at its blanks too and is joined again with single ones: "HTTP/1.1 404
    // Not Found" gives code "404" and message "Not Found".
    for (size_t i = 2; i < pieces.size(); ++i) {
      if (i > 2) message.push_back(' ');
      message.append(pieces[i]);
    }
    m_statusMessage = std::move(message);
  } else {
    m_statusMessage.clear();
  }
  const auto coding = GetHeader(HttpHeaders::TransferEncoding);
  m_isChunk = coding && HttpText::EqualsIgnoreCase(HttpText::Trim(*coding), "chunked");
}

void HttpResponse::BuildHeader(ByteBlock& block) {
  CheckFieldText(m_statusCode);
  CheckFieldText(ProtocolVersion());
  std::string text;
  text.append("HTTP/").append(ProtocolVersion()).append(" ").append(m_statusCode).append(" ");
  // A line break inside the message would end the status line early and turn the rest into header
  // text, so it becomes a blank.
  text.append(HttpText::BlankLineBreaks(m_statusMessage)).append("\r\n");
  // The statuses of BodyForbidden without its HEAD case: an answer to HEAD still carries the
  // framing header, though no body follows.
  const bool informational = m_statusCode.starts_with('1') || m_statusCode == "204" || m_statusCode == "304";
  if (m_isChunk && !informational) {
    text.append("transfer-encoding: chunked\r\n");
  } else if (!informational) {
    text.append("content-length: ")
        .append(std::to_string(std::max<int64_t>(ContentLength(), 0)))
        .append("\r\n");
  }
  const auto& exchange = Exchange();
  // After a 101 the connection goes on under another protocol, so it isn't announced as closing;
  // Finish makes the same exception.
  if (exchange && exchange->CloseAfter && m_statusCode != "101") text.append("connection: close\r\n");
  AppendHeaderLines(text);
  text.append("\r\n");
  block.Write(Bytes(text));
}

void HttpResponse::Build(ByteBlock& block, bool responsed) {
  if (m_responsed.load() || m_headerSent.load()) throw CorvaneException(kAnswered);
  BuildMessage(block);
  // Stored after the build, so a build that throws leaves the response unanswered.
  m_responsed.store(responsed);
}

void HttpResponse::BuildMessage(ByteBlock& block) {
  BuildHeader(block);
  if (BodyForbidden()) return;
  if (!m_isChunk) {
    BuildContent(block);
    return;
  }
  // A chunk of size 0 ends a chunked body, so an empty body writes the last chunk alone. Five
  // bytes "hello" go out as the line "5", the line "hello", then the last chunk.
  if (ContentLength() > 0 && !Body().empty()) {
    block.Write(Bytes(ChunkSizeLine(Body().size())));
    block.Write(std::span<const uint8_t>(Body()));
    block.Write(Bytes("\r\n"));
  }
  block.Write(Bytes(kLastChunk));
}

std::vector<uint8_t> HttpResponse::BuildAsBytes() {
  ByteBlock block(kBuildSize);
  Build(block);
  return block.ToArray();
}

void HttpResponse::Answer() {
  // Claimed before the build, so two threads answering at once send one response.
  if (m_headerSent.load() || m_responsed.exchange(true)) return;
  ByteBlock block(kBuildSize);
  BuildMessage(block);
  auto client = Client();
  // Without a client that can send, nothing goes out, but Finish below still runs and the response
  // counts as answered.
  if (client && client->CanSend()) {
    if (Exchange()) Exchange()->ResponseBegun.store(true);
    client->DefaultSend(block.Span());
  }
  Finish(false);
}

std::shared_ptr<ITcpClientBase> HttpResponse::RequireClient() const {
  if (!CanWrite()) throw NotSupportedException(kNotWritable);
  auto client = Client();
  if (!client) throw NotSupportedException(kNotWritable);
  return client;
}

bool HttpResponse::SendHeader(ITcpClientBase& client, std::span<const uint8_t> body) {
  if (m_headerSent.load()) return false;
  const bool joined = !body.empty() && body.size() <= kJoinedBodySize;
  // The block gets extra room for a joined body on top of the header's size. For a chunked
  // response that body is the framed chunk, so its framing counts towards kJoinedBodySize.
  ByteBlock block(kBuildSize + (joined ? static_cast<int32_t>(body.size()) : 0));
  BuildHeader(block);
  if (joined) block.Write(body);
  if (Exchange()) Exchange()->ResponseBegun.store(true);
  client.DefaultSend(block.Span());
  m_headerSent.store(true);
  return joined;
}

void HttpResponse::WriteContent(std::span<const uint8_t> buffer) {
  if (m_responsed.load()) throw CorvaneException(kAnswered);
  auto client = RequireClient();
  if (m_completed) throw CorvaneException(kAnswered);
  const bool headOnly = BodyForbidden();
  if (!m_isChunk && m_sentLength + static_cast<int64_t>(buffer.size()) > ContentLength())
    throw OverlengthException(kOverlength);
  if (m_isChunk) {
    // An empty call must not write a chunk, since size 0 would end the body; it only makes sure
    // the header is out.
    if (buffer.empty() || headOnly) {
      SendHeader(*client);
      return;
    }
    ByteBlock chunk(static_cast<int32_t>(buffer.size()) + kChunkFraming);
    chunk.Write(Bytes(ChunkSizeLine(buffer.size())));
    chunk.Write(buffer);
    chunk.Write(Bytes("\r\n"));
    // SendHeader must run first. It returns true just when it sent the chunk along with the
    // header; otherwise the chunk still has to go out here.
    if (!SendHeader(*client, chunk.Span())) client->DefaultSend(chunk.Span());
    m_sentLength += static_cast<int64_t>(buffer.size());
    return;
  }
  const auto body = headOnly ? std::span<const uint8_t>{} : buffer;
  if (!SendHeader(*client, body) && !body.empty()) client->DefaultSend(body);
  // Bytes withheld because no body is allowed are counted as well, so a handler that writes the
  // full length for a HEAD request still completes the response.
  m_sentLength += static_cast<int64_t>(buffer.size());
  if (m_sentLength == ContentLength()) {
    m_completed = true;
    SetCanWrite(false);
    Finish(false);
  }
}

void HttpResponse::Complete() {
  if (m_completed || m_responsed.load()) return;
  auto client = RequireClient();
  SendHeader(*client);
  m_completed = true;
  SetCanWrite(false);
  if (m_isChunk) {
    if (!BodyForbidden()) client->DefaultSend(Bytes(kLastChunk));
    Finish(false);
    return;
  }
  // With ContentLength 100 and 60 bytes written, 60 < 100 asks Finish to close the connection.
  Finish(m_sentLength < ContentLength());
}

void HttpResponse::Finish(bool closeNow) {
  m_responsed.store(true);
  const auto& exchange = Exchange();
  // An upgraded connection, or one whose request method is "CORVANERPC", stays open even when the
  // exchange asks for closing; closeNow overrides that.
  const bool upgrade = m_statusCode == "101" || (exchange && exchange->Method == "CORVANERPC");
  if (closeNow || (exchange && exchange->CloseAfter && !upgrade)) detail::CloseAfterSend(Client());
}

}  // namespace Corvane
