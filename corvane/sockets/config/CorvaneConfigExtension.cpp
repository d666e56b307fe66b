/*
 * Defines the typed keys under which socket settings live in a CorvaneConfig, and the setters that
 * write them. Each key accessor registers its key with a default on first use and returns the same
 * reference from then on; each working setter passes its value and that key to Store, which
 * returns the config so that calls can be chained. Two retired setters throw instead. Setting the
 * remote host can also write the TLS options, depending on the scheme of the address.
 */
#include <corvane/sockets/BaseSocket.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tls/SslOption.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace Corvane {

namespace {

constexpr int32_t kDefaultBufferLength = 65536;
constexpr int32_t kDefaultThreadCount = -1;
constexpr int32_t kDefaultBacklog = 100;
constexpr int32_t kDefaultMaxCount = 10000;
constexpr std::string_view kDefaultServerName = "CorvaneServer";
constexpr std::string_view kRetired = "该设置已停用，请在清理插件（CheckClearPlugin）上设置。";

// Registers a key with CorvaneConfigExtension as its owner type. The accessors below keep the
// result in a function-local static, so registration happens once per key, on the first call, even
// when several threads make that call together.
template <class T>
const DependencyProperty<T>& Key(std::string name, T defaultValue) {
  return DependencyProperty<T>::template Register<CorvaneConfigExtension>(std::move(name),
                                                                          std::move(defaultValue));
}

// T is deduced from both the key and the value, so the two must agree exactly. That is why setters
// of optional keys wrap their argument: a plain bool for an optional<bool> key would not compile.
template <class T>
CorvaneConfig& Store(CorvaneConfig& config, const DependencyProperty<T>& key, T value) {
  config.SetValue(key, std::move(value));
  return config;
}

}  // namespace

using Keys = CorvaneConfigExtension;

const DependencyProperty<int32_t>& Keys::BufferLengthProperty() {
  static const auto& key = Key<int32_t>("BufferLength", kDefaultBufferLength);
  return key;
}
const DependencyProperty<DataHandlingAdapterFactory>& Keys::DataHandlingAdapterProperty() {
  // T has to be spelled out here because {} gives the compiler nothing to deduce it from; the
  // default is a default-constructed factory.
  static const auto& key = Key<DataHandlingAdapterFactory>("DataHandlingAdapter", {});
  return key;
}
const DependencyProperty<ReceiveType>& Keys::ReceiveTypeProperty() {
  static const auto& key = Key("ReceiveType", ReceiveType::Auto);
  return key;
}
const DependencyProperty<UdpDataHandlingAdapterFactory>& Keys::UdpDataHandlingAdapterProperty() {
  static const auto& key = Key<UdpDataHandlingAdapterFactory>("UdpDataHandlingAdapter", {});
  return key;
}
const DependencyProperty<std::string>& Keys::ServerNameProperty() {
  // The conversion to std::string makes T match the accessor's return type; passing the
  // string_view constant as it is would register a key of another type.
  static const auto& key = Key("ServerName", std::string(kDefaultServerName));
  return key;
}
const DependencyProperty<int32_t>& Keys::ThreadCountProperty() {
  static const auto& key = Key<int32_t>("ThreadCount", kDefaultThreadCount);
  return key;
}
const DependencyProperty<std::optional<bool>>& Keys::CacheTimeoutEnableProperty() {
  // Three states are kept apart: nullopt while nobody has chosen, and an explicit true or false. A
  // plain bool default would make "not set" look like a decision.
  static const auto& key = Key<std::optional<bool>>("CacheTimeoutEnable", std::nullopt);
  return key;
}
const DependencyProperty<std::chrono::milliseconds>& Keys::CacheTimeoutProperty() {
  static const auto& key = Key("CacheTimeout", std::chrono::milliseconds::zero());
  return key;
}
const DependencyProperty<std::optional<bool>>& Keys::UpdateCacheTimeWhenRevProperty() {
  static const auto& key = Key<std::optional<bool>>("UpdateCacheTimeWhenRev", std::nullopt);
  return key;
}
const DependencyProperty<std::optional<int32_t>>& Keys::MaxPackageSizeProperty() {
  // With nullopt as the default, a reader can tell an unset limit from a configured one and need
  // not treat some number as special.
  static const auto& key = Key<std::optional<int32_t>>("MaxPackageSize", std::nullopt);
  return key;
}
const DependencyProperty<std::optional<IPHost>>& Keys::BindIPHostProperty() {
  static const auto& key = Key<std::optional<IPHost>>("BindIPHost", std::nullopt);
  return key;
}
const DependencyProperty<KeepAliveValue>& Keys::KeepAliveValueProperty() {
  static const auto& key = Key("KeepAliveValue", KeepAliveValue{});
  return key;
}
const DependencyProperty<bool>& Keys::NoDelayProperty() {
  static const auto& key = Key("NoDelay", false);
  return key;
}
const DependencyProperty<std::optional<IPHost>>& Keys::RemoteIPHostProperty() {
  static const auto& key = Key<std::optional<IPHost>>("RemoteIPHost", std::nullopt);
  return key;
}
const DependencyProperty<std::shared_ptr<const SslOption>>& Keys::SslOptionProperty() {
  // The key holds the base type, so client and service options share this one slot; null means
  // that no TLS options were given.
  static const auto& key = Key<std::shared_ptr<const SslOption>>("SslOption", nullptr);
  return key;
}
const DependencyProperty<std::optional<DelaySenderOption>>& Keys::DelaySenderProperty() {
  static const auto& key = Key<std::optional<DelaySenderOption>>("DelaySender", std::nullopt);
  return key;
}
const DependencyProperty<int32_t>& Keys::BacklogProperty() {
  static const auto& key = Key<int32_t>("Backlog", kDefaultBacklog);
  return key;
}
const DependencyProperty<NewIDFactory>& Keys::GetDefaultNewIDProperty() {
  static const auto& key = Key<NewIDFactory>("GetDefaultNewID", {});
  return key;
}
const DependencyProperty<std::vector<IPHost>>& Keys::ListenIPHostsProperty() {
  static const auto& key = Key<std::vector<IPHost>>("ListenIPHosts", {});
  return key;
}
const DependencyProperty<int32_t>& Keys::MaxCountProperty() {
  static const auto& key = Key<int32_t>("MaxCount", kDefaultMaxCount);
  return key;
}
const DependencyProperty<bool>& Keys::ReuseAddressProperty() {
  static const auto& key = Key("ReuseAddress", false);
  return key;
}
const DependencyProperty<bool>& Keys::EnableBroadcastProperty() {
  static const auto& key = Key("EnableBroadcast", false);
  return key;
}

