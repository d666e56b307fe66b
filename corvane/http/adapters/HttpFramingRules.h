#pragma once

#include <optional>
#include <string>

namespace Corvane::detail {

/// The last transfer coding of a "transfer-encoding" value, lower case; none for an empty list.
std::optional<std::string> LastTransferCoding(const std::string& value);

}  // namespace Corvane::detail
