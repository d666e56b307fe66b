/*
 * Checks XML-RPC over real HTTP connections, first with the library at both ends and then with
 * Python's xmlrpc modules as the peer on either side. The fixture serves two servers on a loopback
 * port, and tests build their own clients against a URL, so the same helper also reaches Python's
 * server. Curl sends the requests a proper client would not produce. Failures are turned into
 * text, so a test can compare the message the caller receives.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <vector>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/webrpc/xmlrpc/XmlRpcCallContext.h>
#include <corvane/webrpc/xmlrpc/XmlRpcClient.h>
#include <corvane/webrpc/xmlrpc/XmlRpcParserPlugin.h>

#include "../http/HttpTestSupport.h"
#include "WebRpcServers.h"
#include "core/FileTestSupport.h"

namespace Corvane::Testing {
namespace {

struct Greeter : RpcServer {
  std::string Greet(std::shared_ptr<IXmlRpcCallContext> context, std::string name) {
    // The suffix appears only if the context arrived and holds an HTTP context; the pointer is
    // tested before it is used.
    return name + (context && context->HttpContext() ? " via http" : "");
  }
  static void Describe(TypeBuilder<Greeter>& type) {
    type.Name("Greeter");
    XmlRpcAttribute withContext;
    // The service fills in the context, so callers pass the name alone: "ann" gives "ann via
    // http".
    withContext.MethodFlags = MethodFlags::IncludeCallContext;
    type.Method("Greet", &Greeter::Greet, {"context", "name"}).With(withContext);
  }
};

struct XmlRpcHttp : ::testing::Test {
  XmlRpcHttp() {
    ConfigureRpcStore(*Config, [](RpcStore& store) {
      RegisterServer<Calculator>(store);
      RegisterServer<Greeter>(store);
    });
    Plugin = UseXmlRpc(*Config->PluginsManager());
    UseDefaultHttpServicePlugin(*Config->PluginsManager());
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    Service = BuildWithHttpService(Config);
    // Read back after the start because the configured port is 0.
    Port = Service->Monitors().front().EndPoint().Port;
  }
  ~XmlRpcHttp() override { Service->Dispose(); }

  std::string Url(const std::string& path = "/xmlrpc") const {
    return "http://127.0.0.1:" + std::to_string(Port) + path;
  }
  // Makes a new configuration and client for each call. The URL carries the path too, so it
  // decides where the requests are posted.
  std::shared_ptr<XmlRpcClient> Connect(const std::string& url) {
    auto config = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*config, IPHost(url));
    return BuildWithXmlRpcClient(config);
  }
  static std::string Python(const std::string& code) {
    const std::string path = MakeFile("xmlrpc_peer.py", 0);
    // The temporary stream closes at the end of this statement, so the whole script is on disk
    // before Python starts.
    std::ofstream(path) << "import xmlrpc.client\n" << code;
    // Error output is merged in, so a Python traceback shows up in a failed comparison, and the
    // time limit ends a script that hangs.
    return RunCommand("timeout 20 python3 " + path + " 2>&1");
  }
  // Returns a fixed phrase if nothing is thrown, so an unexpected success is visible in the
  // comparison.
  static std::string FailureText(const std::function<void()>& call) {
    try {
      call();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<XmlRpcParserPlugin> Plugin;
  std::shared_ptr<HttpService> Service;
  int Port = 0;
};

TEST_F(XmlRpcHttp, OurClientCallsOurService) {
  auto client = Connect(Url());
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 2, 3), 5);
  // Holds a leading space, non-ASCII text, a line break and markup characters, which must all come
  // back unchanged.
  EXPECT_EQ(client->Invoke<std::string>("calculator.echo", InvokeOption::WaitInvoke, " 你好\r\n<&>"),
            " 你好\r\n<&>");
  EXPECT_EQ(client->Invoke<Point>("calculator.move", InvokeOption::WaitInvoke, Point{1, 2}, 3),
            (Point{4, 2}));
  // Touch returns nothing, and its empty result reads as 0.
  EXPECT_EQ(client->Invoke<int32_t>("calculator.touch", InvokeOption::WaitInvoke), 0);
  // A missing trailing argument takes its default, so this is 7 + 0. Too many arguments are
  // refused, as the next test shows.
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 7), 7);
  EXPECT_EQ(client->Invoke<std::string>("greeter.greet", InvokeOption::WaitInvoke, "ann"), "ann via http");
  EXPECT_EQ(client->InvokeAsync<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 1).Get(), 2);
}

TEST_F(XmlRpcHttp, EveryFailureIsAnsweredAndReachesTheCaller) {
  auto client = Connect(Url());
  EXPECT_EQ(FailureText([&] { client->Invoke("calculator.nosuch", InvokeOption::WaitInvoke); }),
            "没有找到这个服务。");
  // WaitSend waits for the sending and not for the answer, so the unknown method raises nothing
  // here; an exception would fail the test.
  client->Invoke("calculator.nosuch", InvokeOption::WaitSend);
  EXPECT_EQ(
      FailureText([&] { client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 2, 3); }),
      "调用参数计数不匹配");
  EXPECT_EQ(FailureText([&] { client->Invoke<int32_t>("calculator.fail", InvokeOption::WaitInvoke); }),
            "函数内部发生异常，信息：secret detail");
  // Only the failure itself is checked, not the wording of the conversion error.
  EXPECT_NE(FailureText([&] { client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, "x", 2); }),
            "no failure");
  // Comes after the other calls to Add in this test, which need the method enabled.
  Plugin->ActionMap().GetMethodInstance("calculator.add")->SetIsEnable(false);
  EXPECT_EQ(FailureText([&] { client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 2); }),
            "服务不可用");
}

TEST_F(XmlRpcHttp, AStoppedTokenFailsTheCallBeforeOrWhileItWaits) {
  auto client = Connect(Url());
  std::stop_source before;
  before.request_stop();
  InvokeOption stopped(std::chrono::seconds(5), FeedbackType::WaitInvoke, SerializationType::FastBinary,
                       before.get_token());
  EXPECT_THROW(client->Invoke<int32_t>("calculator.add", stopped, 1, 1), OperationCanceledException);

  std::stop_source during;
  InvokeOption stoppable(std::chrono::seconds(5), FeedbackType::WaitInvoke, SerializationType::FastBinary,
                         during.get_token());
  // The counter is static and may already be above 0 from earlier calls, so the test waits for a
  // rise over this value.
  const int sleeping = Calculator::Sleeping;
  // Invoke blocks until the answer comes, so it runs on its own thread while this one stops the
  // token.
  auto call = std::async(std::launch::async,
                         [&] { return client->Invoke<int32_t>("calculator.sleep", stoppable, 1000); });
  // Once the counter rises the request has reached the service, so the stop hits a call that is
  // waiting and not one still to be sent. Sleep leaves about a second for this.
  ASSERT_TRUE(WaitUntil([&] { return Calculator::Sleeping > sleeping; }));
  during.request_stop();
  // The exception is thrown on the other thread, and get raises it again here.
  EXPECT_THROW(call.get(), OperationCanceledException);
  // A cancelled call must not spoil the client for later ones, even though the service may still
  // be busy with the sleep.
  EXPECT_EQ(client->Invoke<int32_t>("calculator.add", InvokeOption::WaitInvoke, 1, 1), 2);
}

TEST_F(XmlRpcHttp, IllFormedXmlAndOtherPathsAreAnswered) {
  int status = 0;
  std::string out = RunCommand("curl -s -i --max-time 10 -d '<methodCall><methodName>x' " + Url(), &status);
  EXPECT_NE(out.find("HTTP/1.1 201 "), std::string::npos) << out;
  // No markup may follow the blank line, so the refusal comes without an XML body.
  EXPECT_EQ(out.find("\r\n\r\n<"), std::string::npos) << out;
  // The reason phrase carries no line break of the caller's making.
  out = RunCommand(
      "curl -s -i --max-time 10 -d '<methodCall><methodName>a&#13;&#10;x-injected: "
      "1</methodName></methodCall>' " +
          Url(),
      &status);
  // The two character references in the name decode to a line break, so this answer shows how such
  // a name is reported.
  EXPECT_NE(out.find("HTTP/1.1 201 "), std::string::npos) << out;
  EXPECT_EQ(out.find("\nx-injected"), std::string::npos) << out;
  // The plugin answers at /xmlrpc, and a post to another path gets the ordinary 404.
  out = RunCommand("curl -s -i --max-time 10 -d 'x' " + Url("/other"), &status);
  EXPECT_NE(out.find("HTTP/1.1 404"), std::string::npos) << out;
}

TEST_F(XmlRpcHttp, PythonCallsOurService) {
  std::string out = Python("proxy = xmlrpc.client.ServerProxy('" + Url() +
                           "', allow_none=True)\n"
                           "print(proxy.calculator.add(2, 3))\n"
                           "print(proxy.calculator.echo('é'))\n"
                           "print(proxy.calculator.move({'X': 1, 'Y': 2}, 5))\n"
                           "print(proxy.calculator.touch())\n"
                           "try:\n"
                           "    proxy.calculator.nosuch()\n"
                           "except xmlrpc.client.ProtocolError as e:\n"
                           "    print('refused', e.errcode)\n");
  // The move adds 5 to X, giving 6. The blank line is the void result, which Python reads as an
  // empty string. Python treats a status other than 200 as a protocol error, hence the refusal
  // with 201.
  EXPECT_EQ(out, "5\né\n{'X': 6, 'Y': 2}\n\nrefused 201\n");
}

TEST_F(XmlRpcHttp, OurClientCallsPythonsServer) {
  // The server picks a free port and prints it before serving. The flush matters because Python
  // buffers output that goes to a pipe, and the port would otherwise not arrive.
  const std::string script =
      "import sys, xmlrpc.server\n"
      "server = xmlrpc.server.SimpleXMLRPCServer(('127.0.0.1', 0), logRequests=False, allow_none=True)\n"
      "def add(a, b): return a + b\n"
      "def fail(): raise ValueError('nope')\n"
      "def nothing(): return None\n"
      "def pair(): return {'X': 3, 'Y': 4}\n"
      "for f in (add, fail, nothing, pair): server.register_function(f)\n"
      "print(server.server_address[1], flush=True)\n"
      "server.serve_forever()\n";
  PortChild python({"python3", "-c", script});
  // Without a port there is no server to call, so the test ends here.
  ASSERT_GT(python.Port(), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(python.Port()) + "/RPC2";
  // Python's server closes after each answer, so every call connects afresh.
  EXPECT_EQ(Connect(url)->Invoke<int32_t>("add", InvokeOption::WaitInvoke, 2, 40), 42);
  EXPECT_EQ(Connect(url)->Invoke<int64_t>("add", InvokeOption::WaitInvoke, int64_t{1} << 20, 1),
            (int64_t{1} << 20) + 1);
  // Python's None is sent as nil because allow_none is set, and it reads as an empty optional.
  EXPECT_EQ(Connect(url)->Invoke<std::optional<std::string>>("nothing", InvokeOption::WaitInvoke),
            std::nullopt);
  // A Python dict travels as a struct, so its keys must match the field names of Point.
  EXPECT_EQ(Connect(url)->Invoke<Point>("pair", InvokeOption::WaitInvoke), (Point{3, 4}));
  auto failing = Connect(url);
  std::string text = FailureText([&] { failing->Invoke<int32_t>("fail", InvokeOption::WaitInvoke); });
  // Python puts the exception's class in front of its message, so the text is searched and not
  // compared whole.
  EXPECT_NE(text.find("nope"), std::string::npos) << text;
}

}  // namespace
}  // namespace Corvane::Testing
