#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Corvane {

/// A URL split into the parts the socket layer uses: scheme://[user@]host[:port][/path][?query].
struct Uri {
  /// Lower case.
  std::string Scheme;
  /// Lower case; an IPv6 address keeps its brackets, as in "[::1]".
  std::string Host;
  /// The port written in the URL, else the scheme's default (80 for http and ws, 443 for https and
  /// wss), else -1.
  int32_t Port = -1;
  /// The path and the query, "/" when the URL has neither; the fragment is left out.
  std::string PathAndQuery;

  /// FormatException when the text is no such URL: no scheme, an empty or malformed host, or a port
  /// that is not a number from 0 to 65535.
  static Uri Parse(std::string_view text);
};

}  // namespace Corvane
