#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include <corvane/buffers/packages/Metadata.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/Result.h>
#include <corvane/rpc/transfer/PullSmallFileResult.h>

namespace Corvane {

class FileOperationEventArgs;
class IFileResourceController;
class MessageBody;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;
class WaitSmallFilePackage;

/// The small-file transfers of one connection (protocols -517/-1517 and -518/-1518): the whole
/// file travels inside one request or reply. The requesting side is the caller's thread; the
/// answering side runs on the worker pool, raises "OnFileTransfering" (nothing is served or
/// stored unless a handler permits it), answers, then raises "OnFileTransfered".
///
/// The answering side reads and writes through the actor's file controller: a path left as the
/// peer sent it must lie inside RootPath (else status 13); a file is stored whole by a rename
/// over the old one, and read only when it is a regular file of at most MaxSmallFileLength bytes
/// (else 22 or 28; an empty one is 29). Any failure is answered with status 5 and its text. On a
/// service, pulls are relayed as "pullfile" and pushes as "pushfile" once the routing handler
/// permits them.
class ActorSmallFiles {
 public:
  ActorSmallFiles(RpcActor& actor, ReplyWaits& waits) : m_actor(actor), m_waits(waits) {}

  void Register(RpcDispatcher& dispatcher);

  /// See IFileTransferActor; `targetId` routes through the service to that client.
  PullSmallFileResult Pull(const std::optional<std::string>& targetId, const std::string& path,
                           const std::optional<Metadata>& metadata, std::chrono::milliseconds timeout,
                           const std::stop_token& token);
  Result Push(const std::optional<std::string>& targetId, const std::string& savePath,
              const std::filesystem::path& fileInfo, const std::optional<Metadata>& metadata,
              std::chrono::milliseconds timeout, const std::stop_token& token);

 private:
  struct Request;
  struct Outcome;
  struct Admission;

  std::shared_ptr<IFileResourceController> RequireController() const;
  std::shared_ptr<WaitSmallFilePackage> NewRequest(const std::optional<std::string>& targetId,
                                                   const std::string& path,
                                                   const std::optional<Metadata>& metadata) const;

  void OnRequest(const MessageBody& message);
  void OnResponse(const MessageBody& message);
  void AnswerUnrouted(const MessageBody& request, CorvaneStatus status, std::optional<std::string> reason);

  void Serve(Request& request);
  /// Asks "OnFileTransfering" about `args` and settles the path the request leads to; none, with
  /// `outcome` refused, when it may not go on.
  std::optional<Admission> Admit(FileOperationEventArgs& args, const std::optional<std::string>& requested,
                                 Outcome& outcome);
  Outcome ServePull(WaitSmallFilePackage& request);
  Outcome ServePush(WaitSmallFilePackage& request);
  void Answer(const Request& request, WaitSmallFilePackage& reply);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
};

}  // namespace Corvane
