#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace Corvane {

/// One serialized argument or result. Null (a null value) differs from empty bytes on the wire.
using ParameterBytes = std::optional<std::vector<uint8_t>>;
/// The serialized arguments of a call, in parameter order.
using ParameterBytesList = std::vector<ParameterBytes>;

}  // namespace Corvane
