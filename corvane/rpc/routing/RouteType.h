#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Corvane {

/// The kind of a record that asks a service to relay it to another client, as a routing handler
/// sees it: lower-case and trimmed ("ping", "pullfile"). A value; equal kinds have equal texts.
class RouteType {
 public:
  /// Lower-cases (ASCII) and trims `value`. ArgumentException ("value") for empty text.
  explicit RouteType(std::string_view value);

  /// -2.
  static const RouteType& Ping();
  /// -100.
  static const RouteType& CreateChannel();
  /// -200.
  static const RouteType& Rpc();
  /// The requests that read a file of the target: -500, -517.
  static const RouteType& PullFile();
  /// No record carries it.
  static const RouteType& LoadRemoteStream();
  /// The requests that write a file at the target: -502, -518.
  static const RouteType& PushFile();

  const std::string& Value() const { return m_value; }

  friend bool operator==(const RouteType& a, const RouteType& b) = default;

 private:
  std::string m_value;
};

}  // namespace Corvane

template <>
struct std::hash<Corvane::RouteType> {
  size_t operator()(const Corvane::RouteType& type) const { return std::hash<std::string>{}(type.Value()); }
};
