#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <corvane/core/logging/ILog.h>
#include <corvane/http/websocket/WSTextCollector.h>
#include <corvane/http/websocket/WebSocketPluginBase.h>
#include <corvane/sockets/plugins/CommandTable.h>

namespace Corvane {

/// Runs text commands that arrive in WebSocket text messages (joined from their fragments, up to
/// MaxPackageSize): the message is split at every space, and when its first word is a command's
/// key the command runs with the words that follow (see CommandTable for the naming and binding
/// rules, the same as TcpCommandLinePlugin's). A value the method returns goes back as one text
/// frame; so does the message of its failure, unless NoReturnException was called. Words that do
/// not fit are logged and not answered. Other frames pass on.
///
/// A subclass registers its commands in its constructor:
///
///   class Calculator : public WSCommandLinePlugin {
///    public:
///     explicit Calculator(std::shared_ptr<ILog> logger) : WSCommandLinePlugin(std::move(logger)) {
///       AddCommand("SumCommand", &Calculator::SumCommand);  // the key is "Sum"
///     }
///     int32_t SumCommand(int32_t a, int32_t b) { return a + b; }
///   };
///
/// Commands run on the connection's receive path, one message at a time per connection. No login
/// is asked for: put a check in the command if it needs one.
class WSCommandLinePlugin : public WebSocketPluginBase<ITcpClientBase> {
 public:
  std::shared_ptr<ILog> Logger() const { return m_logger; }
  StringConverter& Converter() { return m_commands.Converter(); }
  bool ReturnException() const { return m_returnException.load(); }
  WSCommandLinePlugin& NoReturnException();

  using WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame;
  void OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) override;
  using WebSocketPluginBase<ITcpClientBase>::OnDisconnected;
  void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) override;

 protected:
  /// ArgumentNullException ("logger") for a null logger.
  explicit WSCommandLinePlugin(std::shared_ptr<ILog> logger);

  template <class TSelf, class R, class... Args>
  void AddCommand(std::string_view methodName, R (TSelf::*method)(Args...)) {
    static_assert(std::is_base_of_v<WSCommandLinePlugin, TSelf>, "a command is a method of the plugin");
    m_commands.AddCommand(methodName, static_cast<TSelf*>(this), method);
  }

 private:
  void Run(ITcpClientBase& client, std::string_view text, WSDataFrameEventArgs& e);

  const std::shared_ptr<ILog> m_logger;
  std::atomic<bool> m_returnException{true};
  CommandTable m_commands;  // filled by the subclass's constructor
  WSTextCollector m_texts;
};

}  // namespace Corvane
