#pragma once
// Compression and decompression in the gzip format (RFC 1952). Safe from any thread.

#include <cstdint>
#include <span>
#include <vector>

namespace Corvane {
class ByteBlock;
}

namespace Corvane::GZip {

/// Writes the gzip form of `buffer` into `byteBlock` at its Position (growing it as needed). The
/// block stays open.
void Compress(ByteBlock& byteBlock, std::span<const uint8_t> buffer);
/// The gzip form of `buffer`, built in a pooled block of `buffer.size()` bytes.
std::vector<uint8_t> Compress(std::span<const uint8_t> buffer);

/// Writes what the gzip data `data` holds into `byteBlock` at its Position. `data` may hold
/// several gzip members back to back. FormatException for data that is not gzip, and for data cut
/// short: each member must end in its trailer, whose checksum and size are checked. What was
/// decompressed before a failure stays in the block. The output size is not capped: a few
/// kilobytes can stand for gigabytes.
void Decompress(ByteBlock& byteBlock, std::span<const uint8_t> data);
/// What the gzip data `data` holds, built in a pooled block of `data.size()` bytes.
std::vector<uint8_t> Decompress(std::span<const uint8_t> data);

}  // namespace Corvane::GZip
