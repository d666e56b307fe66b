#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Corvane::Utf8 {

/// True when `text` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool IsValid(std::string_view text);
/// `text` with every ill-formed sequence replaced by U+FFFD; a copy of valid text.
std::string Decode(std::string_view text);
/// Appends the UTF-8 form of `codePoint`; a surrogate or a value past U+10FFFF gives U+FFFD.
void Append(uint32_t codePoint, std::string& out);
/// The code point of the well-formed sequence at `at`, moving `at` past it; null, with `at`
/// unchanged, for an ill-formed sequence.
std::optional<uint32_t> Next(std::string_view text, size_t& at);

}  // namespace Corvane::Utf8
