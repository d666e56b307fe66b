#include <corvane/sockets/config/IPHost.h>

#include <netdb.h>
#include <sys/socket.h>

#include <array>
#include <charconv>
#include <memory>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/config/AddressText.h>
#include <corvane/sockets/config/CorvaneUtility.h>

namespace Corvane {

namespace {

constexpr std::string_view kAnyIPv4 = "0.0.0.0";
constexpr std::string_view kInitFailed = "IPHost初始化失败，信息:";

/// The first address DNS gives for the name, as text; none when the lookup fails.
std::optional<std::string> Resolve(const std::string& name) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return std::nullopt;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> owner(found, &freeaddrinfo);
  std::array<char, NI_MAXHOST> text{};
  if (getnameinfo(found->ai_addr, found->ai_addrlen, text.data(), text.size(), nullptr, 0, NI_NUMERICHOST) !=
      0) {
    return std::nullopt;
  }
  return std::string(text.data());
}

int32_t ParsePortText(std::string_view text) {
  int32_t port = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
  if (error != std::errc() || end != text.data() + text.size()) {
    throw FormatException(Format("“{0}”不是有效的端口。", {text}));
  }
  return port;
}

}  // namespace

IPHost::IPHost(std::string_view text) {
  if (CorvaneUtility::IsURL(text)) {
    ParseUrl(text);
    return;
  }
  m_host = text;
  size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) {
    throw ArgumentOutOfRangeException(Format("“{0}”中没有端口。", {text}), "text");
  }
  ParseAddressAndPort(text.substr(0, colon), text.substr(colon + 1));
}

IPHost::IPHost(std::string_view address, int32_t port) : IPHost(Format("{0}:{1}", {address, port})) {}

IPHost::IPHost(int32_t port) : IPHost(kAnyIPv4, port) {}

std::vector<IPHost> IPHost::ParseIPHosts(std::span<const std::string> texts) {
  std::vector<IPHost> hosts;
  hosts.reserve(texts.size());
  for (const auto& text : texts) hosts.emplace_back(text);
  return hosts;
}

void IPHost::ParseUrl(std::string_view text) {
  m_uri = Uri::Parse(text);
  const std::string& name = m_uri->Host;
  m_host = m_uri->Port > 0 ? Format("{0}:{1}", {name, m_uri->Port}) : name;
  std::string_view address = detail::WithoutBrackets(name);
  std::optional<std::string> ip;
  if (address != name || CorvaneUtility::IsIPv4(name) || CorvaneUtility::IsIPV6(name)) {
    ip = std::string(address);
  } else {
    ip = Resolve(name);
  }
  if (!ip) return;  // unresolved: no endpoint; connecting will fail
  ParseAddressAndPort(*ip, std::to_string(m_uri->Port));
}

void IPHost::ParseAddressAndPort(std::string_view ip, std::string_view port) {
  try {
    std::string_view address = detail::WithoutBrackets(ip);
    m_endPoint = IPEndPoint::Create(address, ParsePortText(port));
    m_ip = address;
    m_port = m_endPoint->Port;
    m_addressFamily = address.find(':') != std::string_view::npos ? Corvane::AddressFamily::InterNetworkV6
                                                                  : Corvane::AddressFamily::InterNetwork;
  } catch (const std::exception& error) {
    throw FormatException(std::string(kInitFailed) + error.what(), std::current_exception());
  }
}

std::optional<std::string> IPHost::ToString() const {
  if (!m_endPoint) return std::nullopt;
  return m_endPoint->ToString();
}

std::optional<std::string> IPHost::GetUrlPath() const {
  if (!m_uri) return std::nullopt;
  return m_uri->PathAndQuery;
}

}  // namespace Corvane
