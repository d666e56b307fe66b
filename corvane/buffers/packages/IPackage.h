#pragma once

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Task.h>

namespace Corvane {

/// A record that writes itself into a byte block and reads itself back, field by field. Records
/// carry no length or type tag: a reader knows the type from context (the frame's protocol).
class IPackage {
 public:
  virtual ~IPackage() = default;
  /// Writes the record at the block's Position, advancing it.
  virtual void Package(ByteBlock& block) const = 0;
  /// Reads the record at the block's Position into this object, advancing it. A short block
  /// throws; the fields read before then keep their new values.
  virtual void Unpackage(ByteBlock& block) = 0;
};

/// Base of the system's records, with pool-thread twins of the two operations. The caller leaves
/// the record and the block alone until the task completes.
class PackageBase : public IPackage {
 public:
  Task<void> PackageAsync(ByteBlock& block) const;
  Task<void> UnpackageAsync(ByteBlock& block);
};

/// The packed bytes of `package`, built in a pooled block that is given back in every case.
std::vector<uint8_t> PackageAsBytes(const IPackage& package);

}  // namespace Corvane
