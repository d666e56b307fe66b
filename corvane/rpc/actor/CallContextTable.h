#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <corvane/rpc/servers/CorvaneRpcCallContext.h>

namespace Corvane {

/// Who made a call: its sign and, for a call relayed by the service, the client it came from
/// (none for the direct peer). Every relayed caller counts its own signs, so the sign alone
/// does not tell two calls apart.
struct CallKey {
  int64_t Sign = 0;
  std::optional<std::string> Origin;

  friend bool operator<(const CallKey& a, const CallKey& b) {
    return a.Sign != b.Sign ? a.Sign < b.Sign : a.Origin < b.Origin;
  }
};

/// The calls a connection is executing for its peer, so that a cancel record or a close reaches
/// their tokens. Safe to use from any thread; tokens are stopped outside the lock, since a stop
/// runs the method's own callbacks.
class CallContextTable {
 public:
  /// False (and nothing is added) when the key is taken.
  bool Add(const CallKey& key, const std::shared_ptr<CorvaneRpcCallContext>& context);
  /// Removes the entry only while it holds `context`.
  void Remove(const CallKey& key, const CorvaneRpcCallContext& context);
  /// Stops the token of the call under `key`; false when there is none.
  bool Cancel(const CallKey& key);
  /// Removes every call and stops its token.
  void CancelAll();

 private:
  std::mutex m_mutex;
  std::map<CallKey, std::shared_ptr<CorvaneRpcCallContext>> m_contexts;
};

}  // namespace Corvane
