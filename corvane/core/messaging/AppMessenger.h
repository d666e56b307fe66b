#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/Value.h>
#include <corvane/core/messaging/MessageExceptions.h>
#include <corvane/core/messaging/MessageInstance.h>
#include <corvane/core/tasks/EasyTask.h>

namespace Corvane {

/// Lets parts of an application call each other by a text token: receivers register under a
/// token (see AppMessengerExtensions.h), and a send calls every live receiver of the token, one
/// after the other on a pool thread, with the same arguments. Objects are held weakly: a receiver
/// whose object is gone is skipped and dropped by the next send of its token, which leaves the
/// token registered (CanSendMessage stays true) even when no receiver is left.
///
/// A receiver's failure (an exception, a wrong parameter list, a failing task) is swallowed and the
/// others are still called. Receivers run without the registry's lock, so they may register,
/// remove or send on the same messenger. Every member may be called from any thread. The pool work
/// of a send keeps what it needs, so a messenger may be dropped while its sends run.
class AppMessenger {
 public:
  AppMessenger();

  /// The process-wide messenger; made on first use, never destroyed.
  static AppMessenger& Default();

  /// Whether a token may have more than one live receiver; false by default.
  bool AllowMultiple() const { return m_allowMultiple.load(std::memory_order_relaxed); }
  void SetAllowMultiple(bool value) { m_allowMultiple.store(value, std::memory_order_relaxed); }

  /// Registers a receiver under `token`, after the token's others. MessageRegisteredException, and
  /// nothing changed, when the token has a live receiver and AllowMultiple() is false.
  void Add(const std::string& token, std::shared_ptr<MessageInstance> messageInstance);
  /// True while the token is registered, whether or not its receivers live.
  bool CanSendMessage(const std::string& token) const;
  /// Every registered token, in the order of first registration.
  std::vector<std::string> GetAllMessage() const;
  /// Removes the token and its receivers; nothing happens for an unknown token.
  void Remove(const std::string& token);
  /// Removes every receiver whose live object is `messageObject` itself, then every token left
  /// without receivers.
  void Remove(const IMessageObject& messageObject);
  void Clear();

  /// Calls the receivers of `token` with `parameters` (each receiver gets its own copy). The task
  /// completes when the last has returned (a receiver's task is waited for), and fails with
  /// MessageNotFoundException when the token is not registered.
  Task<void> SendAsync(const std::string& token, std::vector<Value> parameters = {});
  /// The same; the task's value is what the receiver last in the list returned, or T's default when
  /// that receiver is gone, failed or returned something else.
  template <class T>
  Task<T> SendAsync(const std::string& token, std::vector<Value> parameters = {}) {
    auto delivery = Prepare(token, std::move(parameters));
    if (!delivery) return Task<T>::FromException(NotFound(token));
    return EasyTask::Run([delivery = std::move(delivery)] {
      Value last = delivery->Run();
      const T* value = last.TryAs<T>();
      return value != nullptr ? T(*value) : T{};
    });
  }

 private:
  struct Registry;

  // One send: the receivers as they were when it began, and what to call them with.
  class Delivery {
   public:
    Delivery(std::weak_ptr<Registry> registry, std::string token,
             std::vector<std::shared_ptr<MessageInstance>> receivers, std::vector<Value> parameters);
    /// Calls every receiver, then drops the dead ones; the last receiver's result, or null.
    Value Run() const;

   private:
    std::weak_ptr<Registry> m_registry;
    std::string m_token;
    std::vector<std::shared_ptr<MessageInstance>> m_receivers;
    std::vector<Value> m_parameters;
  };

  /// The send of `token`; null when the token is not registered.
  std::shared_ptr<const Delivery> Prepare(const std::string& token, std::vector<Value> parameters) const;
  static std::exception_ptr NotFound(const std::string& token);

  std::shared_ptr<Registry> m_registry;
  std::atomic<bool> m_allowMultiple{false};
};

}  // namespace Corvane
