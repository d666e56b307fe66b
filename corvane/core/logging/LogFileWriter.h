#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string_view>

#include <corvane/core/files/FilePool.h>

namespace Corvane {

/// Writes log lines into numbered files of day folders under one folder:
/// <folder>/[yyyy-MM-dd]/NNNN.log (local date), NNNN the lowest number without a file when a file
/// is opened. A file stays open, across midnight too, until a line takes it past the roll-over
/// size; the next line then opens a new file in the folder of its day. The file is shared through
/// a FilePool, whose sweep leaves it open however long the log stays quiet. Not thread-safe.
class LogFileWriter {
 public:
  static constexpr int64_t kRollOverBytes = 1048576;

  explicit LogFileWriter(std::filesystem::path folder,
                         std::shared_ptr<FilePool> pool = FilePool::Default().shared_from_this(),
                         int64_t rollOverBytes = kRollOverBytes);
  LogFileWriter(const LogFileWriter&) = delete;
  LogFileWriter& operator=(const LogFileWriter&) = delete;
  ~LogFileWriter() { CloseFile(); }

  const std::filesystem::path& Folder() const noexcept { return m_folder; }
  /// Appends `line` as it is. On any failure the open file is let go and the line is lost; the
  /// next line starts afresh.
  void Print(std::string_view line) noexcept;

 private:
  void OpenFile(const std::filesystem::path& dayFolder);
  void CloseFile() noexcept;

  const std::filesystem::path m_folder;
  const std::shared_ptr<FilePool> m_pool;
  const int64_t m_rollOverBytes;
  std::unique_ptr<FileStorageWriter> m_writer;
};

}  // namespace Corvane
