#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/Task.h>
#include <corvane/core/results/Result.h>
#include <corvane/rpc/transfer/PullSmallFileResult.h>

namespace Corvane {

class FileOperator;

/// How long a small-file transfer waits for the other end unless told otherwise.
inline constexpr std::chrono::milliseconds kDefaultSmallFileTimeout{5000};

/// The file transfers of a CorvaneRpc engine with its peer. Relative paths on the other end
/// start from that end's RootPath, and must stay inside it unless its transfer handler chose
/// them; the other end's "OnFileTransfering" handler decides whether it takes part at all.
///
/// Small files (at most the engine's MaxSmallFileLength bytes, never empty) travel whole in one
/// request and its reply. The caller's thread waits at most `timeout`; stopping `token` ends the
/// wait as Canceled (a token already stopped sends nothing). Outcomes are results, not
/// exceptions; only local failures (a file that cannot be read, a send that fails) throw.
class IFileTransferActor {
 public:
  virtual ~IFileTransferActor() = default;

  /// Sends the local file `fileOperator->ResourcePath()` (relative to RootPath) for the peer to
  /// store as SavePath, in chunks over a channel; the operator shows its progress and holds the
  /// outcome, which is also returned. Each wait of this end lasts at most the operator's Timeout;
  /// stopping its Token ends the push as Canceled. Never throws. Outcomes: Success once the peer
  /// reported the complete file in place; Error with "参数‘fileOperator’为空。" or
  /// "文件‘{0}’不存在。" (nothing is sent); Error with the peer's refusal ("远程终端拒绝该操作，
  /// 反馈信息：{0}。", "目录‘{0}’不存在。", the status-16 text) or its failure; Canceled with the
  /// peer's text when it stopped the transfer; Overtime without an answer, or with
  /// "等待最后状态确认超时。" without a verdict; Exception for a local failure no step names.
  virtual Result PushFile(std::shared_ptr<FileOperator> fileOperator) = 0;
  /// The same on the worker pool.
  virtual Task<Result> PushFileAsync(std::shared_ptr<FileOperator> fileOperator) = 0;
  /// Fetches the peer's file ResourcePath (relative to its RootPath) into the local SavePath
  /// (relative to RootPath), replacing it whole at the end. As PushFile, with Error
  /// "文件‘{0}’不存在。" naming the path as asked for, and Fail with the peer's refusal.
  virtual Result PullFile(std::shared_ptr<FileOperator> fileOperator) = 0;
  virtual Task<Result> PullFileAsync(std::shared_ptr<FileOperator> fileOperator) = 0;

  /// Fetches the peer's file `path`. Success with the bytes in Value; Error with
  /// "文件‘{0}’不存在。" naming the peer's full path; Error with
  /// "远程终端拒绝该操作，反馈信息：{0}。" and the peer's text for any other refusal (a missing
  /// permission, a path outside its root, a file too long or empty); Overtime or Canceled with
  /// their texts; Error "未知错误" when the connection closes meanwhile.
  virtual PullSmallFileResult PullSmallFile(const std::string& path,
                                            const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                                            std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                            std::stop_token token = {}) = 0;
  /// The same on the worker pool.
  virtual Task<PullSmallFileResult> PullSmallFileAsync(
      std::string path, std::optional<Corvane::Metadata> metadata = std::nullopt,
      std::chrono::milliseconds timeout = kDefaultSmallFileTimeout, std::stop_token token = {}) = 0;
  /// Sends the local file `fileInfo` for the peer to store as `savePath`, replacing what is
  /// there. Error with "文件‘{0}’不存在。" (no regular file; nothing is sent), "文件长度太长。"
  /// or "读取文件长度错误。" (an empty file); then Success; Error with
  /// "远程终端拒绝该操作，反馈信息：{0}。" and the peer's text for a refusal, or the status-16
  /// text when the service has no such client; Exception with the peer's text for its failure;
  /// Overtime or Canceled; Fail "未知错误" when the connection closes meanwhile.
  virtual Result PushSmallFile(const std::string& savePath, const std::filesystem::path& fileInfo,
                               const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                               std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                               std::stop_token token = {}) = 0;
  virtual Task<Result> PushSmallFileAsync(std::string savePath, std::filesystem::path fileInfo,
                                          std::optional<Corvane::Metadata> metadata = std::nullopt,
                                          std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                          std::stop_token token = {}) = 0;
};

}  // namespace Corvane
