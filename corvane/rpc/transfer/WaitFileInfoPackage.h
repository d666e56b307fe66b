#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/rpc/transfer/RemoteFileInfo.h>
#include <corvane/rpc/transfer/TransferFlags.h>

namespace Corvane {

/// The request of a pull (-500) and its reply (-1500), and the request of a push (-502). Body after
/// the wait fields: Metadata and FileInfo (each behind a null marker), Flags (1 byte), SavePath,
/// ResourcePath, EventHashCode (int32, chosen by the end that raised the transfer event to name
/// the transfer; opaque to the other end).
class WaitFileInfoPackage final : public WaitRouterPackage {
 public:
  const std::optional<Corvane::Metadata>& Metadata() const { return m_metadata; }
  void SetMetadata(std::optional<Corvane::Metadata> metadata) { m_metadata = std::move(metadata); }
  const std::optional<CorvaneRpcFileInfo>& FileInfo() const { return m_fileInfo; }
  void SetFileInfo(std::optional<CorvaneRpcFileInfo> fileInfo) { m_fileInfo = std::move(fileInfo); }
  TransferFlags Flags() const { return m_flags; }
  void SetFlags(TransferFlags flags) { m_flags = flags; }
  const std::optional<std::string>& SavePath() const { return m_savePath; }
  void SetSavePath(std::optional<std::string> path) { m_savePath = std::move(path); }
  const std::optional<std::string>& ResourcePath() const { return m_resourcePath; }
  void SetResourcePath(std::optional<std::string> path) { m_resourcePath = std::move(path); }
  int32_t EventHashCode() const { return m_eventHashCode; }
  void SetEventHashCode(int32_t code) { m_eventHashCode = code; }

  void PackageBody(ByteBlock& block) const override;
  void UnpackageBody(ByteBlock& block) override;

 private:
  std::optional<Corvane::Metadata> m_metadata;
  std::optional<CorvaneRpcFileInfo> m_fileInfo;
  TransferFlags m_flags = TransferFlags::None;
  std::optional<std::string> m_savePath;
  std::optional<std::string> m_resourcePath;
  int32_t m_eventHashCode = 0;
};

}  // namespace Corvane
