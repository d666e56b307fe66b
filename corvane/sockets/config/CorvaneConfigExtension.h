#pragma once
// The socket layer's configuration keys, their setters and the build operations. A key never set
// reads back its default. Every setter stores one value and returns the configuration:
//
//   auto config = std::make_shared<CorvaneConfig>();
//   SetRemoteIPHost(*config, "127.0.0.1:7789");
//   UseNoDelay(SetBufferLength(*config, 1024 * 64));
//   auto client = BuildWithTcpClient(config);
//
// Keys hold no validation; their readers apply the limits (a "BufferLength" below 1024 counts as
// 1024). Build a configuration on one thread, then share it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <corvane/core/Exceptions.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/config/DelaySenderOption.h>
#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/config/KeepAliveValue.h>
#include <corvane/sockets/config/ReceiveType.h>

namespace Corvane {

class DataHandlingAdapter;
class UdpDataHandlingAdapter;
struct ClientSslOption;
struct ServiceSslOption;
struct SslOption;
enum class CheckClearType : int32_t;
class TcpClient;
class TcpService;
class UdpSession;

/// Makes a data-handling adapter for one connection; called once per connect or accepted socket.
using DataHandlingAdapterFactory = std::function<std::shared_ptr<DataHandlingAdapter>()>;
using UdpDataHandlingAdapterFactory = std::function<std::shared_ptr<UdpDataHandlingAdapter>()>;
/// Makes the ID of a newly accepted connection.
using NewIDFactory = std::function<std::string()>;

/// What a client waits for its connect unless told otherwise. Exactly this value connects blocking;
/// any other waits for an asynchronous connect.
inline constexpr std::chrono::milliseconds kDefaultConnectTimeout{5000};

/// The keys, each registered under its name with CorvaneConfigExtension as owner.
class CorvaneConfigExtension {
 public:
  /// 65536: receive block size; when set, also the kernel's socket buffer sizes (see
  /// KernelBufferLength).
  static const DependencyProperty<int32_t>& BufferLengthProperty();
  /// Empty: the connection then installs a new NormalDataHandlingAdapter at every connect.
  static const DependencyProperty<DataHandlingAdapterFactory>& DataHandlingAdapterProperty();
  /// Auto.
  static const DependencyProperty<Corvane::ReceiveType>& ReceiveTypeProperty();
  /// Empty: the session then installs a new NormalUdpDataHandlingAdapter.
  static const DependencyProperty<UdpDataHandlingAdapterFactory>& UdpDataHandlingAdapterProperty();
  /// "CorvaneServer".
  static const DependencyProperty<std::string>& ServerNameProperty();
  /// -1: no sizing hint for the pool.
  static const DependencyProperty<int32_t>& ThreadCountProperty();
  /// Unset: the adapter keeps its own choice. The same holds for the other optional keys.
  static const DependencyProperty<std::optional<bool>>& CacheTimeoutEnableProperty();
  /// Zero: the adapter keeps its own time-out.
  static const DependencyProperty<std::chrono::milliseconds>& CacheTimeoutProperty();
  static const DependencyProperty<std::optional<bool>>& UpdateCacheTimeWhenRevProperty();
  static const DependencyProperty<std::optional<int32_t>>& MaxPackageSizeProperty();
  /// None: a client does not bind; a UDP session does not receive.
  static const DependencyProperty<std::optional<IPHost>>& BindIPHostProperty();
  /// Enable, 20000 ms, 2000 ms.
  static const DependencyProperty<Corvane::KeepAliveValue>& KeepAliveValueProperty();
  /// False.
  static const DependencyProperty<bool>& NoDelayProperty();
  /// None.
  static const DependencyProperty<std::optional<IPHost>>& RemoteIPHostProperty();
  /// Null: no TLS. A ClientSslOption for clients, a ServiceSslOption for services.
  static const DependencyProperty<std::shared_ptr<const Corvane::SslOption>>& SslOptionProperty();
  /// None: no delay sender.
  static const DependencyProperty<std::optional<DelaySenderOption>>& DelaySenderProperty();
  /// 100.
  static const DependencyProperty<int32_t>& BacklogProperty();
  /// Empty: the service numbers its connections.
  static const DependencyProperty<NewIDFactory>& GetDefaultNewIDProperty();
  /// Empty.
  static const DependencyProperty<std::vector<IPHost>>& ListenIPHostsProperty();
  /// 10000.
  static const DependencyProperty<int32_t>& MaxCountProperty();
  /// False.
  static const DependencyProperty<bool>& ReuseAddressProperty();
  /// False.
  static const DependencyProperty<bool>& EnableBroadcastProperty();
};

CorvaneConfig& SetBufferLength(CorvaneConfig& config, int32_t value);
/// The size a socket asks of the kernel for its send and receive buffers: "BufferLength" (at least
/// 1024) when the configuration sets it, else none. Without a size the kernel grows the buffers
/// with the connection; a fixed size turns that off and caps a long transfer over a real network.
/// The buffers in user space use BufferLength either way.
std::optional<int32_t> KernelBufferLength(const CorvaneConfig& config);
CorvaneConfig& SetDataHandlingAdapter(CorvaneConfig& config, DataHandlingAdapterFactory value);
CorvaneConfig& SetReceiveType(CorvaneConfig& config, ReceiveType value);
CorvaneConfig& SetUdpDataHandlingAdapter(CorvaneConfig& config, UdpDataHandlingAdapterFactory value);
CorvaneConfig& SetServerName(CorvaneConfig& config, std::string value);
CorvaneConfig& SetThreadCount(CorvaneConfig& config, int32_t value);
CorvaneConfig& SetCacheTimeoutEnable(CorvaneConfig& config, bool value);
CorvaneConfig& SetCacheTimeout(CorvaneConfig& config, std::chrono::milliseconds value);
CorvaneConfig& SetUpdateCacheTimeWhenRev(CorvaneConfig& config, bool value);
CorvaneConfig& SetMaxPackageSize(CorvaneConfig& config, int32_t value);
CorvaneConfig& UseDelaySender(CorvaneConfig& config, DelaySenderOption option = {});
CorvaneConfig& SetBindIPHost(CorvaneConfig& config, IPHost value);
/// Binds to all local IPv4 addresses at this port.
CorvaneConfig& SetBindIPHost(CorvaneConfig& config, int32_t port);
/// Parses the text as IPHost does, with its failures.
CorvaneConfig& SetBindIPHost(CorvaneConfig& config, std::string_view value);
CorvaneConfig& SetKeepAliveValue(CorvaneConfig& config, KeepAliveValue value);
CorvaneConfig& UseNoDelay(CorvaneConfig& config);
CorvaneConfig& UseReuseAddress(CorvaneConfig& config);
CorvaneConfig& UseBroadcast(CorvaneConfig& config);
CorvaneConfig& SetBacklog(CorvaneConfig& config, int32_t value);
CorvaneConfig& SetGetDefaultNewID(CorvaneConfig& config, NewIDFactory value);
CorvaneConfig& SetListenIPHosts(CorvaneConfig& config, std::vector<IPHost> value);
CorvaneConfig& SetMaxCount(CorvaneConfig& config, int32_t value);
/// Retired: always NotSupportedException. The idle-connection sweep is set on its plugin.
CorvaneConfig& SetClearInterval(CorvaneConfig& config, int32_t value);
/// Retired: always NotSupportedException. The idle-connection sweep is set on its plugin.
CorvaneConfig& SetClearType(CorvaneConfig& config, CheckClearType value);

/// TLS for a client ("SslOption"); null turns it off.
CorvaneConfig& SetClientSslOption(CorvaneConfig& config, std::shared_ptr<const ClientSslOption> option);
/// TLS for a service ("SslOption"); null turns it off.
CorvaneConfig& SetServiceSslOption(CorvaneConfig& config, std::shared_ptr<const ServiceSslOption> option);

/// A new ClientSslOption with this TargetHost and every other member at its default. Defined with
/// the TLS options.
std::shared_ptr<const SslOption> NewClientSslOption(std::string targetHost);

namespace detail {

/// The host name that a client must check the server's certificate against when `host` is a URL
/// of a TLS scheme ("https", "wss", "ssl", "tls", in any case); none for other hosts.
std::optional<std::string> TlsTargetHost(const IPHost& host);

/// Stores the host and, for a TLS URL, a client option made by `newClientSslOption` for its host
/// name, replacing an earlier "SslOption". Other hosts leave "SslOption" as it is.
CorvaneConfig& SetRemoteIPHost(
    CorvaneConfig& config, IPHost host,
    const std::function<std::shared_ptr<const SslOption>(std::string targetHost)>& newClientSslOption);

}  // namespace detail

/// Stores the connect target. A URL of a TLS scheme also stores a new ClientSslOption for its host
/// name as "SslOption", replacing an earlier one, so set an option of your own afterwards.
inline CorvaneConfig& SetRemoteIPHost(CorvaneConfig& config, IPHost value) {
  return detail::SetRemoteIPHost(config, std::move(value), &NewClientSslOption);
}
/// Parses the text as IPHost does, with its failures, then stores it as above.
inline CorvaneConfig& SetRemoteIPHost(CorvaneConfig& config, std::string_view value) {
  return SetRemoteIPHost(config, IPHost(value));
}

namespace detail {

/// The component the configuration's container gives for T: a registered subclass, else a new T.
template <class T>
std::shared_ptr<T> ResolveComponent(const std::shared_ptr<CorvaneConfig>& config) {
  if (!config) throw ArgumentNullException("config");
  auto component = Resolve<T>(*config->Container());
  if (!component) {
    throw InvalidOperationException("容器无法创建" + ServiceType::Of<T>().FullName() + "。");
  }
  return component;
}

template <class T>
std::shared_ptr<T> BuildStarted(std::shared_ptr<CorvaneConfig> config) {
  auto component = ResolveComponent<T>(config);
  component->Setup(std::move(config));
  component->Start();
  return component;
}

}  // namespace detail

/// Resolves the client from the configuration's container, sets it up and connects it with the
/// default time-out. What Setup and Connect throw passes to the caller.
template <class TClient = TcpClient>
std::shared_ptr<TClient> BuildWithTcpClient(std::shared_ptr<CorvaneConfig> config) {
  auto client = detail::ResolveComponent<TClient>(config);
  client->Setup(std::move(config));
  client->Connect(kDefaultConnectTimeout);
  return client;
}

/// Resolves the service from the configuration's container, sets it up and starts it.
template <class TService = TcpService>
std::shared_ptr<TService> BuildWithTcpService(std::shared_ptr<CorvaneConfig> config) {
  return detail::BuildStarted<TService>(std::move(config));
}

/// Resolves the session from the configuration's container, sets it up and starts it.
template <class TSession = UdpSession>
std::shared_ptr<TSession> BuildWithUdpSession(std::shared_ptr<CorvaneConfig> config) {
  return detail::BuildStarted<TSession>(std::move(config));
}

}  // namespace Corvane
