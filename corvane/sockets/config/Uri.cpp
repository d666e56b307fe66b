#include <corvane/sockets/config/Uri.h>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/config/AddressText.h>
#include <corvane/sockets/config/IPEndPoint.h>

namespace Corvane {

namespace {

constexpr int32_t kHttpPort = 80;
constexpr int32_t kHttpsPort = 443;
constexpr int32_t kNoPort = -1;
constexpr int32_t kMaxPort = 65535;

[[noreturn]] void ThrowInvalid(std::string_view text, std::string_view reason) {
  throw FormatException(Format("无效的URI：{0}（{1}）", {text, reason}));
}

bool IsSchemeCharacter(char c, bool first) {
  return detail::IsAsciiLetter(c) ||
         (!first && (detail::IsAsciiDigit(c) || c == '+' || c == '-' || c == '.'));
}

// Unreserved, percent-encoded and sub-delimiter characters of a registered name; non-ASCII bytes
// are international names.
bool IsHostCharacter(char c) {
  static constexpr std::string_view kAllowed = "-._~%!$&'()*+,;=";
  return detail::IsAsciiLetter(c) || detail::IsAsciiDigit(c) || kAllowed.find(c) != std::string_view::npos ||
         static_cast<unsigned char>(c) >= 0x80;
}

int32_t DefaultPort(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return kHttpPort;
  if (scheme == "https" || scheme == "wss") return kHttpsPort;
  return kNoPort;
}

int32_t ParsePort(std::string_view text, std::string_view port) {
  int32_t value = 0;
  for (char c : port) {
    if (!detail::IsAsciiDigit(c)) ThrowInvalid(text, "端口无效");
    value = value * 10 + (c - '0');
    if (value > kMaxPort) ThrowInvalid(text, "端口无效");
  }
  return value;
}

/// Splits "host[:port]" (user information already removed) into Host and Port.
void ParseHostAndPort(std::string_view text, std::string_view hostPort, Uri& uri) {
  std::string_view host;
  std::string_view rest;
  if (hostPort.starts_with('[')) {
    size_t close = hostPort.find(']');
    if (close == std::string_view::npos) ThrowInvalid(text, "主机名无效");
    host = hostPort.substr(0, close + 1);
    rest = hostPort.substr(close + 1);
    try {
      IPEndPoint::Create(host, 0);
    } catch (const FormatException&) {
      ThrowInvalid(text, "主机名无效");
    }
  } else {
    size_t colon = hostPort.find(':');
    host = hostPort.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : hostPort.substr(colon);
    if (host.empty()) ThrowInvalid(text, "主机名无效");
    for (char c : host) {
      if (!IsHostCharacter(c)) ThrowInvalid(text, "主机名无效");
    }
  }
  if (!rest.empty() && rest.front() != ':') ThrowInvalid(text, "主机名无效");
  uri.Host = detail::LowerAscii(host);
  // An empty port ("host:") is allowed and means the default.
  uri.Port = rest.size() > 1 ? ParsePort(text, rest.substr(1)) : DefaultPort(uri.Scheme);
}

}  // namespace

Uri Uri::Parse(std::string_view text) {
  Uri uri;
  size_t schemeEnd = text.find("://");
  if (schemeEnd == 0 || schemeEnd == std::string_view::npos) ThrowInvalid(text, "缺少协议");
  for (size_t i = 0; i < schemeEnd; ++i) {
    if (!IsSchemeCharacter(text[i], i == 0)) ThrowInvalid(text, "协议无效");
  }
  uri.Scheme = detail::LowerAscii(text.substr(0, schemeEnd));

  std::string_view rest = text.substr(schemeEnd + 3);
  size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  size_t at = authority.rfind('@');
  ParseHostAndPort(text, at == std::string_view::npos ? authority : authority.substr(at + 1), uri);

  std::string_view tail =
      authorityEnd == std::string_view::npos ? std::string_view() : rest.substr(authorityEnd);
  tail = tail.substr(0, tail.find('#'));
  uri.PathAndQuery = tail.starts_with('/') ? std::string() : std::string("/");
  uri.PathAndQuery.append(tail);
  return uri;
}

}  // namespace Corvane
