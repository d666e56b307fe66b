#include <corvane/core/messaging/AppMessenger.h>

#include <algorithm>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

#include <corvane/core/collections/LockScope.h>
#include <corvane/core/messaging/MessageExceptions.h>
#include <corvane/core/results/CorvaneStatus.h>
#include <corvane/core/results/StringResStore.h>

namespace Corvane {

using Receivers = std::vector<std::shared_ptr<MessageInstance>>;

struct AppMessenger::Registry {
  mutable std::shared_mutex lock;
  std::vector<std::string> order;
  std::unordered_map<std::string, Receivers> tokens;

  void Erase(const std::string& token) {
    tokens.erase(token);
    order.erase(std::remove(order.begin(), order.end(), token), order.end());
  }
};

AppMessenger::AppMessenger() : m_registry(std::make_shared<Registry>()) {}

AppMessenger& AppMessenger::Default() {
  static auto* instance = new AppMessenger();  // lives for the process
  return *instance;
}

void AppMessenger::Add(const std::string& token, std::shared_ptr<MessageInstance> messageInstance) {
  if (!messageInstance) throw ArgumentNullException("messageInstance");
  WriteLock locked(m_registry->lock);
  auto found = m_registry->tokens.find(token);
  if (found == m_registry->tokens.end()) {
    m_registry->tokens.emplace(token, Receivers{std::move(messageInstance)});
    m_registry->order.push_back(token);
    return;
  }
  Receivers& receivers = found->second;
  // A receiver whose object is gone holds no claim on its token.
  std::erase_if(receivers, [](const auto& receiver) { return !receiver->IsAlive(); });
  if (!receivers.empty() && !AllowMultiple()) {
    throw MessageRegisteredException(StringResStore::GetDescription(CorvaneStatus::TokenExisted, {token}));
  }
  receivers.push_back(std::move(messageInstance));
}

bool AppMessenger::CanSendMessage(const std::string& token) const {
  ReadLock locked(m_registry->lock);
  return m_registry->tokens.contains(token);
}

std::vector<std::string> AppMessenger::GetAllMessage() const {
  ReadLock locked(m_registry->lock);
  return m_registry->order;
}

void AppMessenger::Remove(const std::string& token) {
  WriteLock locked(m_registry->lock);
  m_registry->Erase(token);
}

void AppMessenger::Remove(const IMessageObject& messageObject) {
  WriteLock locked(m_registry->lock);
  std::vector<std::string> emptied;
  for (auto& [token, receivers] : m_registry->tokens) {
    std::erase_if(receivers, [&](const auto& receiver) { return receiver->Targets(messageObject); });
    if (receivers.empty()) emptied.push_back(token);
  }
  for (const std::string& token : emptied) m_registry->Erase(token);
}

void AppMessenger::Clear() {
  WriteLock locked(m_registry->lock);
  m_registry->tokens.clear();
  m_registry->order.clear();
}

Task<void> AppMessenger::SendAsync(const std::string& token, std::vector<Value> parameters) {
  auto delivery = Prepare(token, std::move(parameters));
  if (!delivery) return Task<void>::FromException(NotFound(token));
  return EasyTask::Run([delivery = std::move(delivery)] { delivery->Run(); });
}

std::shared_ptr<const AppMessenger::Delivery> AppMessenger::Prepare(const std::string& token,
                                                                    std::vector<Value> parameters) const {
  Receivers receivers;
  {
    ReadLock locked(m_registry->lock);
    auto found = m_registry->tokens.find(token);
    if (found == m_registry->tokens.end()) return nullptr;
    receivers = found->second;
  }
  return std::make_shared<const Delivery>(m_registry, token, std::move(receivers), std::move(parameters));
}

std::exception_ptr AppMessenger::NotFound(const std::string& token) {
  return std::make_exception_ptr(
      MessageNotFoundException(StringResStore::GetDescription(CorvaneStatus::MessageNotFound, {token})));
}

AppMessenger::Delivery::Delivery(std::weak_ptr<Registry> registry, std::string token, Receivers receivers,
                                 std::vector<Value> parameters)
    : m_registry(std::move(registry)),
      m_token(std::move(token)),
      m_receivers(std::move(receivers)),
      m_parameters(std::move(parameters)) {}

Value AppMessenger::Delivery::Run() const {
  Value last;
  std::vector<const MessageInstance*> dead;
  for (const auto& receiver : m_receivers) {
    last = Value();
    std::vector<Value> arguments = m_parameters;
    try {
      std::optional<Value> result = receiver->Deliver(arguments);
      if (!result) {
        dead.push_back(receiver.get());
        continue;
      }
      last = std::move(*result);
    } catch (...) {
      // A receiver's failure is its own; the sender and the other receivers go on.
    }
  }
  if (dead.empty()) return last;
  auto registry = m_registry.lock();
  if (!registry) return last;
  WriteLock locked(registry->lock);
  auto found = registry->tokens.find(m_token);
  if (found != registry->tokens.end()) {
    std::erase_if(found->second, [&](const auto& receiver) {
      return std::find(dead.begin(), dead.end(), receiver.get()) != dead.end();
    });
  }
  return last;
}

}  // namespace Corvane
