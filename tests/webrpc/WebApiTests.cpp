/*
 * Runs a web API service and its client in one process over loopback HTTP and checks that both
 * agree on routes, argument placement and failure texts. The fixture fills an RPC store with two
 * servers, starts the service, reads back the port it got and only then builds the client for that
 * port. Tests reach the service through the client, with keys such as "GET:/path?name={0}" where
 * {0} stands for the first argument, or through curl, which shows the raw status line, headers and
 * body. GoogleTest builds a new fixture for each test, so service, client and port are not shared
 * between them.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include <corvane/http/client/HttpConfigExtensions.h>
#include <corvane/http/helpers/HttpExtensions.h>
#include <corvane/http/service/DefaultHttpServicePlugin.h>
#include <corvane/http/service/HttpService.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/invoke/InvokeOption.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/webrpc/webapi/WebApiCallContext.h>
#include <corvane/webrpc/webapi/WebApiClient.h>
#include <corvane/webrpc/webapi/WebApiParserPlugin.h>

#include "../http/HttpTestSupport.h"
#include "WebRpcServers.h"

namespace Corvane::Testing {
namespace {

struct MathApi : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  std::optional<std::string> Echo(std::optional<std::string> text) { return text; }
  // The id is added to X alone, so the result proves that both arguments arrived: id 4 with {1, 2}
  // gives {5, 2}.
  Point Save(int32_t id, Point point) { return Point{point.X + id, point.Y}; }
  int32_t Fail() { throw std::runtime_error("broken"); }
  // Returns nothing and writes the HTTP answer itself through the call context, so the caller sees
  // this status and body.
  void Own(std::shared_ptr<IWebApiCallContext> context, std::string text) {
    auto response = context->HttpContext()->Response();
    // Status and text have to be in place before Answer is called below.
    FromText(SetStatus(*response, "201", "Mine"), "own " + text);
    response->Answer();
  }

  static void Describe(TypeBuilder<MathApi>& type) {
    // The template fills in server and method name in lower case, so Add is reached at
    // /mathapi/add.
    type.Name("MathApi").Namespace("Demo").With(RouterAttribute("[Api]/[ACTION]"));
    type.Method("Add", &MathApi::Add, {"a", "b"})
        .With(WebApiAttribute{HttpMethodType::GET})
        .With(OriginAttribute{});
    // The router on the method takes the place of the server's template: the key is POST:/echo,
    // without /mathapi.
    type.Method("Echo", &MathApi::Echo, {"text"})
        .With(WebApiAttribute{HttpMethodType::POST})
        .With(RouterAttribute("echo"));
    // On POST the id goes into the query and the record does not: the key is
    // POST:/mathapi/save?id={0}, with no slot for point.
    type.Method("Save", &MathApi::Save, {"id", "point"}).With(WebApiAttribute{HttpMethodType::POST});
    type.Method("Fail", &MathApi::Fail).With(WebApiAttribute{HttpMethodType::GET});
    WebApiAttribute withContext(HttpMethodType::POST);
    // With this flag the service supplies the context itself, so callers pass only the text and
    // the key has no slot for the context.
    withContext.MethodFlags = MethodFlags::IncludeCallContext;
    type.Method("Own", &MathApi::Own, {"context", "text"}).With(withContext);
  }
};

struct Plain : RpcServer {
  int32_t Twice(int32_t x) { return 2 * x; }
  static void Describe(TypeBuilder<Plain>& type) {
    // Without a router attribute the route is built from the two names, here /plain/twice.
    type.Name("Plain");
    type.Method("Twice", &Plain::Twice, {"x"}).With(WebApiAttribute{});
  }
};

// Finds a method by its registered name, case included, and returns the key a client would use; an
// unknown name gives an empty string. The attribute is used unchecked, which relies on
// MathApi::Describe giving each method a WebApiAttribute.
std::string KeyOf(const std::string& name) {
  for (auto& method : GetMethodInstances<MathApi>())
    if (method->Name() == name) return method->GetAttribute<WebApiAttribute>()->GetInvokenKey(*method);
  return {};
}

struct WebApi : ::testing::Test {
  WebApi() {
    ConfigureRpcStore(*Config, [](RpcStore& store) {
      RegisterServer<MathApi>(store);
      RegisterServer<Plain>(store);
    });
    Plugin = UseWebApi(*Config->PluginsManager());
    UseDefaultHttpServicePlugin(*Config->PluginsManager());
    // Port 0 lets the system pick a free port, so parallel runs do not collide.
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    Service = BuildWithHttpService(Config);
    // The real port exists only once the service listens, so the client configuration has to come
    // after this line.
    Port = Service->Monitors().front().EndPoint().Port;
    auto clientConfig = std::make_shared<CorvaneConfig>();
    SetRemoteIPHost(*clientConfig, IPHost("127.0.0.1", Port));
    Client = BuildWithWebApiClient(clientConfig);
  }
  ~WebApi() override {
    // The client goes first, while the service it is connected to still runs.
    Client->Dispose();
    Service->Dispose();
  }
  std::string Curl(const std::string& arguments) const {
    // The -i option keeps the status line and headers in the output, and the time limit stops a
    // silent service from hanging the test.
    return RunCommand("curl -s -i --max-time 10 " + arguments);
  }
  std::string Url(const std::string& path) const {
    // The single quotes keep the shell from taking "&" in a query as its own operator.
    return "'http://127.0.0.1:" + std::to_string(Port) + path + "'";
  }
  // Gives the text of the exception, or a fixed phrase if the call succeeds, so a comparison fails
  // with readable output. No arguments are passed, so the key must already hold its values.
  std::string Failure(const std::string& key) {
    try {
      Client->Invoke<int32_t>(key, InvokeOption::WaitInvoke);
    } catch (const std::exception& e) {
      return e.what();
    }
    return "no failure";
  }

  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<WebApiParserPlugin> Plugin;
  std::shared_ptr<HttpService> Service;
  std::shared_ptr<WebApiClient> Client;
  int Port = 0;
};

TEST_F(WebApi, RoutesAndKeysFollowTheTemplates) {
  EXPECT_EQ(KeyOf("Add"), "GET:/mathapi/add?a={0}&b={1}");
  EXPECT_EQ(KeyOf("Echo"), "POST:/echo");
  EXPECT_EQ(KeyOf("Save"), "POST:/mathapi/save?id={0}");
  EXPECT_EQ(KeyOf("Own"), "POST:/mathapi/own");
  EXPECT_TRUE(Plugin->RouteMap().GetMethodInstance("/plain/twice"));
}

TEST_F(WebApi, OurClientCallsOurRoutes) {
  EXPECT_EQ(Client->Invoke<int32_t>(KeyOf("Add"), InvokeOption::WaitInvoke, 2, 3), 5);
  EXPECT_EQ(Client->Invoke<std::string>("POST:/echo", InvokeOption::WaitInvoke, "a&b=c #\r\n"),
            "a&b=c #\r\n");
  EXPECT_EQ(Client->Invoke<Point>(KeyOf("Save"), InvokeOption::WaitInvoke, 4, Point{1, 2}), (Point{5, 2}));
  // Routes match without regard to case, and a key may be written by hand: 2 * 21 gives 42.
  EXPECT_EQ(Client->Invoke<int32_t>("GET:/PLAIN/TWICE?x={0}", InvokeOption::WaitInvoke, 21), 42);
  // A query value is escaped, so "&" cannot add a parameter: the whole text reaches "a".
  try {
    Client->Invoke<int32_t>("GET:/mathapi/add?a={0}&b=1", InvokeOption::WaitInvoke, std::string("1&b=5"));
    ADD_FAILURE();
  } catch (const RpcException& e) {
    EXPECT_STREQ(e.what(), "1&b=5无法转换为System.Int32类型。");
  }
}

TEST_F(WebApi, QueryValuesArriveWholeWhateverTheyHold) {
  // Every route answers GET too, which then takes every argument from the query.
  for (const std::string text : {"a b+c", "x&text=y", "#frag", "line\r\nhost: evil", "100%", "雪"})
    EXPECT_EQ(Client->Invoke<std::string>("GET:/echo?text={0}", InvokeOption::WaitInvoke, text), text)
        << text;
  // A record goes into the query in the converter's text form, which the service reads back.
  EXPECT_EQ(
      Client->Invoke<Point>("GET:/mathapi/save?id={0}&point={1}", InvokeOption::WaitInvoke, 4, Point{1, 2}),
      (Point{5, 2}));
  // A null argument for the record reads as a default Point {0, 0}, and adding the id 4 gives {4,
  // 0}.
  EXPECT_EQ(Client->Invoke<Point>("GET:/mathapi/save?id={0}&point={1}", InvokeOption::WaitInvoke, 4, Value()),
            (Point{4, 0}));
}

TEST_F(WebApi, AStoppedTokenFailsTheCall) {
  std::stop_source stop;
  stop.request_stop();
  InvokeOption stopped(std::chrono::seconds(5), FeedbackType::WaitInvoke, SerializationType::FastBinary,
                       stop.get_token());
  // The token was stopped before the call, so this must end as a cancellation and not as a
  // five-second timeout. The next call shows that the client still works afterwards.
  EXPECT_THROW(Client->Invoke<int32_t>(KeyOf("Add"), stopped, 1, 1), OperationCanceledException);
  EXPECT_EQ(Client->Invoke<int32_t>(KeyOf("Add"), InvokeOption::WaitInvoke, 1, 1), 2);
}

TEST_F(WebApi, FailuresAreAnsweredWithTheirStatus) {
  EXPECT_EQ(Failure("GET:/mathapi/fail"), "函数内部发生异常，信息：broken");
  EXPECT_NE(Failure("GET:/mathapi/add?a=x&b=1").find("无法转换"), std::string::npos);
  EXPECT_EQ(Failure("GET:/nothing"), "Not Found");
  // A key without a method and colon, and one with a second colon in its path, are refused with
  // the same message.
  EXPECT_EQ(Failure("nokey"), "不是有效的url请求。");
  EXPECT_EQ(Failure("GET:/a:b"), "不是有效的url请求。");
  // OnlySend does not wait for a result, so the failing method goes unnoticed and the default 0
  // comes back.
  EXPECT_EQ(Client->Invoke<int32_t>("GET:/mathapi/fail", InvokeOption::OnlySend), 0);
  // Comes after the other calls to Add in this test, because Add is refused from here on.
  Plugin->RouteMap().GetMethodInstance("/mathapi/add")->SetIsEnable(false);
  EXPECT_EQ(Failure("GET:/mathapi/add?a=1&b=1"), "UnEnable");
  std::string out = Curl(Url("/mathapi/add?a=1&b=1"));
  // Searching backwards from position 0 can match only at the start, so this checks how the output
  // begins.
  EXPECT_EQ(out.rfind("HTTP/1.1 405 UnEnable", 0), 0u) << out;
  EXPECT_NE(out.find(R"({"Status":2,"Message":null})"), std::string::npos) << out;
}

TEST_F(WebApi, CurlSeesQueriesBodiesCorsAndOwnAnswers) {
  std::string out = Curl(Url("/MathApi/Add?a=1&b=2"));
  EXPECT_NE(out.find("access-control-allow-origin: *"), std::string::npos) << out;
  EXPECT_NE(out.find("access-control-allow-credentials: true"), std::string::npos) << out;
  // The body starts four characters after the start of the blank line that ends the headers.
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "3");
  // The missing b reads as 0, so the sum is 1 + 0.
  out = Curl(Url("/mathapi/add?a=1"));
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "1");
  out = Curl(Url("/mathapi/fail"));
  // Add carries an OriginAttribute and Fail does not, so the cross-origin headers must be absent
  // here.
  EXPECT_EQ(out.find("access-control"), std::string::npos) << out;
  // A text parameter sent as a JSON string is decoded; another body stays as it came.
  out = Curl("-H 'Content-Type: application/json' -d '\"q\\\"uoted\"' " + Url("/echo"));
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "q\"uoted");
  out = Curl("-H 'Content-Type: text/plain' -d '\"raw\"' " + Url("/echo"));
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "\"raw\"");
  out = Curl("-d 'hello' " + Url("/mathapi/own"));
  EXPECT_EQ(out.rfind("HTTP/1.1 201 Mine", 0), 0u) << out;
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "own hello");
  out = Curl("--http1.0 " + Url("/mathapi/add?a=2&b=2"));
  EXPECT_EQ(out.substr(out.find("\r\n\r\n") + 4), "4");
}

}  // namespace
}  // namespace Corvane::Testing
