#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/config/CorvaneUtility.h>
#include <corvane/sockets/config/IPHost.h>
#include <corvane/sockets/config/Protocol.h>
#include <corvane/sockets/config/Uri.h>

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_set>
#include <vector>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/sockets/tls/SslOption.h>

using namespace Corvane;
using namespace std::chrono_literals;
using Keys = CorvaneConfigExtension;

namespace ConfigTests {

template <class T>
void ExpectKey(const DependencyProperty<T>& key, const std::string& name) {
  EXPECT_EQ(key.Name(), name);
  EXPECT_EQ(key.Owner(), std::type_index(typeid(CorvaneConfigExtension)));
}

TEST(SocketConfigKeys, HaveTheirNamesAndDefaults) {
  CorvaneConfig config;
  ExpectKey(Keys::BufferLengthProperty(), "BufferLength");
  EXPECT_EQ(config.GetValue(Keys::BufferLengthProperty()), 65536);
  ExpectKey(Keys::DataHandlingAdapterProperty(), "DataHandlingAdapter");
  EXPECT_FALSE(config.GetValue(Keys::DataHandlingAdapterProperty()));
  ExpectKey(Keys::ReceiveTypeProperty(), "ReceiveType");
  EXPECT_EQ(config.GetValue(Keys::ReceiveTypeProperty()), ReceiveType::Auto);
  ExpectKey(Keys::UdpDataHandlingAdapterProperty(), "UdpDataHandlingAdapter");
  EXPECT_FALSE(config.GetValue(Keys::UdpDataHandlingAdapterProperty()));
  ExpectKey(Keys::ServerNameProperty(), "ServerName");
  EXPECT_EQ(config.GetValue(Keys::ServerNameProperty()), "CorvaneServer");
  ExpectKey(Keys::ThreadCountProperty(), "ThreadCount");
  EXPECT_EQ(config.GetValue(Keys::ThreadCountProperty()), -1);
  ExpectKey(Keys::CacheTimeoutEnableProperty(), "CacheTimeoutEnable");
  EXPECT_FALSE(config.GetValue(Keys::CacheTimeoutEnableProperty()).has_value());
  ExpectKey(Keys::CacheTimeoutProperty(), "CacheTimeout");
  EXPECT_EQ(config.GetValue(Keys::CacheTimeoutProperty()), 0ms);
  ExpectKey(Keys::UpdateCacheTimeWhenRevProperty(), "UpdateCacheTimeWhenRev");
  EXPECT_FALSE(config.GetValue(Keys::UpdateCacheTimeWhenRevProperty()).has_value());
  ExpectKey(Keys::MaxPackageSizeProperty(), "MaxPackageSize");
  EXPECT_FALSE(config.GetValue(Keys::MaxPackageSizeProperty()).has_value());
  ExpectKey(Keys::BindIPHostProperty(), "BindIPHost");
  EXPECT_FALSE(config.GetValue(Keys::BindIPHostProperty()).has_value());
  ExpectKey(Keys::KeepAliveValueProperty(), "KeepAliveValue");
  KeepAliveValue keepAlive = config.GetValue(Keys::KeepAliveValueProperty());
  EXPECT_TRUE(keepAlive.Enable);
  EXPECT_EQ(keepAlive.Interval, 20000ms);
  EXPECT_EQ(keepAlive.AckInterval, 2000ms);
  ExpectKey(Keys::NoDelayProperty(), "NoDelay");
  EXPECT_FALSE(config.GetValue(Keys::NoDelayProperty()));
  ExpectKey(Keys::RemoteIPHostProperty(), "RemoteIPHost");
  EXPECT_FALSE(config.GetValue(Keys::RemoteIPHostProperty()).has_value());
  ExpectKey(Keys::SslOptionProperty(), "SslOption");
  EXPECT_EQ(config.GetValue(Keys::SslOptionProperty()), nullptr);
  ExpectKey(Keys::DelaySenderProperty(), "DelaySender");
  EXPECT_FALSE(config.GetValue(Keys::DelaySenderProperty()).has_value());
  ExpectKey(Keys::BacklogProperty(), "Backlog");
  EXPECT_EQ(config.GetValue(Keys::BacklogProperty()), 100);
  ExpectKey(Keys::GetDefaultNewIDProperty(), "GetDefaultNewID");
  EXPECT_FALSE(config.GetValue(Keys::GetDefaultNewIDProperty()));
  ExpectKey(Keys::ListenIPHostsProperty(), "ListenIPHosts");
  EXPECT_TRUE(config.GetValue(Keys::ListenIPHostsProperty()).empty());
  ExpectKey(Keys::MaxCountProperty(), "MaxCount");
  EXPECT_EQ(config.GetValue(Keys::MaxCountProperty()), 10000);
  ExpectKey(Keys::ReuseAddressProperty(), "ReuseAddress");
  EXPECT_FALSE(config.GetValue(Keys::ReuseAddressProperty()));
  ExpectKey(Keys::EnableBroadcastProperty(), "EnableBroadcast");
  EXPECT_FALSE(config.GetValue(Keys::EnableBroadcastProperty()));
}

TEST(SocketConfigKeys, AreOneObjectPerKey) {
  EXPECT_EQ(&Keys::BufferLengthProperty(), &Keys::BufferLengthProperty());
  EXPECT_EQ(&Keys::RemoteIPHostProperty(), &Keys::RemoteIPHostProperty());
}

TEST(SocketConfigSetters, StoreTheirValuesAndReturnTheConfig) {
  CorvaneConfig config;
  std::vector<CorvaneConfig*> returned{
      &SetBufferLength(config, 1024),
      &SetDataHandlingAdapter(config, [] { return std::shared_ptr<DataHandlingAdapter>(); }),
      &SetReceiveType(config, ReceiveType::None),
      &SetUdpDataHandlingAdapter(config, [] { return std::shared_ptr<UdpDataHandlingAdapter>(); }),
      &SetServerName(config, "echo"),
      &SetThreadCount(config, 8),
      &SetCacheTimeoutEnable(config, false),
      &SetCacheTimeout(config, 3s),
      &SetUpdateCacheTimeWhenRev(config, false),
      &SetMaxPackageSize(config, 4096),
      &UseDelaySender(config, DelaySenderOption{.QueueLength = 100, .DelayLength = 10}),
      &SetBindIPHost(config, "127.0.0.1:0"),
      &SetKeepAliveValue(config, KeepAliveValue{.Enable = false}),
      &UseNoDelay(config),
      &UseReuseAddress(config),
      &UseBroadcast(config),
      &SetBacklog(config, 5),
      &SetGetDefaultNewID(config, [] { return std::string("id"); }),
      &SetListenIPHosts(config, {IPHost(7789), IPHost("[::1]:7790")}),
      &SetMaxCount(config, 2),
  };
  for (auto* result : returned) EXPECT_EQ(result, &config);

  EXPECT_EQ(config.GetValue(Keys::BufferLengthProperty()), 1024);
  EXPECT_TRUE(config.GetValue(Keys::DataHandlingAdapterProperty()));
  EXPECT_EQ(config.GetValue(Keys::ReceiveTypeProperty()), ReceiveType::None);
  EXPECT_TRUE(config.GetValue(Keys::UdpDataHandlingAdapterProperty()));
  EXPECT_EQ(config.GetValue(Keys::ServerNameProperty()), "echo");
  EXPECT_EQ(config.GetValue(Keys::ThreadCountProperty()), 8);
  // A set false differs from unset.
  EXPECT_EQ(config.GetValue(Keys::CacheTimeoutEnableProperty()), std::optional<bool>(false));
  EXPECT_EQ(config.GetValue(Keys::CacheTimeoutProperty()), 3000ms);
  EXPECT_EQ(config.GetValue(Keys::UpdateCacheTimeWhenRevProperty()), std::optional<bool>(false));
  EXPECT_EQ(config.GetValue(Keys::MaxPackageSizeProperty()), std::optional<int32_t>(4096));
  EXPECT_EQ(config.GetValue(Keys::DelaySenderProperty())->QueueLength, 100);
  EXPECT_EQ(config.GetValue(Keys::BindIPHostProperty())->Host(), "127.0.0.1:0");
  EXPECT_FALSE(config.GetValue(Keys::KeepAliveValueProperty()).Enable);
  EXPECT_TRUE(config.GetValue(Keys::NoDelayProperty()));
  EXPECT_TRUE(config.GetValue(Keys::ReuseAddressProperty()));
  EXPECT_TRUE(config.GetValue(Keys::EnableBroadcastProperty()));
  EXPECT_EQ(config.GetValue(Keys::BacklogProperty()), 5);
  EXPECT_EQ(config.GetValue(Keys::GetDefaultNewIDProperty())(), "id");
  auto listen = config.GetValue(Keys::ListenIPHostsProperty());
  ASSERT_EQ(listen.size(), 2u);
  EXPECT_EQ(listen[1].ToString(), "[::1]:7790");
  EXPECT_EQ(config.GetValue(Keys::MaxCountProperty()), 2);
}

TEST(SocketConfigSetters, UseDelaySenderWithoutOptionStoresTheDefaults) {
  CorvaneConfig config;
  UseDelaySender(config);
  auto option = config.GetValue(Keys::DelaySenderProperty());
  ASSERT_TRUE(option.has_value());
  EXPECT_EQ(option->QueueLength, 10485760);
  EXPECT_EQ(option->DelayLength, 524288);
}

TEST(SocketConfigSetters, TheTlsSettersShareOneKeyAndNullTurnsTlsOff) {
  CorvaneConfig config;
  auto client = std::make_shared<const ClientSslOption>();
  EXPECT_EQ(&SetClientSslOption(config, client), &config);
  EXPECT_EQ(config.GetValue(Keys::SslOptionProperty()), client);
  auto service = std::make_shared<const ServiceSslOption>();
  SetServiceSslOption(config, service);
  EXPECT_EQ(config.GetValue(Keys::SslOptionProperty()), service);
  SetClientSslOption(config, nullptr);
  EXPECT_EQ(config.GetValue(Keys::SslOptionProperty()), nullptr);
}

TEST(SocketConfigSetters, BindToAPortMeansEveryIPv4Address) {
  CorvaneConfig config;
  SetBindIPHost(config, 7789);
  auto host = config.GetValue(Keys::BindIPHostProperty());
  ASSERT_TRUE(host.has_value());
  EXPECT_EQ(host->ToString(), "0.0.0.0:7789");
}

TEST(SocketConfigSetters, RetiredSweepSettersAlwaysFail) {
  CorvaneConfig config;
  EXPECT_THROW(SetClearInterval(config, 1000), NotSupportedException);
  EXPECT_THROW(SetClearType(config, static_cast<CheckClearType>(2)), NotSupportedException);
}

// The TLS rule of SetRemoteIPHost, with a stand-in for the TLS options' own factory.
struct TlsRuleCase {
  std::string Text;
  std::optional<std::string> TargetHost;
};

TEST(SocketConfigSetters, RemoteHostOfATlsSchemeAlsoStoresAClientTlsOption) {
  const std::vector<TlsRuleCase> cases{
      {"https://localhost:8443/rpc", "localhost"},
      {"WSS://127.0.0.1/ws", "127.0.0.1"},
      {"ssl://127.0.0.1:9000", "127.0.0.1"},
      {"Tls://127.0.0.1:9000", "127.0.0.1"},
      {"http://127.0.0.1/", std::nullopt},
      {"tcp://127.0.0.1:7789", std::nullopt},
      {"127.0.0.1:443", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    CorvaneConfig config;
    std::vector<std::string> made;
    auto& result = detail::SetRemoteIPHost(config, IPHost(c.Text), [&](std::string targetHost) {
      made.push_back(std::move(targetHost));
      return std::shared_ptr<const SslOption>();
    });
    EXPECT_EQ(&result, &config);
    EXPECT_EQ(config.GetValue(Keys::RemoteIPHostProperty())->Host(), IPHost(c.Text).Host());
    EXPECT_EQ(config.HasValue(Keys::SslOptionProperty()), c.TargetHost.has_value());
    EXPECT_EQ(made, c.TargetHost ? std::vector<std::string>{*c.TargetHost} : std::vector<std::string>{});
  }
}

struct HostCase {
  std::string Text;
  std::string Host;
  std::string IP;
  int32_t Port;
  AddressFamily Family;
  bool IsUri;
  std::optional<std::string> Text2;  // ToString()
};

TEST(IPHostParsing, SplitsAddressesAndUrls) {
  const std::vector<HostCase> cases{
      {"127.0.0.1:8890", "127.0.0.1:8890", "127.0.0.1", 8890, AddressFamily::InterNetwork, false,
       "127.0.0.1:8890"},
      {"::1:7789", "::1:7789", "::1", 7789, AddressFamily::InterNetworkV6, false, "[::1]:7789"},
      {"[::1]:7789", "[::1]:7789", "::1", 7789, AddressFamily::InterNetworkV6, false, "[::1]:7789"},
      {"[fe80::1]:0", "[fe80::1]:0", "fe80::1", 0, AddressFamily::InterNetworkV6, false, "[fe80::1]:0"},
      {"0.0.0.0:65535", "0.0.0.0:65535", "0.0.0.0", 65535, AddressFamily::InterNetwork, false,
       "0.0.0.0:65535"},
      {"tcp://127.0.0.1:7789", "127.0.0.1:7789", "127.0.0.1", 7789, AddressFamily::InterNetwork, true,
       "127.0.0.1:7789"},
      {"http://127.0.0.1/index", "127.0.0.1:80", "127.0.0.1", 80, AddressFamily::InterNetwork, true,
       "127.0.0.1:80"},
      {"wss://127.0.0.1", "127.0.0.1:443", "127.0.0.1", 443, AddressFamily::InterNetwork, true,
       "127.0.0.1:443"},
      {"HTTP://User@127.0.0.1:8080?a=1", "127.0.0.1:8080", "127.0.0.1", 8080, AddressFamily::InterNetwork,
       true, "127.0.0.1:8080"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    IPHost host(c.Text);
    EXPECT_EQ(host.Host(), c.Host);
    EXPECT_EQ(host.IP(), c.IP);
    EXPECT_EQ(host.Port(), c.Port);
    EXPECT_EQ(host.AddressFamily(), c.Family);
    EXPECT_EQ(host.IsUri(), c.IsUri);
    EXPECT_EQ(host.ToString(), c.Text2);
  }
}

TEST(IPHostParsing, TheOtherConstructorsBuildTheText) {
  EXPECT_EQ(IPHost(8080).ToString(), "0.0.0.0:8080");
  EXPECT_EQ(IPHost(8080).Host(), "0.0.0.0:8080");
  EXPECT_EQ(IPHost("::1", 80).ToString(), "[::1]:80");
  EXPECT_EQ(IPHost("127.0.0.1", 80).AddressFamily(), AddressFamily::InterNetwork);
  auto hosts = IPHost::ParseIPHosts(std::vector<std::string>{"127.0.0.1:1", "[::1]:2"});
  ASSERT_EQ(hosts.size(), 2u);
  EXPECT_EQ(hosts[0].Port(), 1);
  EXPECT_EQ(hosts[1].Port(), 2);
}

TEST(IPHostParsing, UrlsKeepTheirPathAndResolveHostNames) {
  IPHost local("ws://LocalHost:9000/rpc?x=1#top");
  EXPECT_EQ(local.Host(), "localhost:9000");
  EXPECT_EQ(local.GetUrlPath(), "/rpc?x=1");
  ASSERT_TRUE(local.EndPoint().has_value());
  EXPECT_EQ(local.Port(), 9000);
  EXPECT_TRUE(CorvaneUtility::IsIPv4(local.IP()) || CorvaneUtility::IsIPV6(local.IP()));

  EXPECT_EQ(IPHost("127.0.0.1:80").GetUrlPath(), std::nullopt);
  EXPECT_EQ(IPHost("http://127.0.0.1").GetUrlPath(), "/");
}

TEST(IPHostParsing, AnUnresolvableUrlHasNoEndpoint) {
  IPHost host("http://no-such-host.invalid/x");
  EXPECT_TRUE(host.IsUri());
  EXPECT_EQ(host.Host(), "no-such-host.invalid:80");
  EXPECT_FALSE(host.EndPoint().has_value());
  EXPECT_EQ(host.ToString(), std::nullopt);
  EXPECT_EQ(host.IP(), "");
  EXPECT_EQ(host.Port(), 0);
}

TEST(IPHostParsing, BadAddressesAndPortsFailWithTheInitText) {
  for (std::string text : {"localhost:80", "127.0.0.1:65536", "127.0.0.1:-1", "127.0.0.1:", "127.0.0.1:8o",
                           "1.2.3:80", "[::1:80", "tcp://127.0.0.1", "::g:80"}) {
    SCOPED_TRACE(text);
    try {
      IPHost host(text);
      ADD_FAILURE() << "parsed";
    } catch (const FormatException& error) {
      std::string message = error.what();
      EXPECT_EQ(message.rfind("IPHost初始化失败，信息:", 0), 0u) << message;
      ASSERT_TRUE(error.Inner());
      EXPECT_EQ(message, "IPHost初始化失败，信息:" + ExceptionMessage(error.Inner()));
    }
  }
}

TEST(IPHostParsing, TextWithoutPortOrABrokenUrlFailsUnwrapped) {
  EXPECT_THROW(IPHost("127.0.0.1"), ArgumentOutOfRangeException);
  for (std::string text : {"http://a b/", "http://host:99999/", "http://host:8x/", "http://ho^st/"}) {
    SCOPED_TRACE(text);
    try {
      IPHost host(text);
      ADD_FAILURE() << "parsed";
    } catch (const FormatException& error) {
      EXPECT_EQ(std::string(error.what()).rfind("IPHost", 0), std::string::npos) << error.what();
      EXPECT_FALSE(error.Inner());
    }
  }
}

TEST(UriParsing, SplitsTheParts) {
  Uri uri = Uri::Parse("HTTPS://user:pw@Example.COM:8443/a/b?q=1#frag");
  EXPECT_EQ(uri.Scheme, "https");
  EXPECT_EQ(uri.Host, "example.com");
  EXPECT_EQ(uri.Port, 8443);
  EXPECT_EQ(uri.PathAndQuery, "/a/b?q=1");

  Uri bracketed = Uri::Parse("http://[::1]:8080");
  EXPECT_EQ(bracketed.Host, "[::1]");
  EXPECT_EQ(bracketed.Port, 8080);
  EXPECT_EQ(Uri::Parse("ws://h").Port, 80);
  EXPECT_EQ(Uri::Parse("tcp://h").Port, -1);
  EXPECT_EQ(Uri::Parse("http://h:").Port, 80);
  EXPECT_EQ(Uri::Parse("http://h?x").PathAndQuery, "/?x");

  for (std::string text :
       {"h:80", "://h", "1a://h", "http://", "http://[::1", "http://[zz]/", "http://h]:1"}) {
    SCOPED_TRACE(text);
    EXPECT_THROW(Uri::Parse(text), FormatException);
  }
}

struct RecogniserCase {
  std::string Text;
  bool Expected;
};

TEST(AddressRecognisers, IsURLTestsOnlyTheBeginning) {
  const std::vector<RecogniserCase> cases{
      {"http://example.com", true},
      {"tcp://127.0.0.1:7789/x y", true},
      {"Ab://_", true},
      {"http://中文.com", true},
      {"http://", false},
      {"http://-x", false},
      {"1http://x", false},
      {"http:/x", false},
      {"127.0.0.1:80", false},
      {"http://[::1]:80", false},
      {"", false},
      {"://x", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CorvaneUtility::IsURL(c.Text), c.Expected) << c.Text;
}

TEST(AddressRecognisers, IsIPv4CountsNoParts) {
  const std::vector<RecogniserCase> cases{
      {"127.0.0.1", true},  {"1.2.3", true},        {"7", true},         {"0000000255.0.0.0", true},
      {"256.1.1.1", false}, {"65536.1.1.1", false}, {"1..2", false},     {"", false},
      {"1.2.3.", false},    {"a.b.c.d", false},     {"-1.2.3.4", false}, {"1.2.3.4 ", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CorvaneUtility::IsIPv4(c.Text), c.Expected) << c.Text;
}

TEST(AddressRecognisers, IsIPV6AcceptsExactlyTheWellFormedLowerCaseAddresses) {
  const std::vector<RecogniserCase> cases{
      {"fe80::1", true},
      {"2001:db8::1", true},
      {"::1", true},
      {"::", true},
      {"fe80::", true},
      {"1:2:3:4:5:6:7:8", true},
      {"1:2:3:4:5:6:7::", true},
      {"::2:3:4:5:6:7:8", true},
      {"2001:0db8:0000:0000:0000:ff00:0042:8329", true},
      {"fe80:::1", false},
      {"1::2::3", false},
      {"1:2:3:4:5:6:7:8:9", false},
      {"1:2:3:4:5:6:7::8", false},
      {"1:2:3:4:5:6:7", false},
      {"12345::1", false},
      {"FE80::1", false},
      {"fe80::g", false},
      {":1:2:3:4:5:6:7:8", false},
      {"1:2:3:4:5:6:7:8:", false},
      {"::ffff:1.2.3.4", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(CorvaneUtility::IsIPV6(c.Text), c.Expected) << c.Text;
}

TEST(ProtocolTag, ComparesIgnoringCase) {
  EXPECT_EQ(Protocol("TCP"), Protocol::TCP());
  EXPECT_EQ(Protocol("TCP").ToString(), "TCP");
  EXPECT_EQ(Protocol(), Protocol::None());
  EXPECT_EQ(Protocol().ToString(), "None");
  EXPECT_EQ(Protocol::WebSocket().ToString(), "ws");
  EXPECT_NE(Protocol::Http(), Protocol::UDP());
  EXPECT_NE(Protocol("tcp"), Protocol("tcp2"));
  EXPECT_NE(Protocol("tcp"), Protocol());
  EXPECT_THROW(Protocol(""), ArgumentNullException);
}

TEST(ProtocolTag, EqualityIsTextNotHash) {
  // Different protocols stay different even where their hashes meet, so a set of many keeps them all.
  std::unordered_set<Protocol> protocols;
  for (int i = 0; i < 2000; ++i) protocols.insert(Protocol("p" + std::to_string(i)));
  EXPECT_EQ(protocols.size(), 2000u);
  EXPECT_EQ(Protocol("CorvaneRpc").GetHashCode(), Protocol("CORVANERPC").GetHashCode());
  EXPECT_EQ(protocols.count(Protocol("P17")), 1u);
}

TEST(KeepAlive, GivesTheControlStructure) {
  KeepAliveValue value{.Enable = true, .Interval = 20000ms, .AckInterval = 2000ms};
  std::array<uint8_t, 12> bytes = value.KeepAliveTime();
  std::array<uint32_t, 3> fields{};
  std::memcpy(fields.data(), bytes.data(), bytes.size());
  EXPECT_EQ(fields, (std::array<uint32_t, 3>{1, 20000, 2000}));
}

// Components for the build operations: they record what was done to them.
struct FakeComponent {
  virtual ~FakeComponent() = default;
  void Setup(std::shared_ptr<CorvaneConfig> config) {
    Calls.push_back("Setup");
    Config = std::move(config);
  }
  void Connect(std::chrono::milliseconds timeout) {
    Calls.push_back("Connect " + std::to_string(timeout.count()));
  }
  void Start() { Calls.push_back("Start"); }

  std::vector<std::string> Calls;
  std::shared_ptr<CorvaneConfig> Config;
};
struct SpecialComponent : FakeComponent {};

TEST(BuildOperations, ResolveSetUpAndConnectOrStart) {
  auto config = std::make_shared<CorvaneConfig>();
  auto client = BuildWithTcpClient<FakeComponent>(config);
  EXPECT_EQ(client->Calls, (std::vector<std::string>{"Setup", "Connect 5000"}));
  EXPECT_EQ(client->Config, config);

  auto service = BuildWithTcpService<FakeComponent>(config);
  EXPECT_EQ(service->Calls, (std::vector<std::string>{"Setup", "Start"}));
  auto session = BuildWithUdpSession<FakeComponent>(config);
  EXPECT_EQ(session->Calls, (std::vector<std::string>{"Setup", "Start"}));
}

TEST(BuildOperations, UseTheSubclassRegisteredInTheContainer) {
  auto config = std::make_shared<CorvaneConfig>();
  RegisterTransient<FakeComponent, SpecialComponent>(*config->Container());
  auto client = BuildWithTcpClient<FakeComponent>(config);
  EXPECT_NE(dynamic_cast<SpecialComponent*>(client.get()), nullptr);
  EXPECT_THROW(BuildWithTcpService<FakeComponent>(nullptr), ArgumentNullException);
}

}  // namespace ConfigTests
