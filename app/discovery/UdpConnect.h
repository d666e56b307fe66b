#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include <corvane/sockets/Event.h>
#include <corvane/sockets/config/IPEndPoint.h>

namespace Corvane {
class UdpSession;
}

namespace Castwell {

/// Sends texts as single UDP datagrams (UTF-8, no framing) and reports each text datagram it
/// receives. Nothing in the app uses it; players are commanded over RPC.
///
///   Castwell::UdpConnect sender("", 0, false);
///   sender.SendData("orvix-play", Corvane::IPEndPoint::Create("127.0.0.1", 9000));
///
/// Threads: OnReceiveData is raised on the session's receive thread; SendData may be called from
/// any thread. After Dispose (or its twin Close) nothing more is received; both may be repeated.
class UdpConnect {
 public:
  /// `ip` is not used. With `isBind` the session binds to every local address at `point` and
  /// receives; without it, it only sends. Set-up and start failures (a taken port) reach the caller.
  UdpConnect(const std::string& ip, int32_t point, bool isBind);
  ~UdpConnect();
  UdpConnect(const UdpConnect&) = delete;
  UdpConnect& operator=(const UdpConnect&) = delete;

  /// Each datagram received: its payload as text (ill-formed UTF-8 replaced) and its sender.
  Corvane::Event<void(const std::string&, const Corvane::IPEndPoint&)>& OnReceiveData() {
    return m_onReceiveData;
  }

  /// Sends `sendData` as one datagram to `point`.
  void SendData(const std::string& sendData, const Corvane::IPEndPoint& point);
  /// The local endpoint of the bound socket; none when not bound or released.
  std::optional<Corvane::IPEndPoint> LocalEndPoint() const;

  void Dispose();
  void Close() { Dispose(); }

 private:
  std::shared_ptr<Corvane::UdpSession> Session() const;

  Corvane::Event<void(const std::string&, const Corvane::IPEndPoint&)> m_onReceiveData;
  mutable std::mutex m_mutex;  // guards m_session
  std::shared_ptr<Corvane::UdpSession> m_session;
};

}  // namespace Castwell
