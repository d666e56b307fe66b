#include <corvane/http/rpc/WSCorvaneRpcClient.h>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/core/tasks/EasyTask.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/http/websocket/WSTools.h>
#include <corvane/http/websocket/WebSocketClient.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/CorvaneRpcContainerExtension.h>
#include <corvane/rpc/events/VerifyOptionEventArgs.h>
#include <corvane/rpc/messages/MessageBody.h>
#include <corvane/rpc/plugins/ICorvaneRpcPlugin.h>
#include <corvane/rpc/routing/PackageRouterEventArgs.h>
#include <corvane/rpc/transport/ClientActorCallbacks.h>
#include <corvane/rpc/transport/RpcEventFunnel.h>
#include <corvane/sockets/NotConnectedException.h>
#include <corvane/sockets/adapters/DataHandlingAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/plugins/ITcpPlugin.h>

namespace Corvane {
namespace detail {

/// The WebSocket under a WSCorvaneRpcClient: it joins fragments, answers pings with their
/// payload, echoes a close, sends no "origin", and hands each whole message to its owner. Its
/// disconnect is its owner's break-out, for this socket only.
class RpcWebSocket : public WebSocketClientBase {
 public:
  explicit RpcWebSocket(std::weak_ptr<WSCorvaneRpcClient> owner) : m_owner(std::move(owner)) {}

  std::shared_ptr<WSCorvaneRpcClient> Owner() const { return m_owner.lock(); }

 protected:
  void OnHandshaking(HttpContextEventArgs& e) override {
    e.Context->Request()->Headers().Remove("origin");
    WebSocketClientBase::OnHandshaking(e);
  }

  void OnHandleWSDataFrame(WSDataFrameEventArgs& e) override {
    const auto& frame = *e.DataFrame;
    switch (frame.Opcode) {
      case WSDataType::Ping:
        PongWS(*this, frame.Payload());
        return;
      case WSDataType::Pong:
        return;
      case WSDataType::Close:
        // The peer ended it: reported as not manual, like the end of the stream.
        m_peerClosed.store(true);
        CloseWithWS(*this, "");
        Close(kPeerClosedText);
        return;
      default:
        Collect(frame);
    }
  }

  // The TCP events of this WebSocket are the owner's, raised on its plugins with this connection
  // as sender (this socket's own configuration enables none).
  void OnConnecting(ConnectingEventArgs& e) override {
    if (auto owner = Owner()) {
      owner->RaiseOnPlugins(*this, &IConnectingPlugin::OnConnecting, &IConnectingPlugin::OnConnectingAsync,
                            e);
    }
  }
  void OnConnected(MsgEventArgs& e) override {
    if (auto owner = Owner())
      owner->RaiseOnPlugins(*this, &IConnectedPlugin::OnConnected, &IConnectedPlugin::OnConnectedAsync, e);
  }
  void OnDisconnecting(DisconnectEventArgs& e) override {
    if (auto owner = Owner()) {
      owner->RaiseOnPlugins(*this, &IDisconnectingPlugin::OnDisconnecting,
                            &IDisconnectingPlugin::OnDisconnectingAsync, e);
    }
  }
  // Before any plugin hears of the break, so that the actor is closed when they do.
  void OnBreaking(DisconnectEventArgs& e) override {
    if (m_peerClosed.load()) e.Manual = false;
    WebSocketClientBase::OnBreaking(e);
    if (auto owner = Owner()) owner->BreakOut(*this, e);
  }
  void OnDisconnected(DisconnectEventArgs& e) override {
    if (auto owner = Owner()) owner->ReportDisconnected(*this, e);
  }

 private:
  static constexpr const char* kPeerClosedText = "远程终端主动关闭";
  static constexpr size_t kMinFrameBody = 2;

  void Collect(const WSDataFrame& frame) {
    if (frame.Opcode != WSDataType::Cont) m_message.clear();
    const auto payload = frame.Payload();
    if (m_message.size() + payload.size() >
        static_cast<size_t>(DataHandlingAdapter::kDefaultMaxPackageSize)) {
      Close("WebSocket消息长度超出限制。");
      return;
    }
    m_message.insert(m_message.end(), payload.begin(), payload.end());
    if (!frame.FIN) return;
    std::vector<uint8_t> message = std::move(m_message);
    m_message.clear();
    // A body shorter than its protocol number is no frame.
    if (message.size() < kMinFrameBody) return;
    if (auto owner = Owner()) owner->HandleMessage(*this, message);
  }

