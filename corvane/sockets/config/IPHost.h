#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <corvane/sockets/config/IPEndPoint.h>
#include <corvane/sockets/config/Uri.h>

namespace Corvane {

/// An endpoint given as text: "ip:port" (split at the last colon, so "::1:7789" is [::1] port
/// 7789, and "[::1]:7789" works too), or a URL such as "tcp://127.0.0.1:7789" or
/// "https://example.com/path", whose host name is resolved by DNS (only URLs are resolved). A
/// value: copy it freely; it is immutable once built.
class IPHost {
 public:
  /// Parses the text. A URL whose host name does not resolve gives an IPHost without EndPoint,
  /// which fails only when a client connects to it. Failures:
  /// - text that is no URL and has no colon: ArgumentOutOfRangeException;
  /// - a URL that does not parse: FormatException from Uri::Parse;
  /// - an address or a port that does not parse: FormatException "IPHost初始化失败，信息:" followed
  ///   by the inner message, the inner failure attached.
  explicit IPHost(std::string_view text);
  /// Parses "{address}:{port}".
  IPHost(std::string_view address, int32_t port);
  /// All local IPv4 addresses, "0.0.0.0:{port}".
  explicit IPHost(int32_t port);

  /// One IPHost per text, in order.
  static std::vector<IPHost> ParseIPHosts(std::span<const std::string> texts);

  /// The text itself; for a URL its host name, with ":" and the port (explicit or the scheme's
  /// default) when that port is above 0.
  const std::string& Host() const { return m_host; }
  /// The address text (an IPv6 address without brackets); empty when a URL did not resolve.
  const std::string& IP() const { return m_ip; }
  /// 0 when a URL did not resolve.
  int32_t Port() const { return m_port; }
  const std::optional<IPEndPoint>& EndPoint() const { return m_endPoint; }
  /// InterNetworkV6 when the address text holds a colon, else InterNetwork; Unspecified when a URL
  /// did not resolve.
  Corvane::AddressFamily AddressFamily() const { return m_addressFamily; }
  bool IsUri() const { return m_uri.has_value(); }
  const std::optional<Corvane::Uri>& Uri() const { return m_uri; }

  /// The endpoint's text ("127.0.0.1:80", "[::1]:80"); none without endpoint.
  std::optional<std::string> ToString() const;
  /// The URL's path and query; none when the text was no URL.
  std::optional<std::string> GetUrlPath() const;

 private:
  void ParseUrl(std::string_view text);
  void ParseAddressAndPort(std::string_view ip, std::string_view port);

  std::string m_host;
  std::string m_ip;
  int32_t m_port = 0;
  std::optional<IPEndPoint> m_endPoint;
  Corvane::AddressFamily m_addressFamily = Corvane::AddressFamily::Unspecified;
  std::optional<Corvane::Uri> m_uri;
};

}  // namespace Corvane
