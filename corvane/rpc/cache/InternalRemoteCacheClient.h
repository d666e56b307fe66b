#pragma once

#include <memory>
#include <string>

#include <corvane/rpc/cache/RemoteCacheClient.h>
#include <corvane/rpc/cache/RemoteCachePackages.h>

namespace Corvane {

class RpcActor;

/// The remote cache of one CorvaneRpc connection: each request goes out as protocol -600 under a
/// sign of the connection's actor, and its answer (-1600, matched by the peer's RemoteCachePlugin)
/// wakes it. The actor is held weakly; once it is gone a request throws NotConnectedException.
///
/// Beyond RemoteCacheClient: an empty key fails with ArgumentException before anything is sent;
/// a request whose connection closes while it waits ends as false for SetCache and RemoveCache,
/// and fails with "未知错误" for the others (TimeoutException for GetCache).
class InternalRemoteCacheClient final : public RemoteCacheClient {
 public:
  InternalRemoteCacheClient(std::weak_ptr<RpcActor> actor, std::shared_ptr<const BytesConverter> converter);

  bool SetCache(Entry entity) override;
  Entry GetCache(const std::string& key) override;
  bool ContainsCache(const std::string& key) override;
  bool RemoveCache(const std::string& key) override;
  void ClearCache() override;

 private:
  struct Answer;
  Answer Request(RemoteCachePackageType type, const std::optional<std::string>& key,
                 const Entry& entity = nullptr);
  /// Set and Remove: true, false, or the failures of a finished wait.
  bool Confirmed(const Answer& answer);

  std::weak_ptr<RpcActor> m_rpcActor;
};

}  // namespace Corvane
