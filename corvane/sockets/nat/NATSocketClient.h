#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/core/collections/ConcurrentList.h>
#include <corvane/sockets/interfaces/ITcpClient.h>
#include <corvane/sockets/tcp/SocketClient.h>

namespace Corvane {

class NATService;
class TcpClient;

/// An accepted connection of a NATService that relays to targets: outgoing TCP clients it opens
/// with AddTargetClient. What its peer sends goes to every target (through the service), what a
/// target sends comes back to the peer. A target whose connection ends is disposed and leaves the
/// list; when the peer's connection ends, or this connection is disposed, every target is shut
/// down and disposed.
///
/// Threads: targets receive on their own I/O loops, the peer on this connection's; sends to the
/// peer and to the targets may run at once. Every member may be called from any thread.
class NATSocketClient : public SocketClient {
 public:
  using Bytes = std::vector<uint8_t>;
  using TargetDisconnected =
      std::function<void(NATSocketClient& client, ITcpClient& targetClient, DisconnectEventArgs& e)>;
  using TargetReceived = std::function<std::optional<Bytes>(NATSocketClient& client, ITcpClient& targetClient,
                                                            ByteBlock* byteBlock, IRequestInfo* requestInfo)>;

  static constexpr std::chrono::milliseconds kTargetConnectTimeout{5000};

  /// Opens a target: a new TcpClient set up with `config`, handed to `setupAction` (when given),
  /// then connected within kTargetConnectTimeout. A failure of any step reaches the caller, and the
  /// target is disposed and not listed. A target that ends at once, or that connects while this
  /// connection ends, is disposed and leaves the list again; it is returned offline then.
  std::shared_ptr<ITcpClient> AddTargetClient(std::shared_ptr<CorvaneConfig> config,
                                              const std::function<void(ITcpClient&)>& setupAction = {});
  /// As AddTargetClient, on the worker pool.
  Task<std::shared_ptr<ITcpClient>> AddTargetClientAsync(std::shared_ptr<CorvaneConfig> config,
                                                         std::function<void(ITcpClient&)> setupAction = {});
  /// The open targets now, in the order they were added.
  std::vector<std::shared_ptr<ITcpClient>> GetTargetClients() const;
  /// Sends the bytes to every target in list order, through each target's adapter. A target that
  /// fails is passed over, so that the others still get the data.
  void SendToTargetClient(std::span<const uint8_t> buffer);

 protected:
  /// Shuts down and disposes every target before any plugin or handler sees the break.
  void OnBreaking(DisconnectEventArgs& e) override;
  void Dispose(bool disposing) override;

 private:
  friend class NATService;

  void SetTargetHandlers(TargetDisconnected disconnected, TargetReceived received);
  void OnTargetDisconnected(TcpClient& target, DisconnectEventArgs& e);
  void OnTargetReceived(TcpClient& target, ByteBlock* byteBlock, IRequestInfo* requestInfo);
  void Remove(const TcpClient& target);
  void DisposeTargets() noexcept;

  ConcurrentList<std::shared_ptr<TcpClient>> m_targetClients;
  mutable std::mutex m_handlerMutex;  // the two handlers below
  TargetDisconnected m_internalDis;
  TargetReceived m_internalTargetClientRev;
};

}  // namespace Corvane
