#include <corvane/sockets/config/IPEndPoint.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <array>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/config/AddressText.h>

namespace Corvane {

namespace {

constexpr int32_t kMaxPort = 65535;

}  // namespace

IPEndPoint IPEndPoint::Create(std::string_view address, int32_t port) {
  if (port < 0 || port > kMaxPort) {
    throw ArgumentOutOfRangeException(Format("端口{0}不在0到65535之间。", {port}), "port");
  }
  const std::string text(detail::WithoutBrackets(address));
  const bool v6 = text.find(':') != std::string::npos;
  const int family = v6 ? AF_INET6 : AF_INET;
  std::array<unsigned char, sizeof(in6_addr)> binary{};
  std::array<char, INET6_ADDRSTRLEN> normalized{};
  if (inet_pton(family, text.c_str(), binary.data()) != 1 ||
      inet_ntop(family, binary.data(), normalized.data(), normalized.size()) == nullptr) {
    throw FormatException(Format("“{0}”不是有效的IP地址。", {address}));
  }
  return {normalized.data(),
          v6 ? Corvane::AddressFamily::InterNetworkV6 : Corvane::AddressFamily::InterNetwork, port};
}

std::string IPEndPoint::ToString() const {
  const std::string port = std::to_string(Port);
  return AddressFamily == Corvane::AddressFamily::InterNetworkV6 ? "[" + Address + "]:" + port
                                                                 : Address + ":" + port;
}

}  // namespace Corvane
