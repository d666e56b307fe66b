#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stop_token>
#include <utility>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/plugins/IPlugin.h>
#include <corvane/core/waits/SleepUnlessStopped.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/plugins/TcpPluginBase.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {

namespace detail {

/// True once the client is disposed, or when it is no disposable object that the plugin can watch.
inline bool IsDisposed(const ITcpClientBase& client) {
  const auto* disposable = dynamic_cast<const DisposableObject*>(&client);
  return disposable == nullptr || disposable->DisposedValue();
}

}  // namespace detail

/// Brings a TCP client back after the peer or an error ended its connection: on each such
/// "OnDisconnected" of a connecting client (Manual false; accepted connections are ignored) it
/// starts a task on the worker pool that calls the reconnect function until it returns true. The
/// pacing is the function's; when the function throws, the task waits kDefaultErrorPause (or the
/// pause given) before it calls again.
///
/// The task holds the client weakly and ends when the client is gone or disposed, or when the
/// plugin is disposed; the stop token that the function receives is stopped then too, so a
/// function that sleeps on it wakes at once. A client disposes its own plugins, so disposing the
/// client ends its reconnection. The plugin runs last among the plugins (Order is the lowest
/// int32), and one plugin manager holds at most one. UseReconnection installs it with a ready
/// policy.
template <class TClient = ITcpClient>
class ReconnectionPlugin : public TcpPluginBase<>, public SingletonPluginAttribute {
 public:
  /// Receives the client and a token stopped when the plugin is disposed; true ends the retries.
  using ReconnectFunction = std::function<bool(TClient& client, std::stop_token stop)>;
  static constexpr std::chrono::milliseconds kDefaultErrorPause{1000};

  /// ArgumentNullException ("tryCon") for an empty function.
  explicit ReconnectionPlugin(ReconnectFunction tryCon,
                              std::chrono::milliseconds errorPause = kDefaultErrorPause)
      : m_run(std::make_shared<Run>(Checked(std::move(tryCon)), errorPause)) {
    SetOrder(std::numeric_limits<int32_t>::min());
  }
  /// A function that needs no stop token.
  explicit ReconnectionPlugin(std::function<bool(TClient&)> tryCon,
                              std::chrono::milliseconds errorPause = kDefaultErrorPause)
      : ReconnectionPlugin(Adapted(std::move(tryCon)), errorPause) {}

  void OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) override {
    if (e.Manual || !client.IsClient() || dynamic_cast<TClient*>(&client) == nullptr) return;
    auto* connection = dynamic_cast<TcpConnectionBase*>(&client);
    if (connection == nullptr || m_run->Stop.stop_requested()) return;
    WorkerPool::Default().Post(
        [run = m_run, watched = connection->weak_from_this()] { run->Reconnect(watched); });
  }
  void Dispose() override { TcpPluginBase<>::Dispose(); }

 protected:
  void Dispose(bool disposing) override {
    m_run->Stop.request_stop();
    TcpPluginBase<>::Dispose(disposing);
  }

 private:
  /// What the reconnect tasks share with the plugin.
  struct Run {
    Run(ReconnectFunction function, std::chrono::milliseconds errorPause)
        : Function(std::move(function)), ErrorPause(errorPause) {}

    void Reconnect(const std::weak_ptr<TcpConnectionBase>& watched) {
      const std::stop_token stop = Stop.get_token();
      while (!stop.stop_requested()) {
        auto connection = watched.lock();
        if (!connection || detail::IsDisposed(*connection)) return;
        try {
          if (Function(dynamic_cast<TClient&>(*connection), stop)) return;
        } catch (...) {
          if (!SleepUnlessStopped(stop, ErrorPause)) return;
        }
      }
    }

    const ReconnectFunction Function;
    const std::chrono::milliseconds ErrorPause;
    std::stop_source Stop;
  };

  static ReconnectFunction Checked(ReconnectFunction function) {
    if (!function) throw ArgumentNullException("tryCon");
    return function;
  }
  static ReconnectFunction Adapted(std::function<bool(TClient&)> function) {
    if (!function) throw ArgumentNullException("tryCon");
    return [function = std::move(function)](TClient& client, const std::stop_token&) {
      return function(client);
    };
  }

  const std::shared_ptr<Run> m_run;
};

}  // namespace Corvane
