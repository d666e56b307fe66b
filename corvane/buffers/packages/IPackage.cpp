#include <corvane/buffers/packages/IPackage.h>

#include <corvane/core/WorkerPool.h>

namespace Corvane {

Task<void> PackageBase::PackageAsync(ByteBlock& block) const {
  return RunOnPool([this, &block] { Package(block); });
}

Task<void> PackageBase::UnpackageAsync(ByteBlock& block) {
  return RunOnPool([this, &block] { Unpackage(block); });
}

std::vector<uint8_t> PackageAsBytes(const IPackage& package) {
  ByteBlock block(ByteBlock::kDefaultSize);
  package.Package(block);
  std::vector<uint8_t> bytes = block.ToArray();
  block.Dispose();
  return bytes;
}

}  // namespace Corvane
