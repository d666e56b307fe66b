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
#include <corvane/sockets/plugins/TcpPluginBase.h>

namespace Corvane {

namespace detail {

template <class R>
struct CommandTask : std::false_type {};
template <class T>
struct CommandTask<Task<T>> : std::true_type {
  using Result = T;
};

/// How a command method's parameter is filled: a reference to the connection's interface (or one
/// derived from it) receives the connection, anything else the next text piece converted.
template <class P>
struct CommandParameter {
  using Decayed = std::remove_cvref_t<P>;
  static constexpr bool kIsClient =
      std::is_lvalue_reference_v<P> && std::is_base_of_v<ITcpClientBase, Decayed>;
  using Stored = std::conditional_t<kIsClient, Decayed*, Decayed>;
};

}  // namespace detail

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
  StringConverter& Converter() { return m_converter; }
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
    auto* self = static_cast<TSelf*>(this);
    Register(methodName, [self, method, converter = &m_converter](
                             ITcpClientBase& client, [[maybe_unused]] std::span<const std::string> pieces) {
      [[maybe_unused]] size_t next = 1;
      // Braces evaluate the arguments in order, so the pieces are taken from left to right.
      std::tuple<typename detail::CommandParameter<Args>::Stored...> args{
          BindArgument<Args>(client, pieces, next, *converter)...};
      return BoundCommand([self, method, converter, args = std::move(args)]() mutable {
        return Reply<R>(*converter, [&]() -> R {
          return std::apply([&](auto&... stored) { return (self->*method)(PassArgument<Args>(stored)...); },
                            args);
        });
      });
    });
  }

 private:
  /// A command bound to its arguments: runs it and gives the reply text, if any.
  using BoundCommand = std::function<std::optional<std::string>()>;
  /// Binds the arguments of a command; throws when they do not fit.
  using Binder = std::function<BoundCommand(ITcpClientBase& client, std::span<const std::string> pieces)>;

  void Register(std::string_view methodName, Binder binder);
  static void ThrowTooFewArguments();

  template <class P>
  static typename detail::CommandParameter<P>::Stored BindArgument(ITcpClientBase& client,
                                                                   std::span<const std::string> pieces,
                                                                   size_t& next,
                                                                   const StringConverter& converter) {
    using Parameter = detail::CommandParameter<P>;
    if constexpr (Parameter::kIsClient) {
      auto* typed = dynamic_cast<typename Parameter::Decayed*>(&client);
      if (typed == nullptr) throw InvalidCastException("事件的发送者不是该命令所接受的类型。");
      return typed;
    } else {
      if (next >= pieces.size()) ThrowTooFewArguments();
      return converter.ConvertFrom<typename Parameter::Decayed>(pieces[next++]);
    }
  }

  template <class P>
  static decltype(auto) PassArgument(typename detail::CommandParameter<P>::Stored& stored) {
    if constexpr (detail::CommandParameter<P>::kIsClient) {
      return static_cast<P>(*stored);
    } else {
      return static_cast<P&&>(stored);
    }
  }

  template <class R, class Call>
  static std::optional<std::string> Reply(const StringConverter& converter, Call&& call) {
    if constexpr (std::is_void_v<R>) {
      call();
      return std::nullopt;
    } else if constexpr (detail::CommandTask<R>::value) {
      using Result = typename detail::CommandTask<R>::Result;
      if constexpr (std::is_void_v<Result>) {
        call().Get();
        return std::nullopt;
      } else {
        return converter.ConvertTo(Value(call().Get()));
      }
    } else {
      return converter.ConvertTo(Value(call()));
    }
  }

  const std::shared_ptr<ILog> m_logger;
  StringConverter m_converter;
  std::atomic<bool> m_returnException{true};
  std::unordered_map<std::string, Binder> m_commands;  // filled by the subclass's constructor
};

}  // namespace Corvane
