#include <corvane/http/messages/HttpBase.h>

#include <algorithm>
#include <cstring>

#include <corvane/core/Exceptions.h>
#include <corvane/http/messages/HttpBodyFeed.h>
#include <corvane/http/messages/HttpText.h>

namespace Corvane {

namespace {

constexpr std::string_view kTerminator = "\r\n\r\n";
constexpr const char* kBadFieldText = "HTTP报文的方法与首部不能含有回车、换行或空字符。";
constexpr const char* kBadHeaderBlock = "HTTP首部含有单独的回车、换行或空字符。";
constexpr const char* kBadContentLength = "content-length不是唯一的非负整数。";
constexpr const char* kBodyLost = "数据体已丢失。";
constexpr int32_t kReadStep = 65536;

bool IsFramingHeader(std::string_view name) {
  return HttpText::EqualsIgnoreCase(name, "content-length") ||
         HttpText::EqualsIgnoreCase(name, "transfer-encoding");
}

}  // namespace

HttpBase::HttpBase(std::weak_ptr<ITcpClientBase> client, bool canRead, bool canWrite)
    : m_client(std::move(client)), m_canRead(canRead), m_canWrite(canWrite) {
  SetReadTimeout(kReadTimeout);
}

HttpBase::~HttpBase() {
  if (m_feed) m_feed->Discard();
}

void HttpBase::Dispose(bool disposing) {
  if (m_feed) m_feed->Discard();
  m_client.reset();
  BlockReader::Dispose(disposing);
}

const std::string& HttpBase::ServerVersion() {
  static const std::string version = CORVANE_SERVER_VERSION;
  return version;
}

std::optional<std::string> HttpBase::GetHeader(HttpHeaders header) const {
  return m_headers.Get(HeaderName(header));
}

std::optional<std::string> HttpBase::GetHeader(std::string_view fieldName) const {
  if (fieldName.empty()) return std::nullopt;
  return m_headers.Get(fieldName);
}

HttpBase& HttpBase::SetHeaderByKey(std::string_view fieldName, std::string value) {
  if (!fieldName.empty()) m_headers.Add(fieldName, std::move(value));
  return *this;
}

bool HttpBase::ParsingHeader(ByteBlock& block, int32_t length) {
  const int32_t start = static_cast<int32_t>(block.Position());
  const std::string_view all(reinterpret_cast<const char*>(block.Buffer()) + start,
                             static_cast<size_t>(std::max(length, 0)));
  // Empty lines before a start line are skipped.
  size_t begin = 0;
  while (begin < all.size() && (all[begin] == '\r' || all[begin] == '\n')) ++begin;
  const size_t end = all.find(kTerminator, begin);
  if (end == std::string_view::npos) return false;
  const std::string_view text = all.substr(begin, end - begin);

  std::vector<std::string_view> lines;
  size_t lineStart = 0;
  for (;;) {
    const size_t at = text.find("\r\n", lineStart);
    const std::string_view line =
        text.substr(lineStart, at == std::string_view::npos ? text.npos : at - lineStart);
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
      throw FormatException(kBadHeaderBlock);
    lines.push_back(line);
    if (at == std::string_view::npos) break;
    lineStart = at + 2;
  }
  m_requestLine = std::string(lines.front());
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    m_headers.Add(HttpText::ToLower(HttpText::Trim(line.substr(0, colon))),
                  std::string(HttpText::Trim(line.substr(colon + 1))));
  }
  m_contentType = m_headers.Get("content-type");
  ReadContentLength();
  LoadHeaderProterties();
  block.SetPosition(start + static_cast<int64_t>(end + kTerminator.size() - 1));
  return true;
}

void HttpBase::ReadContentLength() {
  m_contentLength = 0;
  const auto values = m_headers.GetValues("content-length");
  if (!values) return;
  std::optional<int64_t> length;
  for (const auto& value : *values) {
    for (const auto piece : HttpText::Split(value, ',')) {
      const auto number = HttpText::ParseDecimal(HttpText::Trim(piece));
      if (!number || (length && *length != *number)) throw FormatException(kBadContentLength);
      length = number;
    }
  }
  m_contentLength = length.value_or(0);
}

bool HttpBase::InternalInput(std::span<const uint8_t> piece) {
  auto feed = BeginFeed();
  if (piece.empty()) {
    feed->End();
    return true;
  }
  return feed->Push(piece);
}

