#include <corvane/core/utility/SystemNetExtension.h>

#include <charconv>

#include <corvane/core/Exceptions.h>

namespace Corvane {

std::string GetIP(std::string_view endPoint) {
  const size_t colon = endPoint.rfind(':');
  if (colon == std::string_view::npos) {
    throw ArgumentException("“" + std::string(endPoint) + "”不是终结点地址。", "endPoint");
  }
  return std::string(endPoint.substr(0, colon));
}

int32_t GetPort(std::string_view endPoint) {
  const size_t colon = endPoint.rfind(':');
  const std::string_view digits = colon == std::string_view::npos ? endPoint : endPoint.substr(colon + 1);
  int32_t port = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (error != std::errc() || end != digits.data() + digits.size()) {
    throw FormatException("“" + std::string(digits) + "”不是有效的端口号。");
  }
  return port;
}

}  // namespace Corvane
