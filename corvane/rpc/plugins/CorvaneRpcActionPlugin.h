#pragma once

#include <functional>
#include <mutex>
#include <utility>

#include <corvane/rpc/plugins/CorvaneRpcPluginBase.h>
#include <corvane/sockets/plugins/PluginCast.h>

namespace Corvane {

/// A plugin that hands events to callbacks, for small programs and tests:
///   auto plugin = std::make_shared<CorvaneRpcActionPlugin<TcpCorvaneRpcClient>>();
///   plugin->SetHandshaked([](TcpCorvaneRpcClient& client, MsgEventArgs& e) { ... });
/// An event without a callback passes unchanged to the next plugin. A callback is called with the
/// sender as TClient; a sender of another type fails with InvalidCastException, which the plugin
/// manager logs. Routing has no callback: write a plugin with its own OnRouting for that.
///
/// Threads: callbacks may be set while events are raised; a raise calls the callback that was
/// set when it began, without holding a lock. Each setter replaces the earlier callback and
/// returns the plugin.
template <class TClient>
class CorvaneRpcActionPlugin : public CorvaneRpcPluginBase<> {
 public:
  template <class E>
  using Callback = std::function<void(TClient& client, E& e)>;

  CorvaneRpcActionPlugin& SetFileTransfered(Callback<FileTransferStatusEventArgs> callback) {
    return Store(m_fileTransfered, std::move(callback));
  }
  CorvaneRpcActionPlugin& SetFileTransfering(Callback<FileOperationEventArgs> callback) {
    return Store(m_fileTransfering, std::move(callback));
  }
  /// Called with the event's VerifyOptionEventArgs.
  CorvaneRpcActionPlugin& SetHandshaked(Callback<MsgEventArgs> callback) {
    return Store(m_handshaked, std::move(callback));
  }
  CorvaneRpcActionPlugin& SetHandshaking(Callback<VerifyOptionEventArgs> callback) {
    return Store(m_handshaking, std::move(callback));
  }
  CorvaneRpcActionPlugin& SetReceivedProtocolData(Callback<ProtocolDataEventArgs> callback) {
    return Store(m_receivedProtocolData, std::move(callback));
  }
  CorvaneRpcActionPlugin& SetStreamTransfered(Callback<StreamStatusEventArgs> callback) {
    return Store(m_streamTransfered, std::move(callback));
  }
  CorvaneRpcActionPlugin& SetStreamTransfering(Callback<StreamOperationEventArgs> callback) {
    return Store(m_streamTransfering, std::move(callback));
  }

  void OnFileTransfered(ICorvaneRpc& client, FileTransferStatusEventArgs& e) override {
    Call(m_fileTransfered, client, e);
  }
  void OnFileTransfering(ICorvaneRpc& client, FileOperationEventArgs& e) override {
    Call(m_fileTransfering, client, e);
  }
  void OnHandshaked(ICorvaneRpc& client, VerifyOptionEventArgs& e) override {
    Call(m_handshaked, client, static_cast<MsgEventArgs&>(e));
  }
  void OnHandshaking(ICorvaneRpc& client, VerifyOptionEventArgs& e) override {
    Call(m_handshaking, client, e);
  }
  void OnReceivedProtocolData(ICorvaneRpc& client, ProtocolDataEventArgs& e) override {
    Call(m_receivedProtocolData, client, e);
  }
  void OnStreamTransfered(ICorvaneRpc& client, StreamStatusEventArgs& e) override {
    Call(m_streamTransfered, client, e);
  }
  void OnStreamTransfering(ICorvaneRpc& client, StreamOperationEventArgs& e) override {
    Call(m_streamTransfering, client, e);
  }

 private:
  template <class E>
  CorvaneRpcActionPlugin& Store(Callback<E>& slot, Callback<E> callback) {
    std::lock_guard lock(m_mutex);
    slot = std::move(callback);
    return *this;
  }

  template <class E>
  void Call(const Callback<E>& slot, ICorvaneRpc& client, E& e) {
    Callback<E> callback;
    {
      std::lock_guard lock(m_mutex);
      callback = slot;
    }
    if (callback) callback(detail::PluginSenderAs<TClient>(client), e);
  }

  std::mutex m_mutex;
  Callback<FileTransferStatusEventArgs> m_fileTransfered;
  Callback<FileOperationEventArgs> m_fileTransfering;
  Callback<MsgEventArgs> m_handshaked;
  Callback<VerifyOptionEventArgs> m_handshaking;
  Callback<ProtocolDataEventArgs> m_receivedProtocolData;
  Callback<StreamStatusEventArgs> m_streamTransfered;
  Callback<StreamOperationEventArgs> m_streamTransfering;
};

}  // namespace Corvane
