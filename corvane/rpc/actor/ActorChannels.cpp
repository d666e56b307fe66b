#include <corvane/rpc/actor/ActorChannels.h>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/rpc/actor/ReplyWaits.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/actor/RpcDispatcher.h>
#include <corvane/rpc/actor/SendRecord.h>
#include <corvane/rpc/channels/Channel.h>
#include <corvane/rpc/channels/ChannelPackage.h>
#include <corvane/rpc/channels/WaitCreateChannelPackage.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/messages/PayloadReader.h>
#include <corvane/sockets/ClientNotFindException.h>

namespace Corvane {

namespace {

using U = CorvaneRpcUtility;

constexpr const char* kTimeoutText = "操作超时";
// Room for the header and the fields of a package around its data.
constexpr size_t kPackageRoom = 1024;

std::string ExistedText(int32_t id) {
  return StringResStore::GetDescription(CorvaneStatus::ChannelExisted, {id});
}

[[noreturn]] void ThrowUnknown() {
  throw CorvaneException(StringResStore::GetDescription(CorvaneStatus::UnknownError));
}

// A relayed channel hears only its other client, through the service; a direct one only its peer.
bool Accepts(const Channel& channel, const ChannelPackage& package) {
  if (!HasValue(channel.TargetId())) return !package.Route();
  return package.Route() && package.SourceId() == channel.TargetId();
}

}  // namespace

/// Keeps a request's entry while its creator waits; the entry's channel, when the creator did not
/// take it, is dropped with it.
class ActorChannels::CreationGuard {
 public:
  CreationGuard(ActorChannels& owner, int64_t sign, const std::optional<std::string>& targetId)
      : m_owner(owner), m_sign(sign) {
    std::lock_guard lock(m_owner.m_mutex);
    m_owner.m_creations[m_sign] = Creation{targetId, nullptr};
  }
  ~CreationGuard() {
    std::shared_ptr<Channel> untaken;
    {
      // Taken and erased in one step, so that the receive path cannot register into the entry
      // after it was looked at.
      std::lock_guard lock(m_owner.m_mutex);
      auto creation = m_owner.m_creations.find(m_sign);
      untaken = std::move(creation->second.Registered);
      m_owner.m_creations.erase(creation);
    }
    if (untaken) untaken->Dispose();
  }
  CreationGuard(const CreationGuard&) = delete;
  CreationGuard& operator=(const CreationGuard&) = delete;

