#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <corvane/http/messages/HttpBase.h>

namespace Corvane {

/// An HTTP request: parsed by a server (readable), or built by a client and sent with
/// HttpClientBase::Request, or streamed by a client with WriteContent (writable).
///
/// The target is split at its first "?" and the query at "&" and "=" before path, names and values
/// are percent-decoded once, so an encoded "&", "=" or "?" stays data. RelativeURL and the form
/// fields may hold any text a peer sent, ".." and NUL included: a caller that makes a file path of
/// them must check it.
class HttpRequest : public HttpBase {
 public:
  /// A request to build and pass to Request: no connection, neither readable nor writable.
  HttpRequest();
  /// With a connection: readable on the server side, writable (streaming) on the client side.
  explicit HttpRequest(std::weak_ptr<ITcpClientBase> client, bool isServer = false);

  /// Upper case on a parsed request.
  const std::string& Method() const { return m_method; }
  void SetMethod(std::string method) { m_method = std::move(method); }
  /// The decoded path and the query as it came, joined by "?".
  const std::string& URL() const { return m_url; }
  /// The decoded path.
  const std::string& RelativeURL() const { return m_relativeUrl; }
  /// The query fields, made on first use. A request whose query fields equal those it was given by
  /// SetUrl writes the query text as given; once they differ, it writes one pair per value, the
  /// values SetUrl gave as they came and every other one encoded.
  NameValueCollection& Query();
  bool HasQuery() const { return m_query.has_value(); }
  /// A free collection for the request's handlers (route parameters and the like), made empty on
  /// first use; nothing here fills it.
  NameValueCollection& Params();

  /// Unless `justValue`, a URL without a leading "/" gets one. Splits path and query (above).
  HttpRequest& SetUrl(std::string url, bool justValue = false);
  /// Pairs of name=value joined by "&"; pieces without a name are dropped; no decoding. None for
  /// empty text.
  static std::optional<NameValueCollection> GetParameters(std::string_view text);

  /// HTTP/1.1 unless "connection" holds the token "close" (any case); never for HTTP/1.0.
  bool KeepAlive() const;

  /// The fields of an "application/x-www-form-urlencoded" body (any case, any parameters),
  /// decoded ("+" and %XX); empty for other content types. CorvaneException "获取数据体错误。"
  /// when the body cannot be had.
  NameValueCollection& Forms();

  /// Streams body bytes to the connection, the header first; ContentLength must be set before.
  /// NotSupportedException "该对象不支持持续写入内容。" when not writable, OverlengthException when
  /// the bytes would pass ContentLength (nothing is sent then).
  void WriteContent(std::span<const uint8_t> buffer);

  void BuildHeader(ByteBlock& block) override;
  /// Header, then body.
  void Build(ByteBlock& block);
  std::vector<uint8_t> BuildAsBytes() override;

 protected:
  void LoadHeaderProterties() override;

 private:
  std::string Target() const;
  /// The query fields, one pair per value.
  std::string QueryText() const;
  void SplitUrl(std::string_view url, bool decode);

  std::string m_method;
  std::string m_url;
  std::string m_relativeUrl;
  std::optional<NameValueCollection> m_query;
  std::optional<std::string> m_rawQuery;  // as given, when it came with the URL
  std::optional<NameValueCollection> m_queryAsGiven;
  bool m_queryGivenRaw = false;  // m_queryAsGiven holds undecoded text (SetUrl), not a peer's decoded one
  std::optional<NameValueCollection> m_forms;
  std::optional<NameValueCollection> m_params;
  bool m_headerSent = false;
  int64_t m_sentLength = 0;
};

}  // namespace Corvane
