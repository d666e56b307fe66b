#include <corvane/rpc/cache/InternalRemoteCacheClient.h>

#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/sockets/NotConnectedException.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kEmptyKeyText = "“key”不能为 null 或空。";
constexpr const char* kEmptyEntryKeyText = "“Key”不能为 null 或空。";

void RequireKey(const std::string& key, const char* text, const char* name) {
  if (key.empty()) throw ArgumentException(text, name);
}

std::string StatusText(CorvaneStatus status) {
  return StringResStore::GetDescription(status);
}

}  // namespace

/// How a request's wait ended, with the answer when one came.
struct InternalRemoteCacheClient::Answer {
  WaitDataStatus Status = WaitDataStatus::Default;
  std::shared_ptr<RemoteCacheResponseWaitPackage> Reply;

  uint8_t ReplyStatus() const { return Reply->Status(); }
  /// The peer's failure, as its text.
  [[noreturn]] void ThrowFailure() const { throw CorvaneException(Reply->Message().value_or(std::string())); }
  /// A wait that ran out fails as "操作超时".
  void ThrowIfOvertime() const {
    if (Status == WaitDataStatus::Overtime) throw TimeoutException(StatusText(CorvaneStatus::Overtime));
  }
};

InternalRemoteCacheClient::InternalRemoteCacheClient(std::weak_ptr<RpcActor> actor,
                                                     std::shared_ptr<const BytesConverter> converter)
    : m_rpcActor(std::move(actor)) {
  SetConverter(std::move(converter));
}

InternalRemoteCacheClient::Answer InternalRemoteCacheClient::Request(RemoteCachePackageType type,
                                                                     const std::optional<std::string>& key,
                                                                     const Entry& entity) {
  auto actor = m_rpcActor.lock();
  if (!actor) throw NotConnectedException();
  auto request = std::make_shared<RemoteCacheRequestWaitPackage>();
  request->SetKey(key);
  request->SetPackageType(type);
  if (entity) {
    request->SetDuration(entity->Duration());
    request->SetValue(entity->Value());
  }
  ReplyWaits::Pending pending =
      actor->Waits().Expect(request, {.ResponseProtocol = U::P_1600_RemoteCache_Response});
  SendRecord(*actor, U::P_600_RemoteCache_Request, *request);
  Answer answer;
  answer.Status = pending.Wait(Timeout());
  if (answer.Status == WaitDataStatus::SetRunning)
    answer.Reply = pending.Reply<RemoteCacheResponseWaitPackage>();
  return answer;
}

bool InternalRemoteCacheClient::Confirmed(const Answer& answer) {
  answer.ThrowIfOvertime();
  if (answer.Status == WaitDataStatus::Canceled) return false;
  if (answer.Status != WaitDataStatus::SetRunning)
    throw TimeoutException(StatusText(CorvaneStatus::UnknownError));
  if (answer.ReplyStatus() == kRemoteCacheDone) return true;
  if (answer.ReplyStatus() == kRemoteCacheNone) return false;
  answer.ThrowFailure();
}

bool InternalRemoteCacheClient::SetCache(Entry entity) {
  if (!entity) throw ArgumentNullException("entity");
  RequireKey(entity->Key(), kEmptyEntryKeyText, "Key");
  return Confirmed(Request(RemoteCachePackageType::Set, entity->Key(), entity));
}

bool InternalRemoteCacheClient::RemoveCache(const std::string& key) {
  RequireKey(key, kEmptyKeyText, "key");
  return Confirmed(Request(RemoteCachePackageType::Remove, key));
}

RemoteCacheClient::Entry InternalRemoteCacheClient::GetCache(const std::string& key) {
  RequireKey(key, kEmptyKeyText, "key");
  Answer answer = Request(RemoteCachePackageType::Get, key);
  answer.ThrowIfOvertime();
  if (answer.Status != WaitDataStatus::SetRunning)
    throw TimeoutException(StatusText(CorvaneStatus::UnknownError));
  if (answer.ReplyStatus() == kRemoteCacheNone) return nullptr;
  if (answer.ReplyStatus() != kRemoteCacheDone) answer.ThrowFailure();
  return std::make_shared<RemoteCacheEntry>(key, answer.Reply->Value());
}

bool InternalRemoteCacheClient::ContainsCache(const std::string& key) {
  RequireKey(key, kEmptyKeyText, "key");
  Answer answer = Request(RemoteCachePackageType::Contains, key);
  answer.ThrowIfOvertime();
  if (answer.Status != WaitDataStatus::SetRunning)
    throw CorvaneException(StatusText(CorvaneStatus::UnknownError));
  if (answer.ReplyStatus() == kRemoteCacheDone) return true;
  if (answer.ReplyStatus() == kRemoteCacheNone) return false;
  answer.ThrowFailure();
}

void InternalRemoteCacheClient::ClearCache() {
  Answer answer = Request(RemoteCachePackageType::Clear, std::nullopt);
  answer.ThrowIfOvertime();
  if (answer.Status != WaitDataStatus::SetRunning)
    throw CorvaneException(StatusText(CorvaneStatus::UnknownError));
  if (answer.ReplyStatus() != kRemoteCacheDone) answer.ThrowFailure();
}

}  // namespace Corvane
