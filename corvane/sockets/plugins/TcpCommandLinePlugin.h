#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/Task.h>
#include <corvane/core/Value.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/sockets/plugins/CommandTable.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>

namespace Corvane {

/// Runs text commands that a connection receives: each message is read as UTF-8 and split at every
/// space (adjacent spaces give empty pieces); when the first piece is a command's key, the command
/// method runs with the pieces that follow, converted by Converter to its parameter types in order,
/// and a parameter `ITcpClientBase&` (or a reference to an interface derived from it) receives the
/// connection. A value the method returns (also through a task, which is awaited) goes back to the
/// connection as text through its adapter; so does the message of a failure of the method, unless
/// NoReturnException was called. A message that is no command goes on to the connection's own
/// handling; so does one whose arguments do not fit, which is logged at Error through the plugin's
/// logger. Keys are case-sensitive.
///
/// A subclass registers its commands in its constructor:
///
///   class Calculator : public TcpCommandLinePlugin {
///    public:
///     explicit Calculator(std::shared_ptr<ILog> logger) : TcpCommandLinePlugin(std::move(logger)) {
///       AddCommand("SumCommand", &Calculator::SumCommand);  // the key is "Sum"
///     }
///     int32_t SumCommand(int32_t a, int32_t b) { return a + b; }
///   };
///
/// Commands run on the receiving connection's thread, one message at a time per connection, for
/// several connections at once. No login is asked for: put a check in the command if it needs one.
class TcpCommandLinePlugin : public TcpPluginBase<> {
 public:
  std::shared_ptr<ILog> Logger() const { return m_logger; }
  /// Change it only while the plugin sees no traffic.
  StringConverter& Converter() { return m_commands.Converter(); }
  bool ReturnException() const { return m_returnException.load(); }
  /// Failures of commands are no longer sent back.
  TcpCommandLinePlugin& NoReturnException();

  void OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) override;

 protected:
  /// ArgumentNullException ("logger") for a null logger.
  explicit TcpCommandLinePlugin(std::shared_ptr<ILog> logger);

  /// Registers `method` under its name with every "Command" removed. ArgumentException for a name
  /// that does not end with "Command" or whose key is registered already.
  template <class TSelf, class R, class... Args>
  void AddCommand(std::string_view methodName, R (TSelf::*method)(Args...)) {
    static_assert(std::is_base_of_v<TcpCommandLinePlugin, TSelf>, "a command is a method of the plugin");
    m_commands.AddCommand(methodName, static_cast<TSelf*>(this), method);
  }

 private:
  const std::shared_ptr<ILog> m_logger;
  std::atomic<bool> m_returnException{true};
  CommandTable m_commands;  // filled by the subclass's constructor
};

}  // namespace Corvane
