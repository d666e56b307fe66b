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
#include <corvane/rpc/transfer/IFileTransferActor.h>
#include <corvane/rpc/transfer/PullSmallFileResult.h>

namespace Corvane {

/// The file transfers of a CorvaneRpc engine with another client of the same service, by its ID,
/// with the outcomes of IFileTransferActor. On a client the service relays them when its routing
/// handler permits (pulls as "pullfile", pushes as "pushfile"); a blank ID means the direct peer.
/// On a service they run on the connection with that ID; when there is none the outcome is Error
/// with "没有找到ID为{0}的客户端。", and nothing is sent.
class ITargetFileTransferActor {
 public:
  virtual ~ITargetFileTransferActor() = default;

  virtual Result PushFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) = 0;
  virtual Task<Result> PushFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) = 0;
  virtual Result PullFile(const std::string& targetId, std::shared_ptr<FileOperator> fileOperator) = 0;
  virtual Task<Result> PullFileAsync(std::string targetId, std::shared_ptr<FileOperator> fileOperator) = 0;

  virtual PullSmallFileResult PullSmallFile(const std::string& targetId, const std::string& path,
                                            const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                                            std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                            std::stop_token token = {}) = 0;
  virtual Task<PullSmallFileResult> PullSmallFileAsync(
      std::string targetId, std::string path, std::optional<Corvane::Metadata> metadata = std::nullopt,
      std::chrono::milliseconds timeout = kDefaultSmallFileTimeout, std::stop_token token = {}) = 0;
  virtual Result PushSmallFile(const std::string& targetId, const std::string& savePath,
                               const std::filesystem::path& fileInfo,
                               const std::optional<Corvane::Metadata>& metadata = std::nullopt,
                               std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                               std::stop_token token = {}) = 0;
  virtual Task<Result> PushSmallFileAsync(std::string targetId, std::string savePath,
                                          std::filesystem::path fileInfo,
                                          std::optional<Corvane::Metadata> metadata = std::nullopt,
                                          std::chrono::milliseconds timeout = kDefaultSmallFileTimeout,
                                          std::stop_token token = {}) = 0;
};

}  // namespace Corvane
