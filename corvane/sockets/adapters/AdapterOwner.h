#pragma once
// What the TCP and UDP adapter bases share: the weak back reference to the endpoint that installed
// the adapter (an adapter never keeps its endpoint alive), and the guard of the receive entry.

#include <memory>
#include <mutex>
#include <string>

#include <corvane/core/Exceptions.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/sockets/adapters/AdapterTexts.h>

namespace Corvane::detail {

/// `TOwner` offers `std::shared_ptr<ILog> Logger() const`. Safe to use from any thread.
template <class TOwner>
class AdapterOwner {
 public:
  /// Binds once for life: InvalidOperationException (AdapterTexts::kAlreadyBound) on a second call,
  /// ArgumentNullException for an absent owner.
  void Bind(std::weak_ptr<TOwner> owner) {
    if (owner.expired()) throw ArgumentNullException("owner");
    std::lock_guard lock(m_mutex);
    if (m_bound) throw InvalidOperationException(AdapterTexts::kAlreadyBound);
    m_owner = std::move(owner);
    m_bound = true;
  }

  bool IsBound() const {
    std::lock_guard lock(m_mutex);
    return m_bound;
  }

  /// The owner while it is alive, else null.
  std::shared_ptr<TOwner> Get() const {
    std::lock_guard lock(m_mutex);
    return m_owner.lock();
  }

  /// Writes `message` at level Error to the owner's logger, when both are there.
  void LogError(const void* source, const std::string& message) const {
    auto owner = Get();
    if (!owner) return;
    if (auto logger = owner->Logger()) Error(*logger, source, message);
  }

 private:
  mutable std::mutex m_mutex;
  std::weak_ptr<TOwner> m_owner;
  bool m_bound = false;
};

/// Runs `receive`; any failure becomes `onError(message)`, and a failure of that is swallowed, so
/// the receive path never fails its caller.
template <class Receive, class OnError>
void GuardReceive(Receive&& receive, OnError&& onError) noexcept {
  try {
    receive();
  } catch (...) {
    try {
      onError(ExceptionMessage(std::current_exception()));
    } catch (...) {
    }
  }
}

}  // namespace Corvane::detail
