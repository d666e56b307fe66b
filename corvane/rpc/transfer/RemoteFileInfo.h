#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/buffers/packages/IPackage.h>
#include <corvane/core/DateTime.h>
#include <corvane/core/TypeBuilder.h>

namespace Corvane {

/// The description of a file on the end that owns it, as file requests carry it. Wire form:
/// LastWriteTime, LastAccessTime, CreationTime (dates), Attributes (int32), FullName, Name.
///
/// Attributes is 1 for a read-only file and 128 otherwise; CreationTime is the birth time where
/// the file system keeps one, else the last write time. Receivers apply neither.
struct RemoteFileSystemInfo : PackageBase {
  static constexpr int32_t kReadOnlyAttribute = 1;
  static constexpr int32_t kNormalAttribute = 128;

  DateTime LastWriteTime;
  DateTime LastAccessTime;
  DateTime CreationTime;
  int32_t Attributes = 0;
  /// The absolute path on the owner.
  std::optional<std::string> FullName;
  /// The file name with its extension.
  std::optional<std::string> Name;

  void Package(ByteBlock& block) const override;
  void Unpackage(ByteBlock& block) override;
};

/// A file's description with its content's size and, when asked for, its MD5 (upper-case
/// hexadecimal). Wire form: that of RemoteFileSystemInfo, then MD5 (string), Length (int64).
struct RemoteFileInfo : RemoteFileSystemInfo {
  std::optional<std::string> MD5;
  int64_t Length = 0;

  void Package(ByteBlock& block) const override;
  void Unpackage(ByteBlock& block) override;
};

/// The file of one transfer and the offset from which its data flows (0 for a fresh transfer).
/// Wire form: that of RemoteFileInfo, then Position (int64). It is also the resume record a
/// receiver keeps in JSON, whose property names its description gives.
struct CorvaneRpcFileInfo : RemoteFileInfo {
  int64_t Position = 0;

  void Package(ByteBlock& block) const override;
  void Unpackage(ByteBlock& block) override;

  static void Describe(TypeBuilder<CorvaneRpcFileInfo>& type);
};

}  // namespace Corvane
