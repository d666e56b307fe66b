#pragma once
// The message queue of CorvaneRpc, as far as it goes: each handshaked connection of a
// configuration that carries the MessageQueuePlugin gets a MessageQueueClient in its property
// "MessageQueueClient". No protocol number, record or operation of a queue exists beyond that.

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/config/DependencyObject.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/core/plugins/CorvaneEventArgs.h>
#include <corvane/core/plugins/PluginsManagerExtension.h>
#include <corvane/rpc/plugins/CorvaneRpcPluginBase.h>

namespace Corvane {

class RpcActor;

/// A connection's message queue; it holds only its converter.
class MessageQueueClient {
 public:
  virtual ~MessageQueueClient() = default;
  std::shared_ptr<const BytesConverter> Converter() const { return m_converter; }

 protected:
  explicit MessageQueueClient(std::shared_ptr<const BytesConverter> converter)
      : m_converter(std::move(converter)) {}

 private:
  std::shared_ptr<const BytesConverter> m_converter;
};

/// The queue of one connection, bound to its actor (held weakly).
class InternalMessageQueueClient final : public MessageQueueClient {
 public:
  InternalMessageQueueClient(std::weak_ptr<RpcActor> actor, std::shared_ptr<const BytesConverter> converter)
      : MessageQueueClient(std::move(converter)), m_rpcActor(std::move(actor)) {}

 private:
  std::weak_ptr<RpcActor> m_rpcActor;
};

class MessageQueueClientExtensions {
 public:
  /// Null unless set.
  static const DependencyProperty<std::shared_ptr<MessageQueueClient>>& MessageQueueClientProperty() {
    static const auto& key =
        DependencyProperty<std::shared_ptr<MessageQueueClient>>::Register<MessageQueueClientExtensions>(
            "MessageQueueClient", nullptr);
    return key;
  }
};

/// The queue of `client`'s connection; null before its first handshake or without the plugin.
template <class TClient>
requires std::is_base_of_v<ICorvaneRpc, TClient> && std::is_base_of_v<IDependencyObject, TClient>
    std::shared_ptr<MessageQueueClient> GetMessageQueueClient(const TClient& client) {
  return static_cast<const IDependencyObject&>(client).GetValue(
      MessageQueueClientExtensions::MessageQueueClientProperty());
}

/// Event data of a delivered queue message; nothing raises it yet.
class DeliverEventArgs : public CorvaneEventArgs {};

/// Attaches a MessageQueueClient to every connection at its handshake. Safe from any thread.
class MessageQueuePlugin : public CorvaneRpcPluginBase<> {
 public:
  std::shared_ptr<const BytesConverter> Converter() const {
    std::lock_guard lock(m_mutex);
    return m_converter;
  }
  void SetConverter(std::shared_ptr<const BytesConverter> converter) {
    std::lock_guard lock(m_mutex);
    m_converter = std::move(converter);
  }

  /// A sender without a property bag fails with InvalidCastException, which the manager logs.
  void OnHandshaked(ICorvaneRpc& client, VerifyOptionEventArgs& /*e*/) override {
    detail::PluginSenderAs<IDependencyObject>(client).SetValue(
        MessageQueueClientExtensions::MessageQueueClientProperty(),
        std::make_shared<InternalMessageQueueClient>(client.RpcActor(), Converter()));
  }

 private:
  mutable std::mutex m_mutex;
  std::shared_ptr<const BytesConverter> m_converter = std::make_shared<BytesConverter>();
};

}  // namespace Corvane