  std::weak_ptr<WSCorvaneRpcClient> m_owner;
  std::atomic<bool> m_peerClosed{false};
  std::vector<uint8_t> m_message;  // receive path only
};

}  // namespace detail

namespace {

using Keys = CorvaneRpcConfigExtensions;

int64_t Now() {
  return std::chrono::steady_clock::now().time_since_epoch().count();
}

}  // namespace

WSCorvaneRpcClient::WSCorvaneRpcClient() : m_rpcActor(Corvane::RpcActor::Create(false)) {}

WSCorvaneRpcClient::~WSCorvaneRpcClient() {
  ReleaseAll();
}

WSCorvaneRpcClient& WSCorvaneRpcClient::Setup(std::string_view ipHost) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, std::string(ipHost));
  return Setup(config);
}

WSCorvaneRpcClient& WSCorvaneRpcClient::Setup(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("配置文件为空");
  {
    std::lock_guard lock(m_mutex);
    m_config = config;
  }
  LoadConfig(config);
  return *this;
}

void WSCorvaneRpcClient::LoadConfig(const std::shared_ptr<CorvaneConfig>& config) {
  auto actor = RpcActor();
  if (auto container = config->Container()) actor->SetLogger(Resolve<ILog>(*container));
  actor->SetRootPath(config->GetValue(Keys::RootPathProperty()));
  actor->SetSerializationSelector(config->GetValue(Keys::SerializationSelectorProperty()));
  if (auto container = config->Container()) {
    actor->SetFileController(GetFileResourceController(*container));
  }
  WireActor();
  LeaveRpcStore();
  actor->SetRpcStore(JoinRpcStore(*config, "WSCorvaneRpcClient", shared_from_this()));
}

void WSCorvaneRpcClient::WireActor() {
  auto actor = RpcActor();
  std::weak_ptr<WSCorvaneRpcClient> weak = weak_from_this();
  actor->SetCaller(weak);
  actor->SetCallbacks(ClientActorCallbacks<WSCorvaneRpcClient>::For(weak));
}

void WSCorvaneRpcClient::Connect(std::chrono::milliseconds timeout) {
  auto config = Config();
  if (!config) throw ArgumentNullException("配置文件为空");
  const auto remote = RemoteIPHost();
  if (!remote || !remote->IsUri()) throw CorvaneException("RemoteIPHost必须为Uri格式。");
  if (!CanSend()) {
    auto socket = std::make_shared<detail::RpcWebSocket>(weak_from_this());
    auto socketConfig = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*socketConfig, *remote);
    // A TLS option of the user's own (a private trust store) wins over the default one.
    if (config->HasValue(CorvaneConfigExtension::SslOptionProperty())) {
      socketConfig->SetValue(CorvaneConfigExtension::SslOptionProperty(),
                             config->GetValue(CorvaneConfigExtension::SslOptionProperty()));
    }
    socket->Setup(socketConfig);
    std::shared_ptr<detail::RpcWebSocket> previous;
    {
      std::lock_guard lock(m_mutex);
      previous = std::exchange(m_socket, socket);
    }
    SafeDispose(previous);
    socket->Connect(timeout);
  }
  auto actor = RpcActor();
  if (!actor->IsHandshaked()) {
    actor->Handshake(config->GetValue(Keys::VerifyTokenProperty()),
                     config->GetValue(Keys::DefaultIdProperty()), {}, timeout,
                     config->GetValue(Keys::MetadataProperty()));
  }
  if (!actor->IsHandshaked()) throw NotConnectedException();
}

Task<void> WSCorvaneRpcClient::ConnectAsync(std::chrono::milliseconds timeout) {
  return EasyTask::Run([self = shared_from_this(), timeout] { self->Connect(timeout); });
}

void WSCorvaneRpcClient::Close(const std::string& /*msg*/) {
  auto socket = CurrentSocket();
  if (socket && socket->Online()) socket->Close("调用Close");
}

bool WSCorvaneRpcClient::CanSend() const {
  auto socket = CurrentSocket();
  return socket && socket->Online() && GetHandshaked(*socket);
}

std::optional<std::string> WSCorvaneRpcClient::ID() const {
  return RpcActor()->ID();
}

std::shared_ptr<CorvaneConfig> WSCorvaneRpcClient::Config() const {
  std::lock_guard lock(m_mutex);
  return m_config;
}

