#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include <corvane/core/Exceptions.h>

namespace Corvane {

/// Names one subscription of an Event, for removing it later. A default token names nothing.
/// Tokens are unique in the process, so a token never removes a subscription of another event.
struct EventToken {
  uint64_t Id = 0;

  bool IsValid() const { return Id != 0; }
  friend bool operator==(const EventToken&, const EventToken&) = default;
};

template <class Signature>
class Event;

/// A multicast event or hook of a socket component: subscribers are called in subscription order.
/// For a hook (a result other than void) every subscriber runs and the last one's result decides.
///
/// Safe to use from any thread. Invoke calls a snapshot of the subscribers taken at its start,
/// outside the event's lock, so a subscriber may add or remove subscriptions (also its own) while
/// it runs; those changes count from the next Invoke. A subscriber that throws ends the Invoke and
/// its exception reaches the component that raised it. Subscribers that keep the component capture
/// it weakly: the component owns its events.
template <class R, class... Args>
class Event<R(Args...)> {
 public:
  using Handler = std::function<R(Args...)>;
  /// What Invoke returns: nothing for an event; for a hook, the last result, or none when nobody
  /// is subscribed.
  using InvokeResult = std::conditional_t<std::is_void_v<R>, void, std::optional<R>>;

  Event() = default;
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;

  /// Subscribes `handler`. ArgumentNullException ("handler") for an empty function.
  EventToken Add(Handler handler) {
    if (!handler) throw ArgumentNullException("handler");
    EventToken token{NextId()};
    std::lock_guard lock(m_mutex);
    auto handlers = std::make_shared<List>(m_handlers ? *m_handlers : List());
    handlers->push_back({token, std::move(handler)});
    Replace(std::move(handlers));
    return token;
  }

  /// Ends the subscription; false when the token names none of this event.
  bool Remove(EventToken token) {
    std::lock_guard lock(m_mutex);
    if (!m_handlers) return false;
    auto handlers = std::make_shared<List>();
    for (const auto& entry : *m_handlers) {
      if (entry.Token != token) handlers->push_back(entry);
    }
    if (handlers->size() == m_handlers->size()) return false;
    Replace(std::move(handlers));
    return true;
  }

  void Clear() {
    std::lock_guard lock(m_mutex);
    Replace(nullptr);
  }

  bool Empty() const { return m_count.load(std::memory_order_acquire) == 0; }
  size_t Count() const { return m_count.load(std::memory_order_acquire); }

  /// Calls every subscriber with `args`.
  InvokeResult Invoke(Args... args) const {
    std::shared_ptr<const List> handlers = Snapshot();
    if constexpr (std::is_void_v<R>) {
      if (!handlers) return;
      for (const auto& entry : *handlers) entry.Function(args...);
    } else {
      std::optional<R> result;
      if (!handlers) return result;
      for (const auto& entry : *handlers) result = entry.Function(args...);
      return result;
    }
  }

 private:
  struct Entry {
    EventToken Token;
    Handler Function;
  };
  using List = std::vector<Entry>;

  static uint64_t NextId() {
    static std::atomic<uint64_t> next{0};
    return ++next;
  }

  std::shared_ptr<const List> Snapshot() const {
    if (Empty()) return nullptr;  // the common case on receive paths: no lock
    std::lock_guard lock(m_mutex);
    return m_handlers;
  }

  void Replace(std::shared_ptr<const List> handlers) {
    m_count.store(handlers ? handlers->size() : 0, std::memory_order_release);
    m_handlers = handlers && !handlers->empty() ? std::move(handlers) : nullptr;
  }

  mutable std::mutex m_mutex;
  std::shared_ptr<const List> m_handlers;
  std::atomic<size_t> m_count{0};
};

}  // namespace Corvane
