#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <corvane/buffers/converters/CorvaneConverter.h>
#include <corvane/core/Exceptions.h>
#include <corvane/core/Task.h>
#include <corvane/core/Value.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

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

/// The text commands of a command plugin, registered explicitly by the plugin's constructor: a
/// method named "...Command" runs under its name with every "Command" removed (case-sensitive),
/// with the words of a message converted to its parameter types in order; a parameter that is a
/// reference to the connection's interface (or one derived from it) receives the connection. A
/// value the method returns (also through a task, which is awaited) becomes the reply text.
/// Fill it in the constructor; afterwards any number of threads may bind and run commands.
class CommandTable {
 public:
  /// A command bound to its arguments: runs it and gives the reply text, if any.
  using BoundCommand = std::function<std::optional<std::string>()>;

  /// Registers `method` of `self` under its name with every "Command" removed. ArgumentException
  /// for a name that does not end with "Command" or whose key is registered already.
  template <class TSelf, class R, class... Args>
  void AddCommand(std::string_view methodName, TSelf* self, R (TSelf::*method)(Args...)) {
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

  /// The command that `text` names, bound to its words; none when the first word is no command.
  /// ArgumentException (and the conversion's failures) when the words do not fit.
  std::optional<BoundCommand> Bind(ITcpClientBase& client, std::string_view text) const;

  /// Binds and runs the command that `text` names. False when it names none, or when its words do
  /// not fit (logged at Error through `log`, from `source`). True when the command ran: `reply` is
  /// its reply, or the message of its failure when `returnException`.
  bool Run(ITcpClientBase& client, std::string_view text, bool returnException, ILog& log, const void* source,
           std::optional<std::string>& reply) const;

  StringConverter& Converter() { return m_converter; }

 private:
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

  StringConverter m_converter;
  std::unordered_map<std::string, Binder> m_commands;
};

}  // namespace Corvane
