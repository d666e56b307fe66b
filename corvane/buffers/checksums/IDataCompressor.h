#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Corvane {

/// Compresses and decompresses byte ranges into new arrays.
class IDataCompressor {
 public:
  virtual ~IDataCompressor() = default;
  virtual std::vector<uint8_t> Compress(std::span<const uint8_t> segment) = 0;
  virtual std::vector<uint8_t> Decompress(std::span<const uint8_t> segment) = 0;
};

}  // namespace Corvane
