#pragma once

#include <memory>
#include <mutex>
#include <span>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/cache/ICache.h>
#include <corvane/core/plugins/PluginsManagerExtension.h>
#include <corvane/rpc/cache/RemoteCacheClient.h>
#include <corvane/rpc/plugins/CorvaneRpcPluginBase.h>

namespace Corvane {

class RemoteCacheRequestWaitPackage;
class RemoteCacheResponseWaitPackage;
class RpcActor;

/// The remote key-value cache of CorvaneRpc, both ways: it serves the peer's requests (-600)
/// from this side's cache, and gives each handshaked connection a RemoteCacheClient (see
/// GetRemoteCacheClient) whose answers (-1600) it matches to their waiting requests. Both peers
/// need the plugin, and their configurations must enable plugins.
///
///   config->UsePlugin();
///   UseRemoteCache(*config->PluginsManager());
///
/// One cache (a MemoryCache unless set) serves every connection of the configuration, so the
/// clients of a service share the service's cache, and entries outlive their connections. Any
/// admitted peer may read, change and clear all of it. A request is served on the connection's
/// receive path; one that cannot be read, or that lacks its key (or, for a Set, its duration), is
/// answered with status 2 and the error's text, and one of an unknown type gets no answer.
///
/// Over TCP only: the UDP transport hands no protocol data to plugins. Every member may be called
/// from any thread; Dispose drops the cache (and its sweep), after which requests go unanswered.
class RemoteCachePlugin : public CorvaneRpcPluginBase<> {
 public:
  using Cache = ICache<std::string, RemoteCacheValue>;

  RemoteCachePlugin();

  /// How the clients it attaches turn typed values into bytes.
  std::shared_ptr<const BytesConverter> Converter() const;
  void SetConverter(std::shared_ptr<const BytesConverter> converter);
  /// The cache the peer's requests reach; null once disposed.
  std::shared_ptr<Cache> GetCache() const;
  void SetCache(std::shared_ptr<Cache> cache);

  void Dispose() override { CorvaneRpcPluginBase::Dispose(); }

  /// Attaches a new RemoteCacheClient to `client`, replacing an earlier one. A sender without a
  /// property bag fails with InvalidCastException, which the plugin manager logs.
  void OnHandshaked(ICorvaneRpc& client, VerifyOptionEventArgs& e) override;
  /// Takes -600 and -1600 (Handled); other numbers pass on.
  void OnReceivedProtocolData(ICorvaneRpc& client, ProtocolDataEventArgs& e) override;

 protected:
  void Dispose(bool disposing) override;

 private:
  void Serve(RpcActor& actor, std::span<const uint8_t> payload) const;
  /// Fills `answer`; false for a type that gets no answer.
  bool Answer(Cache& cache, const RemoteCacheRequestWaitPackage& request,
              RemoteCacheResponseWaitPackage& answer) const;

  mutable std::mutex m_mutex;  // guards the fields below
  std::shared_ptr<const BytesConverter> m_converter;
  std::shared_ptr<Cache> m_cache;
};

/// Adds a RemoteCachePlugin to `manager` (as a singleton of its container) and returns it.
inline std::shared_ptr<RemoteCachePlugin> UseRemoteCache(IPluginsManager& manager) {
  return Add<RemoteCachePlugin>(manager);
}

}  // namespace Corvane
