#pragma once

#include <corvane/buffers/checksums/GZip.h>
#include <corvane/buffers/checksums/IDataCompressor.h>

namespace Corvane {

/// The gzip format behind IDataCompressor; stateless, safe from any thread.
class GZipDataCompressor final : public IDataCompressor {
 public:
  std::vector<uint8_t> Compress(std::span<const uint8_t> segment) override { return GZip::Compress(segment); }
  std::vector<uint8_t> Decompress(std::span<const uint8_t> segment) override {
    return GZip::Decompress(segment);
  }
};

}  // namespace Corvane
