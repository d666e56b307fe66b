/*
 * Each server pairs ordinary methods with a static Describe, which registers method names,
 * parameter names and protocol attributes so that the store can find a call by its key. Calculator
 * also records what happened in static atomics, which a test can read without holding the server
 * object. JsonRpcTcpService does the whole setup in its constructor and disposes the service in
 * its destructor, so a test only keeps one in scope.
 */
#pragma once
// Servers, records and a running JSON-RPC TCP service shared by the web RPC tests.

#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <corvane/core/TypeBuilder.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/RpcStoreExtensions.h>
#include <corvane/rpc/servers/CallContext.h>
#include <corvane/rpc/servers/RpcServer.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/tcp/TcpService.h>
#include <corvane/webrpc/jsonrpc/JsonRpcAttribute.h>
#include <corvane/webrpc/jsonrpc/JsonRpcCallContext.h>
#include <corvane/webrpc/jsonrpc/JsonRpcParserPlugin.h>
#include <corvane/webrpc/xmlrpc/XmlRpcAttribute.h>

namespace Corvane::Testing {

struct Point {
  int32_t X = 0;
  int32_t Y = 0;
  // The order of the fields here is the order in which they are written, X before Y.
  static void Describe(TypeBuilder<Point>& type) {
    type.Name("Point").ValueType();
    type.Field("X", &Point::X);
    type.Field("Y", &Point::Y);
  }
  friend bool operator==(const Point&, const Point&) = default;
};

// The flag asks for the call context as an argument of the method. The service supplies it, so a
// caller of Calculator::Caller sends x alone.
inline JsonRpcAttribute WithContext() {
  JsonRpcAttribute attribute;
  attribute.MethodFlags = MethodFlags::IncludeCallContext;
  return attribute;
}

/// Offered over JSON-RPC and XML-RPC under "calculator.<method>".
struct Calculator : RpcServer {
  int32_t Add(int32_t a, int32_t b) { return a + b; }
  std::string Echo(std::string text) { return text; }
  void Touch() { ++Touched; }
  int32_t Fail() { throw std::runtime_error("secret detail"); }
  Point Move(Point p, int32_t dx) { return Point{p.X + dx, p.Y}; }
  int32_t Scale(int32_t value, int32_t factor) { return value * factor; }
  int32_t Caller(std::shared_ptr<IJsonRpcCallContext> context, int32_t x) {
    // The pointer is tested first, so a null context gives false and is not dereferenced. The
    // finding goes into a static flag because the return value is just x.
    SawContext = context && context->JRPT() == JRPT::Tcp && !context->JsonString().empty();
    return x;
  }
  int32_t Sleep(int32_t ms) {
    // Counted before the pause, so another thread can tell that the call is running and act while
    // it still waits.
    ++Sleeping;
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return ms;
  }

  static void Describe(TypeBuilder<Calculator>& type) {
    type.Name("Calculator");
    type.Method("Add", &Calculator::Add, {"a", "b"}).With(JsonRpcAttribute{}).With(XmlRpcAttribute{});
    type.Method("Echo", &Calculator::Echo, {"text"}).With(JsonRpcAttribute{}).With(XmlRpcAttribute{});
    type.Method("Touch", &Calculator::Touch).With(JsonRpcAttribute{}).With(XmlRpcAttribute{});
    type.Method("Fail", &Calculator::Fail).With(JsonRpcAttribute{}).With(XmlRpcAttribute{});
    type.Method("Move", &Calculator::Move, {"p", "dx"}).With(JsonRpcAttribute{}).With(XmlRpcAttribute{});
    // Scale and Caller carry no XmlRpcAttribute, unlike the other methods here.
    type.Method("Scale", &Calculator::Scale, {"value", "factor"}).With(JsonRpcAttribute{}).Default(1, 10);
    type.Method("Caller", &Calculator::Caller, {"context", "x"}).With(WithContext());
    type.Method("Sleep", &Calculator::Sleep, {"ms"}).With(JsonRpcAttribute{}).With(XmlRpcAttribute{});
  }

  // These are atomic because a service thread may write while a test thread reads. They live as
  // long as the process and are not reset here, so a test should compare with a value read
  // beforehand.
  static inline std::atomic<int> Touched{0};
  static inline std::atomic<bool> SawContext{false};
  static inline std::atomic<int> Sleeping{0};
};

/// A second server that wants a key Calculator already has.
struct Rival : RpcServer {
  // Subtracts where Calculator adds, so the result tells which server answered: 5 and 3 give 2
  // here and 8 there.
  int32_t Add(int32_t a, int32_t b) { return a - b; }
  static void Describe(TypeBuilder<Rival>& type) {
    type.Name("Rival");
    // The key is given outright instead of being formed from the server's own name, which is what
    // makes the two servers clash.
    type.Method("Add", &Rival::Add, {"a", "b"}).With(JsonRpcAttribute{"calculator.add"});
  }
};

/// A TCP service on a loopback port with a JSON-RPC plugin over a store that serves Calculator.
struct JsonRpcTcpService {
  JsonRpcTcpService() {
    ConfigureRpcStore(*Config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
    // Kept so that a test can reach the store the plugin works on.
    Store = Config->GetValue(RpcConfigExtensions::RpcStoreProperty());
    Plugin = UseJsonRpc(*Config->PluginsManager());
    Config->UsePlugin();
    SetListenIPHosts(*Config, {IPHost("127.0.0.1", 0)});
    // Setup hands over the finished configuration, so stores, plugins and the listen address are
    // set before it, and Start follows it.
    Service->Setup(Config);
    Service->Start();
  }
  ~JsonRpcTcpService() { Service->Dispose(); }

  // Asks the running service, since the configuration holds only port 0.
  int Port() const { return Service->Monitors().at(0).EndPoint().Port; }
  std::string Host() const { return "127.0.0.1:" + std::to_string(Port()); }

  // Config and Service are created by their initializers, before the constructor body uses them.
  std::shared_ptr<CorvaneConfig> Config = std::make_shared<CorvaneConfig>();
  std::shared_ptr<RpcStore> Store;
  std::shared_ptr<JsonRpcParserPlugin> Plugin;
  std::shared_ptr<TcpService> Service = std::make_shared<TcpService>();
};

}  // namespace Corvane::Testing
