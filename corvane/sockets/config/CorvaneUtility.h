#pragma once

#include <cstdint>
#include <string_view>

namespace Corvane {

/// Address recognisers of the socket layer. Each looks at the text only; none resolves or
/// connects. Callable from any thread.
class CorvaneUtility {
 public:
  /// Sends shorter than this may be gathered by a connection's delay sender.
  static constexpr int32_t BigDataBoundary = 65536;

  /// True when the text begins with ASCII letters, "://" and a word character (a letter, digit or
  /// underscore, or any non-ASCII character). Only that beginning is tested, so ports, paths and
  /// queries may follow.
  static bool IsURL(std::string_view text);
  /// True when every "."-separated part is decimal digits worth less than 256. The number of parts
  /// is not checked ("1.2.3" passes).
  static bool IsIPv4(std::string_view text);
  /// True for an IPv6 address of eight groups, or fewer around one "::", written with lower-case
  /// hexadecimal digits only.
  static bool IsIPV6(std::string_view text);
};

}  // namespace Corvane
