#pragma once

#include <string>
#include <string_view>

namespace Corvane {

/// The table from file extension to content type.
class HttpTools {
 public:
  /// The type for an extension given with its dot, in any case; "application/octet-stream" for
  /// anything not in the table (".htm", ".jpeg", ".txt" and ".ico" are not).
  static std::string GetContentTypeFromExtension(std::string_view extension);
};

}  // namespace Corvane
