#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/rpc/transfer/RemoteFileInfo.h>

namespace Corvane {

/// The request and reply of a small-file pull (-517, -1517) and push (-518, -1518): the whole
/// file travels in Data. Body after the wait fields: Path, Metadata and FileInfo (each behind a
/// null marker), Data (a bytes package: 0 for none, else 1, an int32 length and the bytes).
class WaitSmallFilePackage final : public WaitRouterPackage {
 public:
  const std::optional<std::string>& Path() const { return m_path; }
  void SetPath(std::optional<std::string> path) { m_path = std::move(path); }
  const std::optional<Corvane::Metadata>& Metadata() const { return m_metadata; }
  void SetMetadata(std::optional<Corvane::Metadata> metadata) { m_metadata = std::move(metadata); }
  const std::optional<RemoteFileInfo>& FileInfo() const { return m_fileInfo; }
  void SetFileInfo(std::optional<RemoteFileInfo> fileInfo) { m_fileInfo = std::move(fileInfo); }
  const std::optional<std::vector<uint8_t>>& Data() const { return m_data; }
  void SetData(std::optional<std::vector<uint8_t>> data) { m_data = std::move(data); }
  /// Moves the bytes out; Data is then none.
  std::optional<std::vector<uint8_t>> TakeData() { return std::exchange(m_data, std::nullopt); }

  void PackageBody(ByteBlock& block) const override;
  void UnpackageBody(ByteBlock& block) override;

 private:
  std::optional<std::string> m_path;
  std::optional<Corvane::Metadata> m_metadata;
  std::optional<RemoteFileInfo> m_fileInfo;
  std::optional<std::vector<uint8_t>> m_data;
};

/// The receiver's final word on a push (-509): the push's event hash code in Sign, status 1
/// (received whole) or 5 (failed, with the reason in Message). No fields of its own.
class WaitPushFileAckPackage final : public WaitRouterPackage {};

}  // namespace Corvane
