/*
 * Serves the peer's cache requests from the local cache and passes the peer's answers to the
 * requests waiting here. OnReceivedProtocolData takes both kinds of record on the receive path: a
 * request goes to Serve, which decodes it, lets Answer run the cache operation and sends the
 * reply, while an answer goes to the actor's waits. The converter and the cache pointer share one
 * mutex, held just long enough to copy or replace them, so the cache works outside it.
 */
#include <corvane/rpc/cache/RemoteCachePlugin.h>

#include <exception>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/cache/MemoryCache.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/cache/InternalRemoteCacheClient.h>
#include <corvane/rpc/cache/RemoteCacheClientExtensions.h>
#include <corvane/rpc/cache/RemoteCachePackages.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/sockets/plugins/PluginCast.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kEmptyKeyText = "“key”不能为 null 或空。";
constexpr const char* kNoDurationText = "缓存项没有设置有效期。";

// The reference points into the request and lives no longer than it. Serve turns the exception for
// a null or empty key into a failed answer.
const std::string& RequireKey(const RemoteCacheRequestWaitPackage& request) {
  const auto& key = request.Key();
  if (!key || key->empty()) throw ArgumentException(kEmptyKeyText, "key");
  return *key;
}

uint8_t Outcome(bool done) {
  return done ? kRemoteCacheDone : kRemoteCacheNone;
}

}  // namespace

RemoteCachePlugin::RemoteCachePlugin()
    : m_converter(std::make_shared<BytesConverter>()),
      m_cache(std::make_shared<MemoryCache<std::string, RemoteCacheValue>>()) {}

std::shared_ptr<const BytesConverter> RemoteCachePlugin::Converter() const {
  std::lock_guard lock(m_mutex);
  return m_converter;
}

void RemoteCachePlugin::SetConverter(std::shared_ptr<const BytesConverter> converter) {
  std::lock_guard lock(m_mutex);
  m_converter = std::move(converter);
}

std::shared_ptr<RemoteCachePlugin::Cache> RemoteCachePlugin::GetCache() const {
  std::lock_guard lock(m_mutex);
  return m_cache;
}

void RemoteCachePlugin::SetCache(std::shared_ptr<Cache> cache) {
  std::lock_guard lock(m_mutex);
  m_cache = std::move(cache);
}

void RemoteCachePlugin::OnHandshaked(ICorvaneRpc& client, VerifyOptionEventArgs& /*e*/) {
  auto& bag = detail::PluginSenderAs<IDependencyObject>(client);
  // The converter is read at each handshake, so a later SetConverter affects the clients made from
  // then on.
  bag.SetValue(RemoteCacheClientExtensions::RemoteCacheClientProperty(),
               std::make_shared<InternalRemoteCacheClient>(client.RpcActor(), Converter()));
}

void RemoteCachePlugin::OnReceivedProtocolData(ICorvaneRpc& client, ProtocolDataEventArgs& e) {
  if (e.Protocol() != U::P_600_RemoteCache_Request && e.Protocol() != U::P_1600_RemoteCache_Response) return;
  // Set before the actor is checked, so these two protocols count as handled even when the record
  // is then dropped.
  e.Handled = true;
  auto actor = client.RpcActor();
  if (!actor) return;
  auto payload = e.ByteBlock().Span().subspan(MessageBody::kProtocolBytes);
  if (e.Protocol() == U::P_600_RemoteCache_Request) return Serve(*actor, payload);
  auto answer =
      std::make_shared<RemoteCacheResponseWaitPackage>(ReadRecord<RemoteCacheResponseWaitPackage>(payload));
  actor->Waits().Deliver(e.Protocol(), std::move(answer), nullptr);
}

void RemoteCachePlugin::Serve(RpcActor& actor, std::span<const uint8_t> payload) const {
  // This copy keeps the cache alive for the whole request, even if Dispose or SetCache replaces
  // the member meanwhile.
  auto cache = GetCache();
  if (!cache) return;
  RemoteCacheResponseWaitPackage answer;
  try {
    RemoteCacheRequestWaitPackage request = ReadRecord<RemoteCacheRequestWaitPackage>(payload);
    // Set as soon as the request is decoded, so that a failure inside Answer still goes out under
    // the sign its requester waits for.
    answer.SetSign(request.Sign());
    if (!Answer(*cache, request, answer)) return;
  } catch (...) {
    answer.SetStatus(kRemoteCacheFailed);
    answer.SetMessage(ExceptionMessage(std::current_exception()));
  }
  // Outside the try: a failed send passes to the caller and is not answered a second time.
  SendRecord(actor, U::P_1600_RemoteCache_Response, answer);
}

bool RemoteCachePlugin::Answer(Cache& cache, const RemoteCacheRequestWaitPackage& request,
                               RemoteCacheResponseWaitPackage& answer) const {
  switch (request.PackageType()) {
    case RemoteCachePackageType::Set: {
      const std::string& key = RequireKey(request);
      const auto& duration = request.Duration();
      if (!duration) throw ArgumentException(kNoDurationText, "timeSpan");
      auto entry = std::make_shared<RemoteCacheEntry>(key, request.Value());
      entry->SetDuration(*duration);
      answer.SetStatus(Outcome(cache.SetCache(std::move(entry))));
      return true;
    }
    case RemoteCachePackageType::Get: {
      auto entry = cache.GetCache(RequireKey(request));
      answer.SetStatus(Outcome(entry != nullptr));
      // An entry that holds null bytes still gives status 1 with a null Value, while an absent key
      // gives 255; the two stay apart for the requester.
      if (entry) answer.SetValue(entry->Value());
      return true;
    }
    case RemoteCachePackageType::Contains:
      answer.SetStatus(Outcome(cache.ContainsCache(RequireKey(request))));
      return true;
    case RemoteCachePackageType::Remove:
      answer.SetStatus(Outcome(cache.RemoveCache(RequireKey(request))));
      return true;
    case RemoteCachePackageType::Clear:
      cache.ClearCache();
      answer.SetStatus(kRemoteCacheDone);
      return true;
  }
  // Reached by a type byte outside 0 to 4: a 9, say, matches no case, and the false makes Serve
  // send nothing.
  return false;
}

void RemoteCachePlugin::Dispose(bool disposing) {
  {
    std::lock_guard lock(m_mutex);
    m_cache.reset();
  }
  CorvaneRpcPluginBase::Dispose(disposing);
}

}  // namespace Corvane
