#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include <corvane/sockets/BaseSocket.h>
#include <corvane/sockets/interfaces/IClientSender.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

class DelaySender;
namespace detail {
class OrderedSends;
class TcpConnection;
}  // namespace detail

/// What both ends of a TCP connection share: the data-handling adapter and the receive path
/// through it, the framed and raw sends, the delay sender, close and the one break-out with its
/// disconnect events. The connecting client (TcpClientBase) and a service's accepted connection
/// (SocketClient) add how they come online.
///
/// Ownership: lives in a std::shared_ptr; the receive path and the adapter reach it weakly, so a
/// handler may close, dispose or drop its own connection. Dispose explicitly; the destructor only
/// shuts the socket down and raises nothing.
/// Threads: any thread may send (frames never interleave) or close. The break holds SyncRoot and
/// runs the disconnected step under it; receiving and sending never take it. The receive path
/// runs one buffer at a time on the connection's I/O loop. Once Dispose returns, no received
/// buffer and no break of the connection is being handled any more, unless Dispose was called
/// from a handler of some connection (waiting there could wait for a handler that waits in turn).
class TcpConnectionBase : public BaseSocket,
                          public virtual ITcpClientBase,
                          public virtual IClientSender,
                          public std::enable_shared_from_this<TcpConnectionBase> {
 public:
  using IClientSender::Send;
  using IClientSender::SendAsync;

  /// Sends of at least this many bytes bypass the delay sender's queue (after what it holds).
  static constexpr size_t kBigDataBoundary = 65536;
  /// How long a local close waits for the delay sender to write what it holds.
  static constexpr std::chrono::milliseconds kFlushTimeout{5000};

  ~TcpConnectionBase() override;

  // IClient
  RawBufferHook& OnHandleRawBuffer() override { return m_rawBufferHook; }
  ReceivedDataHook& OnHandleReceivedData() override { return m_receivedDataHook; }
  std::shared_ptr<ILog> Logger() const override { return BaseSocket::Logger(); }
  Corvane::Protocol Protocol() const override;
  void SetProtocol(Corvane::Protocol protocol) override;
  std::shared_ptr<IContainer> Container() const override;
  std::chrono::steady_clock::time_point LastReceivedTime() const override { return Load(m_lastReceived); }
  std::chrono::steady_clock::time_point LastSendTime() const override { return Load(m_lastSent); }
  void Dispose() override { DisposableObject::Dispose(); }

  // Senders. The framed sends go through the adapter, which hands each frame to DefaultSend. The
  // Async twins copy their bytes and check what can be checked before they return (a missing
  // adapter, NotConnectedException); then they send on the worker pool, one after another in the
  // order of the calls.
  bool CanSend() const override { return m_canSend.load(); }
  /// ArgumentNullException (NullDataAdapter text) without an adapter.
  void Send(std::span<const uint8_t> buffer) override;
  Task<void> SendAsync(std::span<const uint8_t> buffer) override;
  /// The raw send below the adapter; NotConnectedException when not online. A send that a plugin
  /// refuses is dropped quietly. With a delay sender, a send below kBigDataBoundary is queued (its
  /// bytes copied) and a larger one is written after what is queued; plain and TLS alike.
  void DefaultSend(std::span<const uint8_t> buffer) override;
  Task<void> DefaultSendAsync(std::span<const uint8_t> buffer) override;
  /// Does nothing on a disposed connection. NotSupportedException when the adapter cannot frame
  /// request objects.
  void Send(IRequestInfo& requestInfo) override;
  /// ArgumentNullException for null; a completed task on a disposed connection.
  Task<void> SendAsync(std::shared_ptr<IRequestInfo> requestInfo) override;
  /// One message of all segments in order.
  void Send(std::span<const std::span<const uint8_t>> transferBytes) override;
  Task<void> SendAsync(std::span<const std::span<const uint8_t>> transferBytes) override;

  // IPluginObject
  std::shared_ptr<IPluginsManager> PluginsManager() const override;
  bool UsePlugin() const override { return m_usePlugin.load(); }

  // ITcpClientBase
  int32_t BufferLength() const override { return BaseSocket::BufferLength(); }
  bool CanSetDataHandlingAdapter() const override { return true; }
  std::shared_ptr<CorvaneConfig> Config() const override;
  std::shared_ptr<Corvane::DataHandlingAdapter> DataHandlingAdapter() const override;
  DisconnectEvent& Disconnecting() override { return m_disconnecting; }
  DisconnectEvent& Disconnected() override { return m_disconnected; }
  std::string IP() const override;
  std::shared_ptr<ISocketHandle> MainSocket() const override;
  bool Online() const override { return CanSend(); }
  int32_t Port() const override;
  Corvane::ReceiveType ReceiveType() const override { return m_receiveType.load(); }
  bool UseSsl() const override { return m_useSsl.load(); }
  /// A delay sender first writes what it holds (waiting at most kFlushTimeout), and TLS sends its
  /// close_notify.
  void Close(const std::string& msg) override;
  /// For ReceiveType None: the stream of the online connection, made on first use and kept until
  /// the break, which disposes it. It reads on the caller's thread (decrypted over TLS; 0 once the
  /// peer has ended the stream, which does not break the connection by itself) and writes as
  /// DefaultSend does without the plugins. NotConnectedException when not online;
  /// InvalidOperationException under ReceiveType Auto, whose loop reads the socket itself.
  std::shared_ptr<Stream> GetStream() override;
  void SetDataHandlingAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter) override;

 protected:
  using Clock = std::chrono::steady_clock;

  TcpConnectionBase();

  virtual void OnDisconnected(DisconnectEventArgs& e);
  virtual void OnDisconnecting(DisconnectEventArgs& e);
  /// Each message from the adapter; empty here. Its failures go back to the adapter, which logs them.
  virtual void HandleReceivedData(ByteBlock* byteBlock, IRequestInfo* requestInfo);
  /// Runs after HandleReceivedData for the same message, whatever a subclass does there; an
  /// accepted connection hands the message to its service here.
  virtual void ReportReceivedData(ByteBlock* /*byteBlock*/, IRequestInfo* /*requestInfo*/) {}
  /// True when the raw send may go out; raises "OnSendingData" when plugins are in use.
  virtual bool HandleSendingData(std::span<const uint8_t> buffer);
  virtual void OnDelaySenderError(std::exception_ptr error);
  /// Run before plugins and handlers see the connection break; no plugin can skip them. For
  /// transports that must tear their own state down first.
  virtual void OnBreaking(DisconnectEventArgs& /*e*/) {}

  /// The disconnecting step: "OnDisconnecting" plugins, then OnDisconnecting unless a plugin
  /// answered.
  virtual void RunDisconnecting(DisconnectEventArgs& e);
  /// The disconnected step, under SyncRoot: "OnDisconnected" plugins, then OnDisconnected unless
  /// a plugin answered.
  virtual void RunDisconnected(DisconnectEventArgs& e);
  /// Runs after the disconnected step, still under SyncRoot.
  virtual void AfterBreak() {}
  /// Runs first in the break, before any event and before OnBreaking; no subclass below the one
  /// that defines it needs to call it. An accepted connection leaves its service's table here.
  virtual void DetachFromOwner() {}
  /// True when the configuration belongs to this connection alone, so that Dispose drops it and
  /// clears its plugins. A shared one (an accepted connection's is its service's) stays, and its
  /// plugins see the break.
  virtual bool OwnsConfig() const { return true; }

  /// Installs the adapter: OnLoaded (which refuses an adapter of another connection before anything
  /// of it changes), limits from the configuration, callbacks.
  void SetAdapter(std::shared_ptr<Corvane::DataHandlingAdapter> adapter);
  /// Waits until the delay sender, if any, has written what it holds, at most `timeout`; false
  /// when bytes are left.
  bool FlushSends(std::chrono::milliseconds timeout = kFlushTimeout);
  /// The adapter from the configuration's factory, or the pass-through one.
  void InstallConfiguredAdapter();
  void Dispose(bool disposing) override;

  void SetConfig(std::shared_ptr<CorvaneConfig> config);
  void SetUsePlugin(bool value) { m_usePlugin.store(value); }
  void SetUseSsl(bool value) { m_useSsl.store(value); }
  void SetReceiveType(Corvane::ReceiveType value) { m_receiveType.store(value); }
  void SetMainSocket(std::shared_ptr<ISocketHandle> socket);
  /// Takes IP and Port from the connected descriptor.
  void ReadEndPoint(int fd);
  /// Takes IP and Port from "address:port" text (an IPv6 address in brackets).
  void SetEndPoint(const std::string& text);
  void TouchTimes();

  /// Makes `connection` the live one: online, with a delay sender when configured.
  void GoOnline(const std::shared_ptr<detail::TcpConnection>& connection);
  /// Starts the receive loop of the live `connection` unless ReceiveType is None. A peer's close
  /// is reported with `peerClosedText`.
  void BeginReceive(const std::shared_ptr<detail::TcpConnection>& connection,
                    const std::string& peerClosedText);
  /// The break of the ended `connection`: the first call for the live connection reports it,
  /// later calls and calls for an old connection do nothing.
  void BreakOut(detail::TcpConnection& connection, const std::string& message, bool manual);
  std::shared_ptr<detail::TcpConnection> CurrentConnection() const;
  /// For a thread that waits for a reply: receives on it in place of the receive loop, until
  /// `done` holds, `deadline` passes or the connection ends, which saves waking it from the loop.
  /// False, at once, when the live connection cannot lend its receiving now (none, TLS, another
  /// waiter receiving); the caller then waits to be woken. Only `done` or the connection's end
  /// stop it early, so a wait that something else may end must not use it.
  bool ReceiveInPlace(const std::function<bool()>& done, Clock::time_point deadline);
  /// Makes a thread that receives in place look at its `done` again now. Any thread.
  void InterruptReceiveInPlace();

  /// Raises a connection event to the plugins when they are in use; true when a plugin answered
  /// (set Handled).
  template <class Handler, class Twin, class Args>
  bool RaisePlugins(Handler handler, Twin twin, Args& e) {
    if (!UsePlugin()) return false;
    auto manager = PluginsManager();
    return manager && manager->Raise(handler, twin, static_cast<ITcpClientBase&>(*this), e);
  }

  /// Runs `fn`; a failure is logged at Error with `text`.
  template <class Fn>
  void Guarded(const char* text, Fn&& fn) noexcept {
    try {
      fn();
    } catch (...) {
      LogError(text, std::current_exception());
    }
  }
  void LogError(const char* text, std::exception_ptr error) const noexcept;

 private:
  static Clock::time_point Load(const std::atomic<Clock::rep>& time) {
    return Clock::time_point(Clock::duration(time.load(std::memory_order_relaxed)));
  }
  static void Touch(std::atomic<Clock::rep>& time) {
    time.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
  }
  // What an asynchronous send checks at the call.
  enum class SendCheck : uint8_t { Raw, Framed, Request };

  std::shared_ptr<DelaySender> MakeDelaySender(const std::shared_ptr<detail::TcpConnection>& connection);
  Task<void> SendInOrder(SendCheck check, std::function<void(TcpConnectionBase&)> send);
  /// Writes through the delay sender when there is one, else straight to the connection.
  void WriteRaw(const std::shared_ptr<detail::TcpConnection>& connection,
                const std::shared_ptr<DelaySender>& delaySender, std::span<const uint8_t> buffer);
  void HandleRaw(ByteBlock& block);
  /// Dispose's end of the connection, and its wait for handlers still running elsewhere.
  void EndForDispose();
  /// Shuts the socket down whatever its state, ignoring failures.
  void ShutdownMainSocket() noexcept;
  void HandlePacket(ByteBlock* block, IRequestInfo* request);
  std::shared_ptr<Corvane::DataHandlingAdapter> RequireAdapter() const;

  mutable std::mutex m_mutex;  // the shared_ptr and text fields below
  std::shared_ptr<CorvaneConfig> m_config;
  std::shared_ptr<Corvane::DataHandlingAdapter> m_adapter;
  std::shared_ptr<detail::TcpConnection> m_connection;
  std::weak_ptr<detail::TcpConnection> m_lastConnection;  // also after the break, for Dispose's wait
  std::shared_ptr<ISocketHandle> m_mainSocket;
  std::shared_ptr<DelaySender> m_delaySender;
  std::shared_ptr<Stream> m_stream;
  Corvane::Protocol m_protocol;
  std::string m_ip;
  int32_t m_port = -1;

  std::atomic<bool> m_canSend{false};
  std::atomic<bool> m_useSsl{false};
  std::atomic<bool> m_usePlugin{false};
  std::atomic<Corvane::ReceiveType> m_receiveType{Corvane::ReceiveType::Auto};
  std::atomic<Clock::rep> m_lastReceived{0};
  std::atomic<Clock::rep> m_lastSent{0};

  RawBufferHook m_rawBufferHook;
  ReceivedDataHook m_receivedDataHook;
  DisconnectEvent m_disconnecting;
  DisconnectEvent m_disconnected;
  const std::unique_ptr<detail::OrderedSends> m_asyncSends;
};

}  // namespace Corvane
