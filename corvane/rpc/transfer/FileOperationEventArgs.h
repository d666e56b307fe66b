#pragma once

#include <memory>
#include <optional>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/results/Result.h>
#include <corvane/rpc/transfer/FileOperator.h>
#include <corvane/rpc/transfer/RemoteFileInfo.h>
#include <corvane/rpc/transfer/TransferType.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>

namespace Corvane {

/// A file request from the peer, as "OnFileTransfering" weighs it: the peer asks this end to take
/// a pushed file or to serve a pulled one. Nothing is allowed unless a handler sets
/// IsPermitOperation; on refusal Message goes back to the peer. A handler may change SavePath or
/// ResourcePath; a path it sets is used as it is, while the peer's own path must lie inside the
/// actor's RootPath.
///
/// SavePath, ResourcePath and Metadata are the operator's when there is one, else the event's
/// own (the small-file requests have no operator). FileInfo is the file's description when the
/// request carries one.
class FileOperationEventArgs : public MsgEventArgs {
 public:
  FileOperationEventArgs(Corvane::TransferType type, std::shared_ptr<Corvane::FileOperator> fileOperator,
                         std::optional<RemoteFileInfo> fileInfo);
  FileOperationEventArgs(Corvane::TransferType type, std::optional<Corvane::Metadata> metadata,
                         std::optional<RemoteFileInfo> fileInfo);

  Corvane::TransferType TransferType() const { return m_transferType; }
  const std::shared_ptr<Corvane::FileOperator>& FileOperator() const { return m_fileOperator; }
  const std::optional<RemoteFileInfo>& FileInfo() const { return m_fileInfo; }

  std::optional<std::string> SavePath() const;
  void SetSavePath(std::optional<std::string> path);
  std::optional<std::string> ResourcePath() const;
  void SetResourcePath(std::optional<std::string> path);
  std::optional<Corvane::Metadata> Metadata() const;
  /// The operator's flags; None without one.
  TransferFlags Flags() const;

 private:
  Corvane::TransferType m_transferType;
  std::shared_ptr<Corvane::FileOperator> m_fileOperator;
  std::optional<RemoteFileInfo> m_fileInfo;
  std::optional<std::string> m_savePath;
  std::optional<std::string> m_resourcePath;
  std::optional<Corvane::Metadata> m_metadata;
};

/// A transfer that this end served has ended ("OnFileTransfered"), with its outcome.
class FileTransferStatusEventArgs : public FileOperationEventArgs {
 public:
  FileTransferStatusEventArgs(Corvane::TransferType type, std::optional<Corvane::Metadata> metadata,
                              std::optional<RemoteFileInfo> fileInfo, Corvane::Result result);
  FileTransferStatusEventArgs(Corvane::TransferType type, Corvane::Result result,
                              std::optional<RemoteFileInfo> fileInfo,
                              std::shared_ptr<Corvane::FileOperator> fileOperator);
  /// The request's kind, operator, file, paths and metadata, with `result`.
  FileTransferStatusEventArgs(Corvane::Result result, const FileOperationEventArgs& args);

  const Corvane::Result& Result() const { return m_result; }

 private:
  Corvane::Result m_result;
};

}  // namespace Corvane