 private:
  ActorChannels& m_owner;
  int64_t m_sign;
};

ActorChannels::ActorChannels(RpcActor& actor, ReplyWaits& waits)
    : m_actor(actor), m_waits(waits), m_random(std::random_device{}()) {}

ActorChannels::~ActorChannels() = default;

void ActorChannels::Register(RpcDispatcher& dispatcher) {
  RoutingRule checked{
      RoutingRule::Kind::Checked, "createchannel",
      [this](const MessageBody& request, CorvaneStatus status, std::optional<std::string> reason) {
        WaitCreateChannelPackage answer = ReadRecord<WaitCreateChannelPackage>(request.Payload());
        answer.SetMessage(std::move(reason));
        Answer(answer, ToValue(status));
      }};
  dispatcher.Handle(
      U::P_100_CreateChannel_Request, [this](const MessageBody& message) { OnRequest(message); },
      std::move(checked));
  dispatcher.Handle(U::P_1100_CreateChannel_Response,
                    [this](const MessageBody& message) { OnResponse(message); },
                    {RoutingRule::Kind::Unchecked});
  RoutingRule unchecked{RoutingRule::Kind::Unchecked};
  unchecked.Answer = [this](const MessageBody& message, CorvaneStatus, std::optional<std::string> reason) {
    AnswerMissingTarget(message, std::move(reason));
  };
  dispatcher.Handle(
      U::P_101_ChannelPackage, [this](const MessageBody& message) { OnPackage(message); },
      std::move(unchecked));
}

// ---- the creating end ----

std::shared_ptr<Channel> ActorChannels::Create(const std::optional<std::string>& targetId,
                                               std::optional<int32_t> id) {
  auto request = std::make_shared<WaitCreateChannelPackage>();
  {
    std::lock_guard lock(m_mutex);
    if (id && m_channels.contains(*id)) throw CorvaneException(ExistedText(*id));
    request->SetChannelID(id ? *id : FreshIdLocked());
  }
  const bool routed = HasValue(targetId);
  request->SetRandom(!id.has_value());
  request->SetRoute(routed);
  request->SetSourceId(m_actor.ID());
  request->SetTargetId(targetId);
  ReplyWaits::Pending pending = m_waits.Expect(
      request,
      {.ResponseProtocol = U::P_1100_CreateChannel_Response, .Routed = routed, .TargetId = targetId});
  CreationGuard creation(*this, pending.Sign(), targetId);
  SendRecord(m_actor, U::P_100_CreateChannel_Request, *request);

  switch (pending.Wait(kCreateTimeout)) {
    case WaitDataStatus::SetRunning:
      break;
    case WaitDataStatus::Overtime:
      throw TimeoutException(kTimeoutText);
    default:
      ThrowUnknown();
  }
  std::shared_ptr<WaitCreateChannelPackage> reply = pending.Reply<WaitCreateChannelPackage>();
  if (reply->Status() != ToValue(CorvaneStatus::Success))
    ThrowRefused(*reply, targetId, request->ChannelID());
  std::shared_ptr<Channel> channel = TakeCreated(pending.Sign());
  // The receive path found the peer's ID taken here.
  if (!channel) ThrowUnknown();
  return channel;
}

void ActorChannels::ThrowRefused(const WaitCreateChannelPackage& reply,
                                 const std::optional<std::string>& targetId, int32_t id) {
  const CorvaneStatus status = ToStatus(reply.Status());
  if (status == CorvaneStatus::ClientNotFind) throw ClientNotFindException(targetId.value_or(std::string()));
  if (status == CorvaneStatus::ChannelExisted) throw CorvaneException(ExistedText(id));
  throw CorvaneException(StringResStore::GetDescription(status, {reply.Message()}));
}

std::shared_ptr<Channel> ActorChannels::TakeCreated(int64_t sign) {
  std::lock_guard lock(m_mutex);
  auto creation = m_creations.find(sign);
  if (creation == m_creations.end()) return nullptr;
  return std::move(creation->second.Registered);
}

void ActorChannels::OnResponse(const MessageBody& message) {
  auto reply =
      std::make_shared<WaitCreateChannelPackage>(ReadRecord<WaitCreateChannelPackage>(message.Payload()));
  std::shared_ptr<Channel> registered;
  if (reply->Status() == ToValue(CorvaneStatus::Success)) {
    // Registered before the creator wakes, and before the next message of the peer is handled.
    std::unique_lock lock(m_mutex);
    auto creation = m_creations.find(reply->Sign());
    if (creation != m_creations.end() && !creation->second.Registered &&
        !m_channels.contains(reply->ChannelID())) {
      registered = RegisterLocked(creation->second.TargetId, reply->ChannelID(), true);
      creation->second.Registered = registered;
      lock.unlock();
      registered->StartIdleCheck();
    }
  }
  const RouterPackage& header = *reply;
  if (m_waits.Deliver(message.Protocol(), reply, &header) || !registered) return;
  // Nobody took this reply (the creator gave up, or it did not come from where the request went).
  {
    std::lock_guard lock(m_mutex);
    auto creation = m_creations.find(reply->Sign());
    if (creation == m_creations.end() || creation->second.Registered != registered) return;
    creation->second.Registered.reset();
  }
  registered->Dispose();
}

// ---- the registering end ----

void ActorChannels::OnRequest(const MessageBody& message) {
  WaitCreateChannelPackage request = ReadRecord<WaitCreateChannelPackage>(message.Payload());
  std::optional<std::string> peer = request.Route() ? request.SourceId() : request.TargetId();
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(m_mutex);
    int32_t id = request.ChannelID();
    const bool taken = m_channels.contains(id);
    if (taken && request.Random()) id = FreshIdLocked();
    if (!taken || request.Random()) {
      channel = RegisterLocked(std::move(peer), id, false);
      request.SetChannelID(id);
    }
  }
  if (channel) channel->StartIdleCheck();
  Answer(request, ToValue(channel ? CorvaneStatus::Success : CorvaneStatus::ChannelExisted));
}

