#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <corvane/core/results/Result.h>

namespace Corvane {

class FileOperator;
class MessageBody;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;
class WaitRouterPackage;

/// The file pulls of one connection, both ends (protocols -500/-1500 and -501/-1501; the data
/// goes through a channel that the pulling end opens).
///
/// Pulling end (the caller's thread): asks the owner for the file (-500) and waits at most the
/// operator's Timeout for its description (-1500); opens the ".pyrn" file beside the local save
/// path (resolved against RootPath), resuming only when the resume record and the data agree;
/// opens the channel, asks the owner to begin from that position (-501, waiting as long again)
/// and receives; Success means the complete file is in place at the save path.
///
/// Owning end (the worker pool): raises "OnFileTransfering" (nothing is served unless a handler
/// permits it); a resource path left as the peer sent it must lie inside RootPath (else status
/// 13); grants the file to that peer alone for `grantRetention` (60 s). The begin request must
/// come from the same end and names nothing but the grant: the file sent is the one granted.
/// Any other begin request is answered with status 10 and leaves the grant. "OnFileTransfered"
/// is raised once per granted pull, with Overtime when the begin request never came.
///
/// On a service, pulls between clients are relayed as "pullfile" once the routing handler
/// permits them.
class ActorFilePull {
 public:
  static constexpr std::chrono::milliseconds kDefaultGrantRetention{60000};

  ActorFilePull(RpcActor& actor, ReplyWaits& waits);
  ~ActorFilePull();

  void Register(RpcDispatcher& dispatcher);
  /// See IFileTransferActor::PullFile; `targetId` routes through the service to that client.
  Result Pull(const std::optional<std::string>& targetId, const std::shared_ptr<FileOperator>& fileOperator);
  /// How long a grant waits for its begin request; for new grants.
  void SetGrantRetention(std::chrono::milliseconds retention);

 private:
  class Grants;
  struct Request;

  Result PullSteps(const std::optional<std::string>& targetId, FileOperator& fileOperator);
  void OnRequest(const MessageBody& message);
  void OnBegin(const MessageBody& message);
  void OnResponse(const MessageBody& message);
  void Serve(const Request& request);
  void Begin(const Request& request);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
  std::shared_ptr<Grants> m_grants;
};

}  // namespace Corvane
