/*
 * Turns a request line into method, path, query fields and protocol, and writes a request back as
 * bytes. SplitUrl serves both directions: LoadHeaderProterties hands it a target to decode, SetUrl
 * hands it text to keep undecoded, and it stores a copy of the query fields beside the editable
 * ones. Target compares the two to choose between the stored query text and QueryText. Build puts
 * header and body into one block, while WriteContent sends the header first and counts body bytes
 * against ContentLength.
 */
#include <corvane/http/messages/HttpRequest.h>

#include <corvane/core/Exceptions.h>
#include <corvane/http/messages/HttpText.h>
#include <corvane/sockets/adapters/OverlengthException.h>
#include <corvane/sockets/interfaces/SenderExtension.h>

namespace Corvane {

namespace {

constexpr const char* kNotWritable = "该对象不支持持续写入内容。";
constexpr const char* kOverlength = "写入的数据超过了声明的数据体长度。";
constexpr const char* kBodyError = "获取数据体错误。";
constexpr const char* kFormType = "application/x-www-form-urlencoded";
constexpr int32_t kBuildSize = 65536;

// Compares by position, so the same fields in another order count as different.
bool SameFields(const NameValueCollection& a, const NameValueCollection& b) {
  if (a.Count() != b.Count()) return false;
  for (int32_t i = 0; i < a.Count(); ++i) {
    if (a.GetKey(i) != b.GetKey(i) || a.GetValues(a.GetKey(i)) != b.GetValues(b.GetKey(i))) return false;
  }
  return true;
}

// Splits "a=1&b=2" into decoded fields; a piece without a name is dropped.
NameValueCollection ParseFields(std::string_view text, std::string (*decode)(std::string_view)) {
  NameValueCollection fields;
  for (const auto piece : HttpText::Split(text, '&')) {
    const size_t at = piece.find('=');
    if (at == std::string_view::npos || at == 0) continue;
    // Splitting comes before decoding: with PercentDecode, "a%26b=1" becomes the one field "a&b"
    // with value "1". Decoding first would cut it at the "&".
    fields.Add(decode(HttpText::Trim(piece.substr(0, at))), decode(HttpText::Trim(piece.substr(at + 1))));
  }
  return fields;
}

std::string Identity(std::string_view text) {
  return std::string(text);
}

}  // namespace

HttpRequest::HttpRequest() : HttpBase({}, false, false) {}

HttpRequest::HttpRequest(std::weak_ptr<ITcpClientBase> client, bool isServer)
    : HttpBase(std::move(client), isServer, !isServer) {}

NameValueCollection& HttpRequest::Query() {
  if (!m_query) m_query.emplace();
  return *m_query;
}

NameValueCollection& HttpRequest::Params() {
  if (!m_params) m_params.emplace();
  return *m_params;
}

HttpRequest& HttpRequest::SetUrl(std::string url, bool justValue) {
  if (!justValue && (url.empty() || url.front() != '/')) url.insert(url.begin(), '/');
  SplitUrl(url, false);
  return *this;
}

void HttpRequest::SplitUrl(std::string_view url, bool decode) {
  const size_t mark = url.find('?');
  const std::string_view path = url.substr(0, mark);
  m_relativeUrl = decode ? HttpText::PercentDecode(path) : std::string(path);
  m_url = m_relativeUrl;
  if (mark == std::string_view::npos) {
    m_rawQuery.reset();
    return;
  }
  const std::string_view query = url.substr(mark + 1);
  m_url.append("?").append(query);
  if (query.empty()) {
    m_rawQuery.reset();
    return;
  }
  m_rawQuery = std::string(query);
  m_query = ParseFields(query, decode ? &HttpText::PercentDecode : &Identity);
  // This copy stays as parsed while callers edit m_query through Query(), which is how Target
  // notices an edit.
  m_queryAsGiven = m_query;
  m_queryGivenRaw = !decode;
}

std::optional<NameValueCollection> HttpRequest::GetParameters(std::string_view text) {
  if (text.empty()) return std::nullopt;
  return ParseFields(text, &Identity);
}

bool HttpRequest::KeepAlive() const {
  if (ProtocolVersion() == "1.0") return false;
  const auto connection = GetHeader(HttpHeaders::Connection);
  if (!connection) return true;
  for (const auto token : HttpText::Split(*connection, ',')) {
    if (HttpText::EqualsIgnoreCase(HttpText::Trim(token), "close")) return false;
  }
  return true;
}

NameValueCollection& HttpRequest::Forms() {
  // The first result is kept, the empty one for other content types included, so later changes to
  // the body or its type don't show here.
  if (m_forms) return *m_forms;
  const auto& type = ContentType();
  const std::string_view media =
      type ? HttpText::Trim(HttpText::Split(*type, ';').front()) : std::string_view();
  if (!HttpText::EqualsIgnoreCase(media, kFormType)) {
    m_forms.emplace();
    return *m_forms;
  }
  std::vector<uint8_t> body;
  // Thrown before m_forms is set, so a later call tries to get the body again.
  if (!TryGetContent(body)) throw CorvaneException(kBodyError);
  m_forms = ParseFields(std::string_view(reinterpret_cast<const char*>(body.data()), body.size()),
                        &HttpText::FormDecode);
  return *m_forms;
}

void HttpRequest::LoadHeaderProterties() {
  const auto pieces = HttpText::SplitBlanks(RequestLine());
  if (pieces.size() < 2) throw FormatException("请求行缺少方法或目标。");
  m_method = HttpText::ToUpper(HttpText::Trim(pieces[0]));
  // The target is kept as sent apart from its decoding; an absolute form or the authority of a
  // CONNECT gets no "/" in front.
  SplitUrl(pieces[1], true);
  // A request line of two pieces, or a third piece without exactly one "/", leaves protocol and
  // version as they were.
  if (pieces.size() >= 3) {
    const auto parts = HttpText::Split(pieces[2], '/');
    if (parts.size() == 2) {
      SetProtocols(std::string(parts[0]));
      SetProtocolVersion(std::string(parts[1]));
    }
  }
}

std::string HttpRequest::Target() const {
  if (m_relativeUrl.empty()) return "/";
  // The path is held decoded, so a "?" in it must go out as "%3F", or the receiver would start the
  // query there.
  std::string target = HttpText::EncodeTarget(m_relativeUrl, "?#");
  if (!m_query) return target;
  target.push_back('?');
  if (m_rawQuery && m_queryAsGiven && SameFields(*m_query, *m_queryAsGiven)) {
    return target + HttpText::EncodeTarget(*m_rawQuery, "#");
  }
  return target + QueryText();
}

std::string HttpRequest::QueryText() const {
  std::string text;
  for (int32_t i = 0; i < m_query->Count(); ++i) {
    const std::string& name = m_query->GetKey(i);
    // A name without values is treated as having one empty value, so it still goes out as "name=".
    const auto values = m_query->GetValues(name).value_or(std::vector<std::string>(1));
    // Values are matched by name and position. After SetUrl("/p?x=1%202") and an added field y of
    // "a b", x matches and keeps its "%20", while y is encoded, giving "x=1%202&y=a%20b". Encoding
    // x as a component would turn its "%" into "%25".
    const auto given = m_queryGivenRaw && m_queryAsGiven ? m_queryAsGiven->GetValues(name) : std::nullopt;
    for (size_t j = 0; j < values.size(); ++j) {
      // What SetUrl was given is still undecoded and goes out as it came; the rest is encoded.
      const bool raw = given && j < given->size() && (*given)[j] == values[j];
      if (!text.empty()) text.push_back('&');
      text.append(raw ? HttpText::EncodeTarget(name, "&=#") : HttpText::EncodeComponent(name))
          .append("=")
          .append(raw ? HttpText::EncodeTarget(values[j], "&#") : HttpText::EncodeComponent(values[j]));
    }
  }
  return text;
}

void HttpRequest::BuildHeader(ByteBlock& block) {
  // The method is copied into the request line unchanged, so it is checked before any text is
  // built.
  CheckFieldText(m_method);
  std::string text;
  text.append(m_method)
      .append(" ")
      .append(Target())
      .append(" HTTP/")
      .append(ProtocolVersion())
      .append("\r\n");
  if (ContentLength() > 0)
    text.append("content-length: ").append(std::to_string(ContentLength())).append("\r\n");
  AppendHeaderLines(text);
  text.append("\r\n");
  block.Write(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void HttpRequest::Build(ByteBlock& block) {
  BuildHeader(block);
  BuildContent(block);
}

std::vector<uint8_t> HttpRequest::BuildAsBytes() {
  ByteBlock block(kBuildSize);
  Build(block);
  return block.ToArray();
}

void HttpRequest::WriteContent(std::span<const uint8_t> buffer) {
  if (!CanWrite()) throw NotSupportedException(kNotWritable);
  auto client = Client();
  if (!client) throw NotSupportedException(kNotWritable);
  // Tested before the header or any byte is sent: with ContentLength 10 and 8 bytes sent, a buffer
  // of 3 throws and leaves the count at 8.
  if (m_sentLength + static_cast<int64_t>(buffer.size()) > ContentLength())
    throw OverlengthException(kOverlength);
  // An empty buffer still gets this far, so a first call without bytes sends the header alone.
  if (!m_headerSent) {
    ByteBlock block(kBuildSize);
    BuildHeader(block);
    client->DefaultSend(block.Span());
    m_headerSent = true;
  }
  if (buffer.empty()) return;
  client->DefaultSend(buffer);
  m_sentLength += static_cast<int64_t>(buffer.size());
}

}  // namespace Corvane