CorvaneConfig& SetBufferLength(CorvaneConfig& config, int32_t value) {
  return Store(config, Keys::BufferLengthProperty(), value);
}

// Tells a configured size from the key's default. Without a stored value the result is nullopt,
// not 65536; a stored value below BaseSocket::kMinBufferLength is raised to that minimum. The
// stored number itself is not changed, so GetValue on the key still returns what was set.
std::optional<int32_t> KernelBufferLength(const CorvaneConfig& config) {
  if (!config.HasValue(Keys::BufferLengthProperty())) return std::nullopt;
  return std::max(config.GetValue(Keys::BufferLengthProperty()), BaseSocket::kMinBufferLength);
}
CorvaneConfig& SetDataHandlingAdapter(CorvaneConfig& config, DataHandlingAdapterFactory value) {
  return Store(config, Keys::DataHandlingAdapterProperty(), std::move(value));
}
CorvaneConfig& SetReceiveType(CorvaneConfig& config, ReceiveType value) {
  return Store(config, Keys::ReceiveTypeProperty(), value);
}
CorvaneConfig& SetUdpDataHandlingAdapter(CorvaneConfig& config, UdpDataHandlingAdapterFactory value) {
  return Store(config, Keys::UdpDataHandlingAdapterProperty(), std::move(value));
}
CorvaneConfig& SetServerName(CorvaneConfig& config, std::string value) {
  return Store(config, Keys::ServerNameProperty(), std::move(value));
}
CorvaneConfig& SetThreadCount(CorvaneConfig& config, int32_t value) {
  return Store(config, Keys::ThreadCountProperty(), value);
}
CorvaneConfig& SetCacheTimeoutEnable(CorvaneConfig& config, bool value) {
  return Store(config, Keys::CacheTimeoutEnableProperty(), std::optional<bool>(value));
}
// Writes the duration only; CacheTimeoutEnable is a separate key and stays as it was.
CorvaneConfig& SetCacheTimeout(CorvaneConfig& config, std::chrono::milliseconds value) {
  return Store(config, Keys::CacheTimeoutProperty(), value);
}
CorvaneConfig& SetUpdateCacheTimeWhenRev(CorvaneConfig& config, bool value) {
  return Store(config, Keys::UpdateCacheTimeWhenRevProperty(), std::optional<bool>(value));
}
CorvaneConfig& SetMaxPackageSize(CorvaneConfig& config, int32_t value) {
  return Store(config, Keys::MaxPackageSizeProperty(), std::optional<int32_t>(value));
}
// Writes the same key as SetServiceSslOption, so a config carries one kind of option at a time and
// the later call wins. The pointer is shared, not the options copied.
CorvaneConfig& SetClientSslOption(CorvaneConfig& config, std::shared_ptr<const ClientSslOption> option) {
  return Store(config, Keys::SslOptionProperty(), std::shared_ptr<const SslOption>(std::move(option)));
}
CorvaneConfig& SetServiceSslOption(CorvaneConfig& config, std::shared_ptr<const ServiceSslOption> option) {
  return Store(config, Keys::SslOptionProperty(), std::shared_ptr<const SslOption>(std::move(option)));
}
CorvaneConfig& UseDelaySender(CorvaneConfig& config, DelaySenderOption option) {
  return Store(config, Keys::DelaySenderProperty(), std::optional<DelaySenderOption>(option));
}
CorvaneConfig& SetBindIPHost(CorvaneConfig& config, IPHost value) {
  return Store(config, Keys::BindIPHostProperty(), std::optional<IPHost>(std::move(value)));
}
CorvaneConfig& SetBindIPHost(CorvaneConfig& config, int32_t port) {
  return SetBindIPHost(config, IPHost(port));
}
// The IPHost is built before anything is stored, so if its constructor throws on the text, the
// config keeps its earlier value.
CorvaneConfig& SetBindIPHost(CorvaneConfig& config, std::string_view value) {
  return SetBindIPHost(config, IPHost(value));
}
CorvaneConfig& SetKeepAliveValue(CorvaneConfig& config, KeepAliveValue value) {
  return Store(config, Keys::KeepAliveValueProperty(), value);
}
// This can only switch the setting on; going back to false means writing NoDelayProperty directly.
// UseReuseAddress and UseBroadcast work the same way.
CorvaneConfig& UseNoDelay(CorvaneConfig& config) {
  return Store(config, Keys::NoDelayProperty(), true);
}
CorvaneConfig& UseReuseAddress(CorvaneConfig& config) {
  return Store(config, Keys::ReuseAddressProperty(), true);
}
CorvaneConfig& UseBroadcast(CorvaneConfig& config) {
  return Store(config, Keys::EnableBroadcastProperty(), true);
}
CorvaneConfig& SetBacklog(CorvaneConfig& config, int32_t value) {
  return Store(config, Keys::BacklogProperty(), value);
}
CorvaneConfig& SetGetDefaultNewID(CorvaneConfig& config, NewIDFactory value) {
  return Store(config, Keys::GetDefaultNewIDProperty(), std::move(value));
}
// The list is stored as one value, so a second call replaces the first list and does not append to
// it.
CorvaneConfig& SetListenIPHosts(CorvaneConfig& config, std::vector<IPHost> value) {
  return Store(config, Keys::ListenIPHostsProperty(), std::move(value));
}
CorvaneConfig& SetMaxCount(CorvaneConfig& config, int32_t value) {
  return Store(config, Keys::MaxCountProperty(), value);
}
// Throws whatever the arguments are and leaves the config untouched; the message points the caller
// to CheckClearPlugin, where the setting now belongs. SetClearType does the same.
CorvaneConfig& SetClearInterval(CorvaneConfig& /*config*/, int32_t /*value*/) {
  throw NotSupportedException(std::string(kRetired));
}
CorvaneConfig& SetClearType(CorvaneConfig& /*config*/, CheckClearType /*value*/) {
  throw NotSupportedException(std::string(kRetired));
}

