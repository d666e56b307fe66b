#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/collections/NameValueCollection.h>
#include <corvane/core/streams/BlockReader.h>
#include <corvane/http/messages/HttpHeaders.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

namespace detail {
class HttpBodyFeed;

/// What a request and the response made for it on a server share: how the response must end the
/// exchange, and whether it has begun to go out (a parse failure is answered 400 only before).
struct HttpExchange {
  std::string Method;       // the request's method, upper case
  bool CloseAfter = false;  // HTTP/1.0 or "connection: close": close once answered
  std::atomic<bool> ResponseBegun{false};
};
}  // namespace detail

/// What requests and responses share: the start line, protocol name and version, the header
/// collection, the declared body length and type, and the body, which is either kept whole or read
/// while it still arrives (through BlockReader's Read).
///
/// Ownership: messages live in std::shared_ptr (handlers and the asynchronous twins outlive the
/// dispatch); a message reaches its connection weakly. Dropping the last handle of a message whose
/// body is still arriving makes its connection drop the rest of that body.
/// Threads: a message is filled by one thread at a time and takes no lock, except that the body of
/// a parsed message may be read on one thread while the receive path feeds it.
class HttpBase : public BlockReader, public IRequestInfo, public std::enable_shared_from_this<HttpBase> {
 public:
  /// How long a read waits for the next piece of a body that is still arriving.
  static constexpr std::chrono::milliseconds kReadTimeout{30000};

  ~HttpBase() override;

  /// The package's version, four dot-separated numbers.
  static const std::string& ServerVersion();

  /// The first line of a parsed header block; empty on messages built locally.
  const std::string& RequestLine() const { return m_requestLine; }
  const std::string& Protocols() const { return m_protocols; }
  void SetProtocols(std::string value) { m_protocols = std::move(value); }
  const std::string& ProtocolVersion() const { return m_protocolVersion; }
  void SetProtocolVersion(std::string value) { m_protocolVersion = std::move(value); }

  /// Names compare without regard to case; every header operation adds, never replaces.
  IgnoreCaseNameValueCollection& Headers() { return m_headers; }
  const IgnoreCaseNameValueCollection& Headers() const { return m_headers; }
  std::optional<std::string> GetHeader(HttpHeaders header) const;
  /// None for an empty name or one that is absent.
  std::optional<std::string> GetHeader(std::string_view fieldName) const;
  std::optional<std::string> GetHeaderByKey(std::string_view fieldName) const { return GetHeader(fieldName); }
  /// Adds the value under the name as given; nothing for an empty name.
  HttpBase& SetHeaderByKey(std::string_view fieldName, std::string value);

  const std::optional<std::string>& ContentType() const { return m_contentType; }
  void SetContentType(std::optional<std::string> value) { m_contentType = std::move(value); }
  int64_t ContentLength() const { return m_contentLength; }
  void SetContentLength(int64_t value) { m_contentLength = value; }
  int32_t ContentLen() const { return static_cast<int32_t>(m_contentLength); }
  void SetContentLen(int32_t value) { m_contentLength = value; }
  /// Unset until the body was read; true when it is complete and kept, false when it was lost.
  std::optional<bool> ContentComplated() const { return m_contentComplated; }
  /// A free slot for the owner of the message.
  const std::shared_ptr<void>& Flag() const { return m_flag; }
  void SetFlag(std::shared_ptr<void> value) { m_flag = std::move(value); }

  bool CanRead() const override { return m_canRead; }
  bool CanWrite() const { return m_canWrite; }
  /// The connection, or null when there is none (any more).
  std::shared_ptr<ITcpClientBase> Client() const { return m_client.lock(); }

  /// Parses one header block from the block's position over `length` bytes. False, with the
  /// position unchanged, when the block holds no whole header yet; true with the position on the
  /// terminator's last byte. Empty lines before the start line are skipped. FormatException for a
  /// start line without its parts, or a "content-length" that is not one non-negative number.
  bool ParsingHeader(ByteBlock& block, int32_t length);
  /// Hands one piece of a body that is still arriving to the reader (the adapters' side); an empty
  /// piece ends the body. False when the body failed (time-out, reset), true when it was taken or
  /// is being discarded.
  bool InternalInput(std::span<const uint8_t> piece);

  /// Keeps the bytes as the body, sets ContentLength and the body state true.
  void SetContent(std::vector<uint8_t> content);
  /// The whole body; false with nothing when it cannot be had (see ContentComplated).
  bool TryGetContent(std::vector<uint8_t>& content);
  /// Reads the kept body, or the arriving one; 0 from the end on. TimeoutException when nothing
  /// comes within kReadTimeout.
  int32_t Read(std::span<uint8_t> buffer) override;
  int32_t PeekRead(std::span<uint8_t> buffer) override;

  /// Appends the header text; ArgumentException when a method or header holds CR, LF or NUL.
  virtual void BuildHeader(ByteBlock& block) = 0;
  /// Appends the kept body when ContentLength is above 0.
  void BuildContent(ByteBlock& block);
  /// UTF-8 text of the whole message as Build writes it.
  std::string ToString();
  virtual std::vector<uint8_t> BuildAsBytes() = 0;

  /// For the adapters and the service: the feed of a body that is still arriving (made here).
  std::shared_ptr<detail::HttpBodyFeed> BeginFeed();
  const std::shared_ptr<detail::HttpExchange>& Exchange() const { return m_exchange; }
  void SetExchange(std::shared_ptr<detail::HttpExchange> exchange) { m_exchange = std::move(exchange); }

 protected:
  HttpBase(std::weak_ptr<ITcpClientBase> client, bool canRead, bool canWrite);

  /// Reads the start line of a parsed header block.
  virtual void LoadHeaderProterties() = 0;
  /// Writes each header line (set-cookie one line per value), skipping the framing headers, which
  /// the subclasses write from the properties.
  void AppendHeaderLines(std::string& text) const;
  static void CheckFieldText(std::string_view text);
  void SetCanRead(bool value) { m_canRead = value; }
  void SetCanWrite(bool value) { m_canWrite = value; }
  const std::vector<uint8_t>& Body() const { return m_body; }
  void Dispose(bool disposing) override;

 private:
  void ReadContentLength();
  bool ReadAll(std::vector<uint8_t>& content);

  std::weak_ptr<ITcpClientBase> m_client;
  std::string m_requestLine;
  std::string m_protocols = "HTTP";
  std::string m_protocolVersion = "1.1";
  IgnoreCaseNameValueCollection m_headers;
  std::optional<std::string> m_contentType;
  int64_t m_contentLength = 0;
  std::optional<bool> m_contentComplated;
  std::shared_ptr<void> m_flag;
  std::vector<uint8_t> m_body;
  size_t m_bodyReadOffset = 0;
  bool m_bodyEnded = false;
  bool m_canRead = false;
  bool m_canWrite = false;
  std::shared_ptr<detail::HttpBodyFeed> m_feed;
  std::shared_ptr<detail::HttpExchange> m_exchange;
};

}  // namespace Corvane
