#pragma once

#include <string>
#include <string_view>

namespace Corvane::Utf8 {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValid(std::string_view text);
/// `text` with every ill-formed sequence replaced by U+FFFD; a copy of valid text.
std::string Decode(std::string_view text);

}  // namespace Corvane::Utf8