namespace detail {

// Decides from the scheme alone whether the address calls for TLS, and if so returns the host name
// to use for it. A "wss" address yields its URI's Host, while a "tcp" address, or a host without a
// URI, yields nullopt.
std::optional<std::string> TlsTargetHost(const IPHost& host) {
  static constexpr std::array<std::string_view, 4> kTlsSchemes{"https", "wss", "ssl", "tls"};
  const auto& uri = host.Uri();  // its scheme is lower case
  if (!uri) return std::nullopt;
  // This is an exact, case-sensitive comparison, so it depends on the scheme having been lowered
  // already.
  if (std::find(kTlsSchemes.begin(), kTlsSchemes.end(), uri->Scheme) == kTlsSchemes.end())
    return std::nullopt;
  return uri->Host;
}

CorvaneConfig& SetRemoteIPHost(
    CorvaneConfig& config, IPHost host,
    const std::function<std::shared_ptr<const SslOption>(std::string targetHost)>& newClientSslOption) {
  // The target host must be taken first, because the next statement moves from host.
  std::optional<std::string> targetHost = TlsTargetHost(host);
  Store(config, Keys::RemoteIPHostProperty(), std::optional<IPHost>(std::move(host)));
  // The factory is called only for a TLS scheme, and its result replaces options set earlier. For
  // other schemes earlier options stay in place, so moving from a "wss" address to a "tcp" one
  // does not clear them. The remote host is already stored by now and remains so if the factory
  // throws.
  if (targetHost) Store(config, Keys::SslOptionProperty(), newClientSslOption(std::move(*targetHost)));
  return config;
}

}  // namespace detail

}  // namespace Corvane
