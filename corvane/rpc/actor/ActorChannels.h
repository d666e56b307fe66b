#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <unordered_map>

namespace Corvane {

class Channel;
class ChannelPackage;
class MessageBody;
class ReplyWaits;
class RpcActor;
class RpcDispatcher;
class WaitCreateChannelPackage;

/// The channels of one connection (protocols -100, -1100 and -101): opening them, the table of
/// open channels by ID, and the delivery of the peer's channel packages.
///
/// Opening: the creator asks the peer (-100) to register the ID; the peer answers (-1100) and
/// keeps a channel that its owner takes with TrySubscribe. The creator's channel is registered
/// on the receive path as the accepting reply is matched, so data the peer sends right after its
/// reply finds it. A relayed channel has the other client's ID as TargetId; it accepts only
/// packages relayed from that client, and a direct channel only unrelayed ones.
///
/// Safe to use from any thread. The lock guards the tables only: no wait, send or channel call
/// happens under it.
class ActorChannels {
 public:
  static constexpr std::chrono::milliseconds kCreateTimeout{10000};

  ActorChannels(RpcActor& actor, ReplyWaits& waits);
  ~ActorChannels();

  void Register(RpcDispatcher& dispatcher);

  /// Opens a channel to the peer, or through the service to `targetId`; with no `id`, the ID is
  /// drawn at random and the peer may pick another. CorvaneException "ID为{0}的通道已存在。" when
  /// `id` is open here (nothing is sent) or at the peer; TimeoutException "操作超时" without an
  /// answer within kCreateTimeout; ClientNotFindException when the service has no such client;
  /// RpcException with the status text for another refusal; CorvaneException "未知错误" when
  /// the connection closes meanwhile or the peer's ID is taken here.
  std::shared_ptr<Channel> Create(const std::optional<std::string>& targetId, std::optional<int32_t> id);
  bool Exists(int32_t id) const;
  /// The open channel `id` when nobody has taken it yet; it is then taken.
  std::shared_ptr<Channel> TrySubscribe(int32_t id);
  /// The connection closed: every open channel ends as Disposed and its waiters wake. The
  /// channels stay in the table, so that readers can drain them.
  void EndAll();

  /// Sends a package of one of this connection's channels, from this connection's ID; with
  /// `withData`, `data` is its Data.
  void Send(ChannelPackage& package, std::span<const uint8_t> data, bool withData);
  /// Removes `id` from the table while it holds `channel`.
  void Remove(int32_t id, const Channel& channel);

 private:
  // A request of this end waiting for its reply; the receive path registers the channel in it.
  struct Creation {
    std::optional<std::string> TargetId;
    std::shared_ptr<Channel> Registered;
  };
  class CreationGuard;

  /// A new channel in the table under `id`, which must be free; its idle check is not started.
  std::shared_ptr<Channel> RegisterLocked(std::optional<std::string> targetId, int32_t id, bool taken);
  int32_t FreshIdLocked();
  std::shared_ptr<Channel> TakeCreated(int64_t sign);
  [[noreturn]] static void ThrowRefused(const WaitCreateChannelPackage& reply,
                                        const std::optional<std::string>& targetId, int32_t id);

  void OnRequest(const MessageBody& message);
  void OnResponse(const MessageBody& message);
  void OnPackage(const MessageBody& message);
  void Answer(WaitCreateChannelPackage& request, uint8_t status);
  void AnswerMissingTarget(const MessageBody& message, std::optional<std::string> reason);

  RpcActor& m_actor;
  ReplyWaits& m_waits;
  mutable std::mutex m_mutex;  // guards the fields below
  std::unordered_map<int32_t, std::shared_ptr<Channel>> m_channels;
  std::unordered_map<int64_t, Creation> m_creations;
  std::mt19937 m_random;
};

}  // namespace Corvane
