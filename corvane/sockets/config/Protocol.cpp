#include <corvane/sockets/config/Protocol.h>

#include <algorithm>

#include <corvane/core/Exceptions.h>
#include <corvane/sockets/config/AddressText.h>

namespace Corvane {

Protocol::Protocol(std::string value) : m_value(std::move(value)) {
  if (m_value.empty()) throw ArgumentNullException("value");
}

const Protocol& Protocol::None() {
  static const auto* none = new Protocol();
  return *none;
}
const Protocol& Protocol::TCP() {
  static const auto* tcp = new Protocol("tcp");
  return *tcp;
}
const Protocol& Protocol::UDP() {
  static const auto* udp = new Protocol("udp");
  return *udp;
}
const Protocol& Protocol::Http() {
  static const auto* http = new Protocol("http");
  return *http;
}
const Protocol& Protocol::WebSocket() {
  static const auto* ws = new Protocol("ws");
  return *ws;
}

std::string Protocol::ToString() const {
  return m_value.empty() ? "None" : m_value;
}

size_t Protocol::GetHashCode() const {
  return std::hash<std::string>()(detail::LowerAscii(m_value));
}

bool operator==(const Protocol& a, const Protocol& b) {
  return std::equal(a.m_value.begin(), a.m_value.end(), b.m_value.begin(), b.m_value.end(),
                    [](char x, char y) { return detail::LowerAscii(x) == detail::LowerAscii(y); });
}

}  // namespace Corvane
