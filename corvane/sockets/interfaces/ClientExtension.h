#pragma once
// Small operations that every kind of connection shares. SafeClose, TryShutdown, TryConnect and
// TryConnectAsync never throw; the others pass on what the connection's members throw.

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/results/Result.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/IClient.h>
#include <corvane/sockets/interfaces/ISocketHandle.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

/// "{IP}:{Port}" of a connection.
template <class TClient>
requires requires(const TClient& client) {
  client.IP();
  client.Port();
}
std::string GetIPPort(const TClient& client) {
  return Format("{0}:{1}", {client.IP(), client.Port()});
}

/// "IP&Port={IP}:{Port},ID={ID},Protocol={Protocol}" of an accepted connection.
template <class TClient>
requires requires(const TClient& client) {
  client.IP();
  client.Port();
  client.ID();
  client.Protocol().ToString();
}
std::string GetInfo(const TClient& client) {
  return Format("IP&Port={0}:{1},ID={2},Protocol={3}",
                {client.IP(), client.Port(), client.ID(), client.Protocol().ToString()});
}

/// The later of the last send and the last receive; the receive time when they are equal.
inline std::chrono::steady_clock::time_point GetLastActiveTime(const IClient& client) {
  auto sent = client.LastSendTime();
  auto received = client.LastReceivedTime();
  return sent > received ? sent : received;
}

/// The IDs of the other connections of an accepted connection's service, in the service's order;
/// empty when the service is gone.
template <class TClient>
requires requires(TClient& client) {
  client.ID();
  client.Service()->GetIDs();
}
std::vector<std::string> GetOtherIDs(TClient& client) {
  auto service = client.Service();
  if (!service) return {};
  std::vector<std::string> ids(service->GetIDs());
  std::erase(ids, client.ID());
  return ids;
}

/// Close(msg), swallowing any failure.
void SafeClose(ITcpClientBase& client, const std::string& msg) noexcept;

/// Shuts the connection's socket down in the given direction; false when there is no connected
/// socket or the shutdown fails. The peer then sees the connection end; this side notices the break
/// through its receive loop.
bool TryShutdown(ITcpClientBase& client, SocketShutdown how = SocketShutdown::Both) noexcept;

/// Connect(timeout) as a Result: Success, or Exception with the failure's message.
Result TryConnect(ITcpClient& client, std::chrono::milliseconds timeout = kDefaultConnectTimeout) noexcept;

/// ConnectAsync(timeout) as a task of the same Results; the task never fails.
Task<Result> TryConnectAsync(ITcpClient& client, std::chrono::milliseconds timeout = kDefaultConnectTimeout);

}  // namespace Corvane
