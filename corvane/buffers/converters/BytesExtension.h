#pragma once
// Byte-array helpers shared by the framing adapters, the HTTP parser and the WebSocket handshake:
// pattern searches, upper-case hexadecimal text and Base64 text. Pure functions, safe from any
// thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {

/// Searches the `length` bytes from `offset` for the leftmost occurrence of `subByteArray` and
/// returns the index (in `srcByteArray`) of its LAST byte, or -1. An empty pattern gives `offset`;
/// `length` below the pattern's size gives -1. A range that leaves the array fails with
/// IndexOutOfRangeException unless an occurrence lies before the point where it leaves.
int32_t IndexOfFirst(std::span<const uint8_t> srcByteArray, int32_t offset, int32_t length,
                     std::span<const uint8_t> subByteArray);

/// Every occurrence of `subByteArray`, without overlap and left to right, in the range from
/// `offset` up to (not including) the END INDEX `length`: the index of each occurrence's last
/// byte, ascending. Empty when `length` is below the pattern's size or `offset` is not below
/// `length`; otherwise IndexOutOfRangeException for an empty pattern or a range that leaves the
/// array.
std::vector<int32_t> IndexOfInclude(std::span<const uint8_t> srcByteArray, int32_t offset, int32_t length,
                                    std::span<const uint8_t> subByteArray);

/// The `length` bytes from `offset`, two upper-case hexadecimal digits each, with `splite`
/// between neighbours (empty: nothing between). ArgumentOutOfRangeException for a range outside
/// `buffer`.
std::string ByBytesToHexString(std::span<const uint8_t> buffer, int32_t offset, int32_t length,
                               std::string_view splite = {});

/// Standard Base64 (RFC 4648 alphabet, "=" padding, no line breaks).
std::string ToBase64(std::span<const uint8_t> data);

}  // namespace Corvane
