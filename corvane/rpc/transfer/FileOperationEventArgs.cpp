/*
 * Carries the details of a file transfer to event handlers, in one of two forms. Built with an
 * operator, the event passes reads and writes of paths, and reads of metadata and flags, through
 * to it, so a handler's change reaches whoever shares that operator. Built without one, the same
 * accessors work on the event's own fields. The status event adds a result to either form.
 */
#include <corvane/rpc/transfer/FileOperationEventArgs.h>

#include <utility>

namespace Corvane {

FileOperationEventArgs::FileOperationEventArgs(Corvane::TransferType type,
                                               std::shared_ptr<Corvane::FileOperator> fileOperator,
                                               std::optional<RemoteFileInfo> fileInfo)
    : m_transferType(type), m_fileOperator(std::move(fileOperator)), m_fileInfo(std::move(fileInfo)) {}

// No operator is set here, so the metadata has to be kept in the event itself.
FileOperationEventArgs::FileOperationEventArgs(Corvane::TransferType type,
                                               std::optional<Corvane::Metadata> metadata,
                                               std::optional<RemoteFileInfo> fileInfo)
    : m_transferType(type), m_fileInfo(std::move(fileInfo)), m_metadata(std::move(metadata)) {}

std::optional<std::string> FileOperationEventArgs::SavePath() const {
  return m_fileOperator ? m_fileOperator->SavePath() : m_savePath;
}

// The branch must match the one in SavePath, or a path set here would not be read back.
void FileOperationEventArgs::SetSavePath(std::optional<std::string> path) {
  if (m_fileOperator) {
    m_fileOperator->SetSavePath(std::move(path));
  } else {
    m_savePath = std::move(path);
  }
}

std::optional<std::string> FileOperationEventArgs::ResourcePath() const {
  return m_fileOperator ? m_fileOperator->ResourcePath() : m_resourcePath;
}

void FileOperationEventArgs::SetResourcePath(std::optional<std::string> path) {
  if (m_fileOperator) {
    m_fileOperator->SetResourcePath(std::move(path));
  } else {
    m_resourcePath = std::move(path);
  }
}

std::optional<Metadata> FileOperationEventArgs::Metadata() const {
  return m_fileOperator ? m_fileOperator->Metadata() : m_metadata;
}

// Without an operator there is no field to fall back on, so the answer is None.
TransferFlags FileOperationEventArgs::Flags() const {
  return m_fileOperator ? m_fileOperator->Flags() : TransferFlags::None;
}

FileTransferStatusEventArgs::FileTransferStatusEventArgs(Corvane::TransferType type,
                                                         std::optional<Corvane::Metadata> metadata,
                                                         std::optional<RemoteFileInfo> fileInfo,
                                                         Corvane::Result result)
    : FileOperationEventArgs(type, std::move(metadata), std::move(fileInfo)), m_result(std::move(result)) {}

FileTransferStatusEventArgs::FileTransferStatusEventArgs(Corvane::TransferType type, Corvane::Result result,
                                                         std::optional<RemoteFileInfo> fileInfo,
                                                         std::shared_ptr<Corvane::FileOperator> fileOperator)
    : FileOperationEventArgs(type, std::move(fileOperator), std::move(fileInfo)),
      m_result(std::move(result)) {}

// Copying the base carries over the operator, or the event's own paths and metadata, so a save
// path that a handler chose is still there in the later event. The copy also brings along the
// three fields reset below.
FileTransferStatusEventArgs::FileTransferStatusEventArgs(Corvane::Result result,
                                                         const FileOperationEventArgs& args)
    : FileOperationEventArgs(args), m_result(std::move(result)) {
  // The request's decision and its text were the handler's; this event starts afresh.
  Message.clear();
  IsPermitOperation = false;
  Handled = false;
}

}  // namespace Corvane
