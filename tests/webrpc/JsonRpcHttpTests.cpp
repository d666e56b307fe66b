#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/webrpc/jsonrpc/JsonRpcClient.h>

#include "../http/HttpTestSupport.h"
#include "WebRpcServers.h"

namespace Corvane::Testing {
namespace {

struct JsonRpcHttp : ::testing::Test {
  JsonRpcHttp() {
    ConfigureRpcStore(*Config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
    Plugin = UseJsonRpc(*Config->PluginsManager());
    UseDefaultHttpServicePlugin(*Config->PluginsManager());
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    Service = BuildWithHttpService(Config);
    Port = Service->Monitors().front().EndPoint().Port;
  }
  ~JsonRpcHttp() override { Service->Dispose(); }

  std::string Url(const std::string& path = "/jsonrpc") const {
    return "http://127.0.0.1:" + std::to_string(Port) + path;
  }
  std::string Curl(const std::string& body, const std::string& path = "/jsonrpc") const {
    return RunCommand("curl -s -i --max-time 10 -H 'Content-Type: application/json' --data-binary '" + body +
                      "' " + Url(path));
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<JsonRpcParserPlugin> Plugin;
  std::shared_ptr<HttpService> Service;
  int Port = 0;
};

TEST_F(JsonRpcHttp, OurClientCallsOurServiceOverHttp) {
  auto config = std::make_shared<CorvaneConfig>();
  SetRemoteIPHost(*config, IPHost(Url("/JSONRPC")));
  SetJRPT(*config, JRPT::Http);
  auto client = BuildWithJsonRpcClient(config);
  EXPECT_EQ(client->JRPT(), JRPT::Http);
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3), 5);
  client->Invoke("calculator.touch", InvokeOption::OnlySend);
  std::vector<Task<std::string>> echoes;
  for (int i = 0; i < 6; ++i)
    echoes.push_back(
        client->InvokeAsync<std::string>("calculator.echo", InvokeOption::WaitInvoke, std::to_string(i)));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(echoes[i].Get(), std::to_string(i));
  try {
    client->Invoke<int32_t>("calculator.nosuch", InvokeOption::WaitInvoke);
    ADD_FAILURE();
  } catch (const RpcException& e) {
    EXPECT_STREQ(e.what(), "函数未找到");
  }
}

TEST_F(JsonRpcHttp, CurlGetsAnAnswerToEveryPost) {
  struct Case {
    std::string Body;
    std::string Status;
    std::string Reply;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","method":"calculator.add","params":[1,2],"id":9})", "HTTP/1.1 200",
       R"({"jsonrpc":"2.0","result":3,"id":9})"},
      {R"({"jsonrpc":"2.0","method":"calculator.touch","params":[],"id":null})", "HTTP/1.1 204", ""},
      {R"({"jsonrpc":"2.0","method":"calculator.touch"})", "HTTP/1.1 204", ""},
      {R"(not json)", "HTTP/1.1 200",
       R"({"jsonrpc":"2.0","error":{"code":-32700,"message":"Parse error"},"id":null})"},
      {R"([{"jsonrpc":"2.0","method":"calculator.touch","id":1}])", "HTTP/1.1 200",
       R"({"jsonrpc":"2.0","error":{"code":-32600,"message":"Invalid Request"},"id":null})"},
      {R"({"jsonrpc":"2.0","method":"calculator.fail","id":"f"})", "HTTP/1.1 200",
       R"({"jsonrpc":"2.0","error":{"code":-32603,"message":"函数内部异常"},"id":"f"})"},
  };
  for (const auto& c : cases) {
    std::string out = Curl(c.Body);
    EXPECT_EQ(out.rfind(c.Status, 0), 0u) << c.Body << "\n" << out;
    size_t body = out.find("\r\n\r\n");
    ASSERT_NE(body, std::string::npos) << out;
    EXPECT_EQ(out.substr(body + 4), c.Reply) << c.Body;
  }
  EXPECT_EQ(Curl(R"({"jsonrpc":"2.0","method":"calculator.add","params":[1,2],"id":1})", "/other")
                .rfind("HTTP/1.1 404", 0),
            0u);
}

TEST_F(JsonRpcHttp, AnEmptyUrlTakesEveryPost) {
  Plugin->SetJsonRpcUrl("");
  EXPECT_EQ(Plugin->JsonRpcUrl(), "/");
  std::string out =
      Curl(R"({"jsonrpc":"2.0","method":"calculator.add","params":{"a":1,"b":1},"id":"x"})", "/any");
  EXPECT_NE(out.find(R"({"jsonrpc":"2.0","result":2,"id":"x"})"), std::string::npos) << out;
}

}  // namespace
}  // namespace Corvane::Testing
