#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/interfaces/IRequestInfo.h>

namespace Corvane {

/// Which directions of a send-then-wait exchange go through the client's data-handling adapter.
enum class AdapterFilter : int32_t {
  /// The request is framed by the adapter; the reply is the first message the adapter yields.
  AllAdapter = 0,
  /// The request is framed by the adapter; the reply is the first raw receive, which the adapter
  /// never sees.
  SendAdapter = 1,
  /// The request goes out raw; the reply is the first message the adapter yields.
  WaitAdapter = 2,
  /// Raw both ways.
  NoneAll = 3,
};

/// Copies a request object that an adapter yields, for a reply that outlives the receive path;
/// null when it cannot.
using RequestInfoCopier = std::function<std::shared_ptr<IRequestInfo>(const IRequestInfo& requestInfo)>;

/// A copier for requests of type TRequest (copy-constructible); other requests give null.
template <class TRequest>
RequestInfoCopier CopyRequestInfoAs() {
  return [](const IRequestInfo& requestInfo) -> std::shared_ptr<IRequestInfo> {
    const auto* typed = dynamic_cast<const TRequest*>(&requestInfo);
    return typed ? std::make_shared<TRequest>(*typed) : nullptr;
  };
}

/// How a waiting client runs its exchanges. Safe to change from any thread; an exchange reads the
/// options once, when it begins.
class WaitingOptions {
 public:
  /// The options as one exchange reads them.
  struct Values {
    Corvane::AdapterFilter AdapterFilter = Corvane::AdapterFilter::AllAdapter;
    bool BreakTrigger = false;
    std::optional<IPHost> RemoteIPHost;
    bool ThrowBreakException = true;
    RequestInfoCopier CopyRequestInfo;
  };

  Values Snapshot() const {
    std::lock_guard lock(m_mutex);
    return m_values;
  }

  /// AllAdapter.
  Corvane::AdapterFilter AdapterFilter() const { return Snapshot().AdapterFilter; }
  WaitingOptions& SetAdapterFilter(Corvane::AdapterFilter value) {
    return Change([&](Values& values) { values.AdapterFilter = value; });
  }
  /// False. True: a TCP disconnect ends the wait at once.
  bool BreakTrigger() const { return Snapshot().BreakTrigger; }
  WaitingOptions& SetBreakTrigger(bool value) {
    return Change([&](Values& values) { values.BreakTrigger = value; });
  }
  /// None. For a UDP session: where the request goes, in place of the session's default.
  std::optional<IPHost> RemoteIPHost() const { return Snapshot().RemoteIPHost; }
  WaitingOptions& SetRemoteIPHost(std::optional<IPHost> value) {
    return Change([&](Values& values) { values.RemoteIPHost = std::move(value); });
  }
  /// True: a wait that a disconnect ended fails; false: it gives the empty reply.
  bool ThrowBreakException() const { return Snapshot().ThrowBreakException; }
  WaitingOptions& SetThrowBreakException(bool value) {
    return Change([&](Values& values) { values.ThrowBreakException = value; });
  }
  /// None: replies carry no request object, since the adapter's lives only while it is delivered.
  RequestInfoCopier CopyRequestInfo() const { return Snapshot().CopyRequestInfo; }
  WaitingOptions& SetCopyRequestInfo(RequestInfoCopier value) {
    return Change([&](Values& values) { values.CopyRequestInfo = std::move(value); });
  }

 private:
  template <class F>
  WaitingOptions& Change(F&& change) {
    std::lock_guard lock(m_mutex);
    change(m_values);
    return *this;
  }

  mutable std::mutex m_mutex;
  Values m_values;
};

}  // namespace Corvane
