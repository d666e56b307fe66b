#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <corvane/core/plugins/IPlugin.h>
#include <corvane/core/plugins/PluginsManagerExtension.h>
#include <corvane/rpc/plugins/CorvaneRpcPluginBase.h>
#include <corvane/rpc/plugins/HeartbeatLoop.h>
#include <corvane/rpc/tcp/ITcpRpcClientBase.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {

/// Keeps a CorvaneRpc TCP connection alive and finds a dead peer. From the first completed
/// handshake on, one background thread ("HeartbeatThread") pings the connection whenever it has
/// been idle for longer than Interval (3 s), and closes it with "自动心跳失败次数达到最大，已断开
/// 连接。" once more than MaxFailCount (3) pings of one handshake in a row have failed: with the
/// defaults, the fourth. Sends count as activity, so a connection with traffic is never pinged.
///
///   config->UsePlugin();
///   UseCorvaneRpcHeartbeat<TcpCorvaneRpcClient>(*config->PluginsManager())
///       ->SetInterval(std::chrono::seconds(10))
///       .SetMaxFailCount(2);
///
/// One plugin watches one connection, the one whose handshake completed last: on a service that
/// is the newest client, so a heartbeat per connection needs one configuration per client. A
/// new handshake (a reconnect) starts the count at 0 again. A manager holds one heartbeat.
///
/// TClient is the connection class (TcpCorvaneRpcClient, a service's TcpCorvaneRpcSocketClient,
/// or ITcpRpcClientBase for both); a handshake of another class fails with InvalidCastException,
/// which the plugin manager logs. Dispose ends the thread (see HeartbeatLoop); the connection is
/// held weakly. Every member may be called from any thread.
template <class TClient = ITcpRpcClientBase>
class CorvaneRpcHeartbeatPlugin : public CorvaneRpcPluginBase<TClient>, public SingletonPluginAttribute {
  static_assert(std::is_base_of_v<ITcpRpcClientBase, TClient>,
                "the heartbeat watches CorvaneRpc TCP connections (ITcpRpcClientBase)");

 public:
  void Dispose() override { CorvaneRpcPluginBase<TClient>::Dispose(); }

  std::chrono::milliseconds Interval() const { return m_loop.Interval(); }
  /// Zero, a negative value and milliseconds::max() fail with ArgumentOutOfRangeException
  /// "设置的时间必须为有效值。" and change nothing.
  CorvaneRpcHeartbeatPlugin& SetInterval(std::chrono::milliseconds interval) {
    m_loop.SetInterval(interval);
    return *this;
  }
  int32_t MaxFailCount() const { return m_loop.MaxFailCount(); }
  /// Stored as given: 0 closes on the first failed ping.
  CorvaneRpcHeartbeatPlugin& SetMaxFailCount(int32_t count) {
    m_loop.SetMaxFailCount(count);
    return *this;
  }
  /// The failed pings in a row of the current handshake.
  int32_t FailedCount() const { return m_loop.FailedCount(); }
  void SetFailedCount(int32_t count) { m_loop.SetFailedCount(count); }
  /// How long a ping waits for its answer: 5000 ms unless set.
  std::chrono::milliseconds PingTimeout() const { return m_loop.PingTimeout(); }
  CorvaneRpcHeartbeatPlugin& SetPingTimeout(std::chrono::milliseconds timeout) {
    m_loop.SetPingTimeout(timeout);
    return *this;
  }

  void OnHandshaked(TClient& client, VerifyOptionEventArgs& /*e*/) override {
    ITcpRpcClientBase& rpcClient = client;
    // Connections live in shared_ptrs owned elsewhere; alias the owner to reach the interface.
    auto& connection = dynamic_cast<TcpConnectionBase&>(static_cast<ITcpClientBase&>(rpcClient));
    m_loop.Watch(std::shared_ptr<ITcpRpcClientBase>(connection.shared_from_this(), &rpcClient));
  }

 protected:
  void Dispose(bool disposing) override {
    m_loop.Stop();
    CorvaneRpcPluginBase<TClient>::Dispose(disposing);
  }

 private:
  HeartbeatLoop m_loop;
};

/// Adds a CorvaneRpcHeartbeatPlugin<TClient> to `manager` (as a singleton of its container) and
/// returns it for further settings. The configuration must enable plugins.
template <class TClient = ITcpRpcClientBase>
std::shared_ptr<CorvaneRpcHeartbeatPlugin<TClient>> UseCorvaneRpcHeartbeat(IPluginsManager& manager) {
  return Add<CorvaneRpcHeartbeatPlugin<TClient>>(manager);
}

}  // namespace Corvane
