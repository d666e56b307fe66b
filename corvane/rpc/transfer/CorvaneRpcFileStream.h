#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include <corvane/rpc/transfer/RemoteFileInfo.h>

namespace Corvane {

/// The receiving end of one file transfer to the destination P (a full path): the bytes go to
/// P + ".pyrn", each at its own offset; with `resume`, the transfer's CorvaneRpcFileInfo is kept
/// in P + ".temp" as JSON at most every SaveInterval; FinishStream puts the complete file in
/// place with one rename over P, so P holds the old file or the complete new one, never a
/// mixture. A failed receive leaves ".pyrn" and ".temp" for a later resume.
///
///   CorvaneRpcFileInfo info = request.FileInfo();
///   controller.TryReadTempInfo(savePath, flags, info);  // may set info.Position
///   auto file = CorvaneRpcFileStream::Create(savePath, info, HasFlag(flags,
///   TransferFlags::BreakpointResume)); while (...) file->Write(chunk); file->FinishStream();
///
/// One receive per destination at a time: Create waits for an earlier receive to the same P to
/// end (at most `pathWait`), then fails. A stream is used by one thread; destroying it releases
/// the file and the destination.
class CorvaneRpcFileStream {
 public:
  static constexpr std::chrono::milliseconds kDefaultSaveInterval{1000};
  static constexpr std::chrono::milliseconds kDefaultPathWait{5000};
  static constexpr const char* kDataExtension = ".pyrn";
  static constexpr const char* kRecordExtension = ".temp";
  static constexpr const char* kLengthMismatchText = "已完成传输，但是文件长度不对。";

  /// How often Write saves the resume record; for every stream of the process. A negative value
  /// is stored as 0.
  static std::chrono::milliseconds SaveInterval();
  static void SetSaveInterval(std::chrono::milliseconds interval);
  /// P + ".pyrn" and P + ".temp".
  static std::filesystem::path DataPath(const std::filesystem::path& path);
  static std::filesystem::path RecordPath(const std::filesystem::path& path);

  /// Opens P + ".pyrn" (created when missing) to write from fileInfo.Position. A transfer from
  /// 0 first cuts away what an earlier attempt left there and removes its resume record.
  /// ArgumentException for a path holding NUL, ArgumentOutOfRangeException for a Position
  /// outside 0..Length, CorvaneException "保存路径‘{0}’正在接收其他文件。" when another receive
  /// to P does not end within `pathWait`, filesystem_error when the file cannot be opened.
  static std::unique_ptr<CorvaneRpcFileStream> Create(const std::filesystem::path& path,
                                                      const CorvaneRpcFileInfo& fileInfo, bool resume,
                                                      std::chrono::milliseconds pathWait = kDefaultPathWait);
  ~CorvaneRpcFileStream();
  CorvaneRpcFileStream(const CorvaneRpcFileStream&) = delete;
  CorvaneRpcFileStream& operator=(const CorvaneRpcFileStream&) = delete;

  /// Writes `data` at Position and advances it, then saves the resume record when due. The saved
  /// record carries the position before this chunk, the safe side for a resume. Throws
  /// CorvaneException "已完成传输，但是文件长度不对。" when the data would pass Length, and
  /// filesystem_error when the system refuses the write.
  void Write(std::span<const uint8_t> data);
  /// Writes the resume record now when `resume` is set and SaveInterval has passed since the
  /// last save (the first call always saves). A failure to save is ignored.
  void SaveProgress();
  /// Puts the received file in place: CorvaneException "已完成传输，但是文件长度不对。" unless
  /// exactly Length bytes arrived; then closes the data file (a close error throws) and renames
  /// it over P (a failure throws and keeps the old P), and removes the resume record. The stream
  /// is then disposed.
  void FinishStream();
  /// Closes the data file and releases the destination; no effect after the first call.
  void Dispose() noexcept;

  /// Where the next byte goes.
  int64_t Position() const { return m_position; }
  /// The transfer's file, whose Position follows the data written.
  const CorvaneRpcFileInfo& FileInfo() const { return m_fileInfo; }
  /// P.
  const std::filesystem::path& Path() const { return m_path; }

 private:
  class Destination;

  CorvaneRpcFileStream(std::unique_ptr<Destination> destination, std::filesystem::path path, int fd,
                       CorvaneRpcFileInfo fileInfo, bool resume);

  std::unique_ptr<Destination> m_destination;
  std::filesystem::path m_path;
  int m_fd;
  CorvaneRpcFileInfo m_fileInfo;
  int64_t m_position;
  bool m_resume;
  bool m_saved = false;
  std::chrono::steady_clock::time_point m_lastSave;
};

}  // namespace Corvane