void ActorChannels::Answer(WaitCreateChannelPackage& request, uint8_t status) {
  request.SetStatus(status);
  request.SwitchId();
  SendRecord(m_actor, U::P_1100_CreateChannel_Response, request);
}

// ---- the table ----

std::shared_ptr<Channel> ActorChannels::RegisterLocked(std::optional<std::string> targetId, int32_t id,
                                                       bool taken) {
  // Channels hold the actor weakly, through this part of it.
  std::shared_ptr<ActorChannels> self(m_actor.shared_from_this(), this);
  std::shared_ptr<Channel> channel = Channel::Make(self, std::move(targetId), id, taken);
  m_channels.emplace(id, channel);
  return channel;
}

int32_t ActorChannels::FreshIdLocked() {
  std::uniform_int_distribution<int32_t> ids(1, std::numeric_limits<int32_t>::max());
  int32_t id = ids(m_random);
  // Ends at once in practice: the table holds a vanishing share of the IDs.
  while (m_channels.contains(id)) id = ids(m_random);
  return id;
}

bool ActorChannels::Exists(int32_t id) const {
  std::lock_guard lock(m_mutex);
  return m_channels.contains(id);
}

std::shared_ptr<Channel> ActorChannels::TrySubscribe(int32_t id) {
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(m_mutex);
    auto entry = m_channels.find(id);
    if (entry == m_channels.end()) return nullptr;
    channel = entry->second;
  }
  return channel->TrySubscribe() ? channel : nullptr;
}

void ActorChannels::EndAll() {
  std::vector<std::shared_ptr<Channel>> channels;
  {
    std::lock_guard lock(m_mutex);
    channels.reserve(m_channels.size());
    for (const auto& [id, channel] : m_channels) channels.push_back(channel);
  }
  for (const auto& channel : channels) channel->EndByClose();
}

void ActorChannels::Remove(int32_t id, const Channel& channel) {
  std::shared_ptr<Channel> removed;
  std::lock_guard lock(m_mutex);
  auto entry = m_channels.find(id);
  if (entry == m_channels.end() || entry->second.get() != &channel) return;
  // Released after the lock: it may be the last reference.
  removed = std::move(entry->second);
  m_channels.erase(entry);
}

// ---- packages ----

void ActorChannels::OnPackage(const MessageBody& message) {
  ChannelPackage package = ReadRecord<ChannelPackage>(message.Payload());
  std::shared_ptr<Channel> channel;
  {
    std::lock_guard lock(m_mutex);
    auto entry = m_channels.find(package.ChannelId());
    if (entry == m_channels.end()) return;
    channel = entry->second;
  }
  if (Accepts(*channel, package)) channel->ReceivedData(std::move(package));
}

void ActorChannels::AnswerMissingTarget(const MessageBody& message, std::optional<std::string> reason) {
  ChannelPackage answer = ReadRecord<ChannelPackage>(message.Payload());
  answer.SetMessage(std::move(reason));
  answer.SwitchId();
  answer.SetDataType(ChannelDataType::DisposeOrder);
  answer.SetRunNow(true);
  // An end order carries no data; the chunk does not go back.
  answer.SetData(std::nullopt);
  SendRecord(m_actor, U::P_101_ChannelPackage, answer);
}

void ActorChannels::Send(ChannelPackage& package, std::span<const uint8_t> data, bool withData) {
  package.SetSourceId(m_actor.ID());
  const size_t size = (withData ? data.size() : static_cast<size_t>(package.Size())) + kPackageRoom;
  ByteBlock block(static_cast<int32_t>(std::min<size_t>(size, std::numeric_limits<int32_t>::max())));
  if (withData) {
    package.PackageWith(block, data);
  } else {
    package.Package(block);
  }
  m_actor.Send(U::P_101_ChannelPackage, block.Span());
}

}  // namespace Corvane
