#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <tuple>

#include <corvane/core/TimerService.h>
#include <corvane/rpc/transfer/TransferPeer.h>

namespace Corvane {

/// The final acknowledgements (-509) that a pushing end receives, kept for `retention` under
/// the transfer's code and the end that sent them, until the pusher takes its own. An
/// acknowledgement from any other end never reaches a pusher. Safe to use from any thread.
/// Create it with std::make_shared: the expiries hold it weakly.
class PushAckTable : public std::enable_shared_from_this<PushAckTable> {
 public:
  static constexpr std::chrono::milliseconds kDefaultRetention{10000};

  struct Ack {
    uint8_t Status = 0;
    std::optional<std::string> Message;
  };
  enum class End { Received, Timeout, Stopped, Closed };

  explicit PushAckTable(std::chrono::milliseconds retention = kDefaultRetention) : m_retention(retention) {}
  ~PushAckTable();
  PushAckTable(const PushAckTable&) = delete;
  PushAckTable& operator=(const PushAckTable&) = delete;

  /// Keeps `ack` of transfer `code` from `from`, replacing an earlier one of the same end.
  void Keep(int32_t code, const TransferPeer& from, Ack ack);
  /// Waits at most `timeout` for the acknowledgement of `code` from `from` and takes it. Ends
  /// early when `token` stops or `closed` turns true (checked whenever WakeAll runs).
  End Take(int32_t code, const TransferPeer& from, std::chrono::milliseconds timeout,
           const std::stop_token& token, const std::function<bool()>& closed, Ack& ack);
  /// Lets every waiter look at `closed` again.
  void WakeAll();

 private:
  using Key = std::tuple<int32_t, bool, std::string>;
  struct Entry {
    Ack Value;
    TimerService::Id Expiry = 0;
    uint64_t Serial = 0;
  };

  static Key KeyOf(int32_t code, const TransferPeer& from);
  void Expire(const Key& key, uint64_t serial);

  const std::chrono::milliseconds m_retention;
  std::mutex m_mutex;  // guards the fields below
  std::condition_variable m_changed;
  std::map<Key, Entry> m_entries;
  uint64_t m_nextSerial = 1;
};

}  // namespace Corvane
