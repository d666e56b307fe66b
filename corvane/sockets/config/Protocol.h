#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace Corvane {

/// The protocol a connection speaks now, as a case-insensitive tag ("tcp", "http", "CORVANERPC").
/// A value; the default is None, which has no text.
class Protocol {
 public:
  Protocol() = default;
  /// Keeps the text as given. ArgumentNullException ("value") for empty text.
  explicit Protocol(std::string value);

  static const Protocol& None();
  static const Protocol& TCP();
  static const Protocol& UDP();
  static const Protocol& Http();
  static const Protocol& WebSocket();

  /// The text, empty for None.
  const std::string& Value() const { return m_value; }
  /// The text, "None" for None.
  std::string ToString() const;
  /// The hash of the lower-cased text; equal protocols have equal hashes.
  size_t GetHashCode() const;

  /// Compares the texts ignoring ASCII case.
  friend bool operator==(const Protocol& a, const Protocol& b);

 private:
  std::string m_value;
};

}  // namespace Corvane

template <>
struct std::hash<Corvane::Protocol> {
  size_t operator()(const Corvane::Protocol& protocol) const { return protocol.GetHashCode(); }
};
