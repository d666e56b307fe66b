#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <utility>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/core/Exceptions.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/transport/RpcActorForwarder.h>
#include <corvane/rpc/transport/RpcEventFunnel.h>
#include <corvane/sockets/plugins/SocketEventArgs.h>
#include <corvane/sockets/tcp/TcpConnectionBase.h>

namespace Corvane {

/// What both ends of CorvaneRpc over TCP add to their TCP connection class (TcpClientBase or
/// SocketClient): one actor, fed every frame body in arrival order on the receive path; the
/// actor's output sent as one frame through the connection's adapter; the actor closed whenever
/// the connection ends, before any plugin or handler hears of it, and disposed before the
/// connection. Raw byte sends are refused, since they would bypass the protocol numbers; the
/// adapter's own DefaultSend stays open.
template <class TConnection>
class TcpRpcConnection : public TConnection, public RpcActorForwarder {
 public:
  static constexpr const char* kRawSendRefusedText = "不允许直接发送，请指定任意大于0的协议，然后发送。";

  using RpcActorForwarder::Invoke;
  using RpcActorForwarder::InvokeAsync;
  using RpcActorForwarder::Ping;
  using RpcActorForwarder::ResetID;
  using RpcActorForwarder::Send;
  using RpcActorForwarder::SendAsync;
  using TConnection::Send;
  using TConnection::SendAsync;

  std::shared_ptr<Corvane::RpcActor> RpcActor() const override {
    std::lock_guard lock(m_actorMutex);
    return m_rpcActor;
  }
  std::shared_ptr<ILog> Logger() const override { return TConnection::Logger(); }
  void Dispose() override { TConnection::Dispose(); }

  void Send(std::span<const uint8_t> /*buffer*/) override { throw CorvaneException(kRawSendRefusedText); }
  void Send(std::span<const std::span<const uint8_t>> /*transferBytes*/) override {
    throw CorvaneException(kRawSendRefusedText);
  }
  Task<void> SendAsync(std::span<const uint8_t> /*buffer*/) override {
    throw CorvaneException(kRawSendRefusedText);
  }
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> /*transferBytes*/) override {
    throw CorvaneException(kRawSendRefusedText);
  }

 protected:
  void KeepActor(std::shared_ptr<Corvane::RpcActor> actor) {
    std::lock_guard lock(m_actorMutex);
    m_rpcActor = std::move(actor);
  }

  /// The actor's ReceiveInPlace and InterruptReceiveInPlace callbacks for the connection `weak`
  /// names.
  template <class Self>
  static void WireReceiveInPlace(RpcActorCallbacks& callbacks, const std::weak_ptr<Self>& weak) {
    callbacks.ReceiveInPlace = [weak](const std::function<bool()>& done,
                                      std::chrono::steady_clock::time_point deadline) {
      auto self = weak.lock();
      return self && self->ReceiveInPlace(done, deadline);
    };
    callbacks.InterruptReceiveInPlace = [weak] {
      if (auto self = weak.lock()) self->InterruptReceiveInPlace();
    };
  }
  /// The actor's output: both segments as one frame of the connection's framing; nothing once
  /// the connection is disposed.
  void SendFrame(const RpcActorCallbacks::Segments& segments) {
    if (this->DisposedValue()) return;
    const std::array<std::span<const uint8_t>, 2> parts = segments;
    const std::span<const std::span<const uint8_t>> frame(parts);
    // Straight to the connection, past any Send that a client type layers over it.
    TcpConnectionBase::Send(frame);  // NOLINT(bugprone-parent-virtual-call)
  }

  void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* /*requestInfo*/) override {
    auto actor = RpcActor();
    if (!actor || !byteBlock) return;  // never set up for the protocol: nothing to hand it to
    ReceivingBlockScope scope(*byteBlock);
    actor->InputReceivedData(byteBlock->Span());
  }
  void OnBreaking(DisconnectEventArgs& e) override {
    if (auto actor = RpcActor()) actor->Close(e.Message);
  }
  void Dispose(bool disposing) override {
    if (auto actor = RpcActor()) actor->Dispose();
    TConnection::Dispose(disposing);
  }

 private:
  mutable std::mutex m_actorMutex;
  std::shared_ptr<Corvane::RpcActor> m_rpcActor;
};

}  // namespace Corvane