std::optional<IPHost> WSCorvaneRpcClient::RemoteIPHost() const {
  auto config = Config();
  if (!config) return std::nullopt;
  return config->GetValue(CorvaneConfigExtension::RemoteIPHostProperty());
}

std::chrono::steady_clock::time_point WSCorvaneRpcClient::LastActiveTime() const {
  return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_lastActive.load()));
}

std::shared_ptr<ILog> WSCorvaneRpcClient::Logger() const {
  return RpcActor()->Logger();
}

std::shared_ptr<IContainer> WSCorvaneRpcClient::Container() const {
  auto config = Config();
  return config ? config->Container() : nullptr;
}

std::shared_ptr<IPluginsManager> WSCorvaneRpcClient::PluginsManager() const {
  auto config = Config();
  return config ? config->PluginsManager() : nullptr;
}

bool WSCorvaneRpcClient::UsePlugin() const {
  auto config = Config();
  return config && config->IsUsePlugin();
}

void WSCorvaneRpcClient::Touch() {
  m_lastActive.store(Now());
}

std::shared_ptr<detail::RpcWebSocket> WSCorvaneRpcClient::CurrentSocket() const {
  std::lock_guard lock(m_mutex);
  return m_socket;
}

void WSCorvaneRpcClient::SendFrame(const std::array<std::span<const uint8_t>, 2>& segments) {
  Touch();
  auto socket = CurrentSocket();
  if (!socket || !socket->Online()) return;
  // Both fragments in one write: no frame of another thread can come between them, and the
  // segments, which the actor reuses, are copied before this returns.
  ByteBlock block(static_cast<int32_t>(segments[0].size() + segments[1].size() +
                                       2 * static_cast<size_t>(WSTools::kMaxHeaderLength)));
  for (size_t i = 0; i < segments.size(); ++i) {
    WSDataFrame fragment;
    fragment.Opcode = i == 0 ? WSDataType::Binary : WSDataType::Cont;
    fragment.FIN = i + 1 == segments.size();
    fragment.Mask = true;
    fragment.MaskingKey = WSTools::NewMaskingKey();
    WSTools::Build(block, fragment, segments[i]);
  }
  try {
    socket->DefaultSend(block.Span());
  } catch (const std::exception& error) {
    socket->Close(error.what());
  }
}

void WSCorvaneRpcClient::HandleMessage(const detail::RpcWebSocket& socket, std::span<const uint8_t> message) {
  if (CurrentSocket().get() != &socket) return;
  Touch();
  std::vector<uint8_t> copy(message.begin(), message.end());
  ByteBlock block{std::span<uint8_t>(copy)};
  ReceivingBlockScope scope(block);
  try {
    RpcActor()->InputReceivedData(block.Span());
  } catch (...) {
    // A body the engine cannot read does not end the connection.
  }
}

bool WSCorvaneRpcClient::IsCurrent(const detail::RpcWebSocket& socket) const {
  std::lock_guard lock(m_mutex);
  return m_socket.get() == &socket;
}

void WSCorvaneRpcClient::BreakOut(const detail::RpcWebSocket& socket, const DisconnectEventArgs& e) {
  if (IsCurrent(socket)) RpcActor()->Close(e.Message);
}

void WSCorvaneRpcClient::ReportDisconnected(detail::RpcWebSocket& socket, DisconnectEventArgs& e) {
  if (!IsCurrent(socket)) return;
  if (!RaiseOnPlugins(socket, &IDisconnectedPlguin::OnDisconnected, &IDisconnectedPlguin::OnDisconnectedAsync,
                      e))
    OnDisconnected(e);
}

void WSCorvaneRpcClient::OnDisconnected(DisconnectEventArgs& e) {
  m_disconnected.Invoke(*this, e);
}

std::shared_ptr<WSCorvaneRpcClient> WSCorvaneRpcClientOf(const ITcpClientBase& connection) {
  auto* socket = dynamic_cast<const detail::RpcWebSocket*>(&connection);
  return socket != nullptr ? socket->Owner() : nullptr;
}

void WSCorvaneRpcClient::Dispose(bool disposing) {
  if (DisposedValue()) return;
  ReleaseAll();
  DisposableObject::Dispose(disposing);
}

void WSCorvaneRpcClient::ReleaseAll() noexcept {
  std::shared_ptr<detail::RpcWebSocket> socket;
  {
    std::lock_guard lock(m_mutex);
    socket = std::move(m_socket);
  }
  SafeDispose(socket);
  SafeDispose(m_rpcActor);
  LeaveRpcStore();
}

}  // namespace Corvane
