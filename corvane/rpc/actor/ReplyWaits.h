#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>

#include <corvane/buffers/packages/RouterPackage.h>
#include <corvane/core/waits/WaitHandlePool.h>

namespace Corvane {

/// The requests of one connection that wait for their replies, over a WaitHandlePool. Each
/// request says which reply it accepts, because the peer chooses every sign it sends: a reply
/// must have the expected response number, and its router header must fit the request (a direct
/// request takes only a reply with Route clear; a routed one only a reply with Route set from the
/// client it was sent to). The first fitting reply wins; later ones are dropped.
///
/// Safe to use from any thread. A Pending lives on its requester's stack and must end before
/// this object.
class ReplyWaits {
 public:
  /// The receive path holds, after delivering a reply that asked for it, until its requester
  /// releases it, at most this long.
  static constexpr std::chrono::milliseconds kLongestHold{3000};

  /// What a request accepts as its reply.
  struct Expectation {
    int16_t ResponseProtocol = 0;
    /// The request was sent with Route set, to TargetId.
    bool Routed = false;
    std::optional<std::string> TargetId;
    /// The receive path holds after delivering the reply (the handshake's, so that no later
    /// message is handled before the connection has its ID).
    bool HoldsReceivePath = false;
  };

  class Hold;

  /// One waiting request. Ending it releases a hold and gives the waiter back.
  class Pending {
   public:
    Pending(const Pending&) = delete;
    Pending& operator=(const Pending&) = delete;
    ~Pending();

    int64_t Sign() const { return m_sign; }
    /// Ends the wait as Canceled when `token` is stopped, at once if it already is.
    void SetCancellationToken(std::stop_token token) { m_waitData->SetCancellationToken(std::move(token)); }
    /// Ends the wait with Canceled unless a reply has been taken for it already; a reply that
    /// comes later is ignored.
    void Cancel();
    /// SetRunning (a reply came), Overtime, Canceled (a stop or the connection closed) or Disposed.
    WaitDataStatus Wait(std::chrono::milliseconds timeout) { return m_waitData->Wait(timeout); }
    /// True once the wait has its outcome (a reply, a cancel or a close), which Wait then returns
    /// at once.
    bool HasOutcome() const { return m_waitData->Status() != WaitDataStatus::Default; }
    /// The reply once Wait gave SetRunning. ProtocolException when there is none of that type.
    template <class R>
    std::shared_ptr<R> Reply() const {
      std::shared_ptr<R> reply =
          m_waitData->Status() == WaitDataStatus::SetRunning ? m_waitData->WaitResultAs<R>() : nullptr;
      if (!reply) ThrowNoReply();
      return reply;
    }
    /// Lets a held receive path go on now.
    void Release();

   private:
    friend class ReplyWaits;
    [[noreturn]] static void ThrowNoReply();
    Pending(ReplyWaits& waits, std::shared_ptr<PooledWaitData> waitData, int64_t sign,
            std::shared_ptr<Hold> hold);

    ReplyWaits& m_waits;
    WaitDataGuard m_waitData;
    int64_t m_sign;
    std::shared_ptr<Hold> m_hold;
  };

  /// Registers `request` under the next sign (negative with `reverseSign`, for calls relayed to
  /// another client), which it receives.
  Pending Expect(std::shared_ptr<IWaitResult> request, Expectation expectation, bool reverseSign = false);

  /// Hands a received reply to its request. `header` is the reply's router header, null for the
  /// records that have none. False when no waiting request accepts it. When the request asked
  /// the receive path to hold, the hold is returned in `hold`.
  bool Deliver(int16_t protocol, std::shared_ptr<IWaitResult> reply, const RouterPackage* header,
               std::shared_ptr<Hold>* hold = nullptr);
  /// Waits until the requester releases `hold`, at most kLongestHold.
  static void WaitReleased(const Hold& hold);

  /// True while some request of this connection waits for its reply.
  bool HasWaiting() const;
  /// Wakes every waiting request with Canceled.
  void CancelAll() { m_pool.CancelAll(); }
  /// Wakes every waiting request with Disposed; later requests end at once, Disposed.
  void Dispose() { m_pool.Dispose(); }

 private:
  struct Entry {
    Expectation Expected;
    bool Answered = false;
    std::shared_ptr<Hold> HoldAfterDelivery;
  };

  static bool Fits(const Expectation& expected, int16_t protocol, const RouterPackage* header);
  void Forget(int64_t sign);
  /// Takes the entry of `sign` out of delivery unless a reply was taken for it; true when it did.
  bool Withdraw(int64_t sign);

  WaitHandlePool m_pool;
  mutable std::mutex m_mutex;  // guards m_entries
  std::unordered_map<int64_t, Entry> m_entries;
};

/// A latch between a requester and the receive path that delivered its reply.
class ReplyWaits::Hold {
 public:
  void Release();
  /// False when `timeout` passed first.
  bool WaitReleased(std::chrono::milliseconds timeout) const;

 private:
  mutable std::mutex m_mutex;
  mutable std::condition_variable m_released;
  bool m_isReleased = false;
};

}  // namespace Corvane
