#include <gtest/gtest.h>

#include <string>

#include <corvane/core/container/Container.h>
#include <corvane/http/messages/HttpRequest.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/registry/RpcStore.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/webrpc/proxy/CodeGenerator.h>
#include <corvane/webrpc/proxy/ProxySharing.h>

#include "../http/HttpTestSupport.h"
#include "ProxyServers.h"

namespace Corvane::Testing {
namespace {

struct ProxySharing : ::testing::Test {
  ProxySharing() { RegisterServer<Inventory>(*Store); }
  ~ProxySharing() override { Store->Dispose(); }

  static int PortOf(const RpcStore& store) {
    auto service = ProxyShareService(store);
    return service ? service->Monitors().front().EndPoint().Port : 0;
  }
  static std::string Url(int port, const std::string& query) {
    return "http://127.0.0.1:" + std::to_string(port) + query;
  }

  std::shared_ptr<RpcStore> Store = RpcStore::Create(Container::Create());
};

TEST_F(ProxySharing, ServesFetchesAndRefuses) {
  Store->SetOnRequestProxy([](HttpRequest& request) { return !request.Query().Get("deny").has_value(); });
  ShareProxy(*Store, IPHost("127.0.0.1", 0));
  const int port = PortOf(*Store);
  ASSERT_GT(port, 0);
  // A second share while sharing starts nothing.
  ShareProxy(*Store, IPHost("127.0.0.1", 0));
  EXPECT_EQ(PortOf(*Store), port);

  std::string all = GetProxyInfo(Url(port, "/PROXY?proxy=ALL&namespace=Demo.Client"));
  EXPECT_EQ(all, GetProxyCodes(*Store, "Demo.Client"));
  std::string json = Get(Url(port, "/proxy?proxy=jsonrpc,nosuchkind"));
  EXPECT_EQ(json, GetProxyCodes(*Store, "PYRNProxy", {&RpcAttributeType::Of<JsonRpcAttribute>()}));
  std::string none = Get(Url(port, "/proxy?proxy=JsonRpc"));
  EXPECT_EQ(none.find("class"), std::string::npos) << none;
  EXPECT_NE(none.find("namespace PYRNProxy\n{\n}"), std::string::npos) << none;

  struct Case {
    std::string Query;
    std::string Status;
  };
  const Case refused[] = {
      {"/proxy?proxy=all&deny=1", "HTTP/1.1 403"},
      {"/proxy", "HTTP/1.1 400"},
      {"/proxy?proxy=all&namespace=a;b", "HTTP/1.1 400"},
      {"/proxy?proxy=all&namespace=A.1b", "HTTP/1.1 400"},
      {"/other", "HTTP/1.1 404"},
  };
  for (const auto& c : refused) {
    std::string out = RunCommand("curl -s -i --max-time 10 '" + Url(port, c.Query) + "'");
    EXPECT_EQ(out.rfind(c.Status, 0), 0u) << c.Query << "\n" << out;
  }
  std::string headers = RunCommand("curl -s -D - -o /dev/null --max-time 10 '" +
                                   Url(port, "/proxy?proxy=all&namespace=A.B") + "'");
  EXPECT_NE(headers.find("attachment;filename=A.B.cs"), std::string::npos) << headers;
  EXPECT_THROW(Get(Url(port, "/proxy")), RpcException);

  StopShareProxy(*Store);
  EXPECT_FALSE(Store->ProxyService());
  EXPECT_ANY_THROW(Get(Url(port, "/proxy?proxy=all")));
  // A stopped share can start again.
  ShareProxy(*Store, IPHost("127.0.0.1", 0));
  EXPECT_EQ(GetProxyInfo(Url(PortOf(*Store), "/proxy?proxy=all&namespace=Demo.Client")), all);
}

TEST_F(ProxySharing, TheStoresProxyUrlIsReadAtEveryRequest) {
  EXPECT_EQ(Store->ProxyUrl(), "/proxy");
  ShareProxy(*Store, IPHost("127.0.0.1", 0));
  const int port = PortOf(*Store);
  Store->SetProxyUrl("/code");
  EXPECT_EQ(GetProxyInfo(Url(port, "/CODE?proxy=all")), GetProxyCodes(*Store, ""));
  EXPECT_THROW(Get(Url(port, "/proxy?proxy=all")), RpcException);
  Store->SetProxyUrl("");
  EXPECT_EQ(Store->ProxyUrl(), "/");
  EXPECT_EQ(GetProxyInfo(Url(port, "/?proxy=all")), GetProxyCodes(*Store, ""));
}

TEST_F(ProxySharing, AFailedStartKeepsNothingAndADisposedStoreRefuses) {
  auto other = RpcStore::Create(Container::Create());
  ShareProxy(*other, IPHost("127.0.0.1", 0));
  const int port = PortOf(*other);
  EXPECT_ANY_THROW(ShareProxy(*Store, IPHost("127.0.0.1", port)));
  EXPECT_FALSE(Store->ProxyService());
  other->Dispose();
  Store->Dispose();
  EXPECT_THROW(ShareProxy(*Store, IPHost("127.0.0.1", port)), ObjectDisposedException);
  EXPECT_THROW(Get("ftp://127.0.0.1:21/x"), ArgumentException);
}

}  // namespace
}  // namespace Corvane::Testing
