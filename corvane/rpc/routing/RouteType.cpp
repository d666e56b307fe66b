#include <corvane/rpc/routing/RouteType.h>

#include <algorithm>

#include <corvane/core/Exceptions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

RouteType::RouteType(std::string_view value) {
  if (value.empty()) throw ArgumentException("“value”不能为 null 或空。", "value");
  std::string lower(value);
  std::ranges::transform(lower, lower.begin(),
                         [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  m_value = std::string(Trim(lower));
}

const RouteType& RouteType::Ping() {
  static const RouteType type("Ping");
  return type;
}
const RouteType& RouteType::CreateChannel() {
  static const RouteType type("CreateChannel");
  return type;
}
const RouteType& RouteType::Rpc() {
  static const RouteType type("Rpc");
  return type;
}
const RouteType& RouteType::PullFile() {
  static const RouteType type("PullFile");
  return type;
}
const RouteType& RouteType::LoadRemoteStream() {
  static const RouteType type("LoadRemoteStream");
  return type;
}
const RouteType& RouteType::PushFile() {
  static const RouteType type("PushFile");
  return type;
}

}  // namespace Corvane