std::shared_ptr<detail::HttpBodyFeed> HttpBase::BeginFeed() {
  if (!m_feed) m_feed = std::make_shared<detail::HttpBodyFeed>(ReadTimeout());
  return m_feed;
}

void HttpBase::SetContent(std::vector<uint8_t> content) {
  m_contentLength = static_cast<int64_t>(content.size());
  m_body = std::move(content);
  m_bodyReadOffset = 0;
  m_bodyEnded = false;
  m_contentComplated = true;
}

bool HttpBase::ReadAll(std::vector<uint8_t>& content) {
  std::vector<uint8_t> collected;
  std::vector<uint8_t> buffer(kReadStep);
  try {
    for (;;) {
      const int32_t count = m_feed->Read(buffer, false);
      if (count == 0) break;
      collected.insert(collected.end(), buffer.begin(), buffer.begin() + count);
    }
  } catch (const std::bad_alloc&) {
    m_feed->Fail();
    return false;
  } catch (const std::exception&) {
    return false;
  }
  content = std::move(collected);
  return true;
}

bool HttpBase::TryGetContent(std::vector<uint8_t>& content) {
  if (m_contentComplated == true) {
    content = m_body;
    return true;
  }
  if (m_contentComplated == false) {
    content.clear();
    return false;
  }
  if (!m_feed) {
    m_body.clear();
    m_contentComplated = true;
    content.clear();
    return true;
  }
  std::vector<uint8_t> collected;
  const bool read = ReadAll(collected);
  m_canRead = false;
  if (!read) {
    m_contentComplated = false;
    content.clear();
    return false;
  }
  m_body = std::move(collected);
  m_contentComplated = true;
  content = m_body;
  return true;
}

int32_t HttpBase::Read(std::span<uint8_t> buffer) {
  if (m_contentComplated == false) throw CorvaneException(kBodyLost);
  if (m_contentComplated == true || !m_feed) {
    if (m_bodyEnded || m_bodyReadOffset >= m_body.size()) {
      m_bodyEnded = true;
      return 0;
    }
    const size_t count = std::min(buffer.size(), m_body.size() - m_bodyReadOffset);
    std::memcpy(buffer.data(), m_body.data() + m_bodyReadOffset, count);
    m_bodyReadOffset += count;
    return static_cast<int32_t>(count);
  }
  if (m_bodyEnded) return 0;
  try {
    const int32_t count = m_feed->Read(buffer, false);
    if (count == 0 && !buffer.empty()) m_bodyEnded = true;
    return count;
  } catch (...) {
    m_contentComplated = false;
    throw;
  }
}

int32_t HttpBase::PeekRead(std::span<uint8_t> buffer) {
  if (m_contentComplated == false) throw CorvaneException(kBodyLost);
  if (m_contentComplated == true || !m_feed) {
    if (m_bodyReadOffset >= m_body.size()) return 0;
    const size_t count = std::min(buffer.size(), m_body.size() - m_bodyReadOffset);
    std::memcpy(buffer.data(), m_body.data() + m_bodyReadOffset, count);
    return static_cast<int32_t>(count);
  }
  if (m_bodyEnded) return 0;
  return m_feed->Read(buffer, true);
}

void HttpBase::BuildContent(ByteBlock& block) {
  if (m_contentLength > 0 && !m_body.empty()) block.Write(std::span<const uint8_t>(m_body));
}

std::string HttpBase::ToString() {
  const auto bytes = BuildAsBytes();
  return std::string(bytes.begin(), bytes.end());
}

void HttpBase::CheckFieldText(std::string_view text) {
  if (HttpText::HasLineBreakOrNul(text)) throw ArgumentException(kBadFieldText);
}

void HttpBase::AppendHeaderLines(std::string& text) const {
  for (int32_t i = 0; i < m_headers.Count(); ++i) {
    const std::string& name = m_headers.GetKey(i);
    if (IsFramingHeader(name)) continue;
    CheckFieldText(name);
    if (m_exchange && m_exchange->CloseAfter && HttpText::EqualsIgnoreCase(name, "connection")) continue;
    const auto values = m_headers.GetValues(name);
    if (HttpText::EqualsIgnoreCase(name, "set-cookie") && values) {
      for (const auto& value : *values) {
        CheckFieldText(value);
        text.append(name).append(": ").append(value).append("\r\n");
      }
      continue;
    }
    const std::string joined = m_headers.Get(i).value_or("");
    CheckFieldText(joined);
    text.append(name).append(": ").append(joined).append("\r\n");
  }
}

}  // namespace Corvane
