#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/rpc/RpcException.h>
#include <corvane/rpc/config/RpcConfigExtensions.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/rpc/servers/RpcServerFactory.h>

#include "../core/ExceptionSupport.h"
#include "RegistrySupport.h"

namespace Corvane::Testing {
namespace {

// Keys of every form, on a namespaced type.
struct KeyForms : RpcServer {
  void Run() {}
  void Add() {}
  void Walk() {}
  void Jump() {}

  static CorvaneRpcAttribute Named(std::string methodName) {
    CorvaneRpcAttribute attribute(true);
    attribute.MethodName = std::move(methodName);
    return attribute;
  }
  static void Describe(TypeBuilder<KeyForms>& type) {
    type.Namespace("My.Space").Name("Svc");
    type.Method("Run", &KeyForms::Run).With(Named("Do{0}"));
    type.Method("Add", &KeyForms::Add).With(CorvaneRpcAttribute{});
    type.Method("Walk", &KeyForms::Walk).With(CorvaneRpcAttribute{"custom.Walk"});
    type.Method("Jump", &KeyForms::Jump).With(Named("Do{1}"));
  }
};

// Another dialect's attribute, for the fallback to the server type's attribute.
struct OtherRpcAttribute : RpcAttribute {
  static void Describe(TypeBuilder<OtherRpcAttribute>& type) { type.Name("OtherRpcAttribute"); }
};
// A second class whose key collides with CorvaneRpcAttribute's.
struct CorvaneRpcAttributeAttribute : RpcAttribute {
  static void Describe(TypeBuilder<CorvaneRpcAttributeAttribute>& type) {
    type.Name("CorvaneRpcAttributeAttribute");
  }
};

struct Fallback : RpcServer {
  void Ping() {}
  void Own() {}
  void Plain() {}
  static void Describe(TypeBuilder<Fallback>& type) {
    type.Name("Fallback").With(CorvaneRpcAttribute{true});
    type.Method("Ping", &Fallback::Ping).With(OtherRpcAttribute{});
    type.Method("Own", &Fallback::Own).With(CorvaneRpcAttribute{"own.key"});
    type.Method("Plain", &Fallback::Plain);
  }
};

// Two types that want the same key; B also has a key of its own.
struct ServerA : RpcServer {
  int32_t Shared() { return 1; }
  static void Describe(TypeBuilder<ServerA>& type) {
    type.Name("ServerA");
    type.Method("Shared", &ServerA::Shared).With(CorvaneRpcAttribute{"k.shared"});
  }
};
struct ServerB : RpcServer {
  int32_t First() { return 2; }
  int32_t Shared() { return 2; }
  static void Describe(TypeBuilder<ServerB>& type) {
    type.Name("ServerB");
    type.Method("First", &ServerB::First).With(CorvaneRpcAttribute{"b.first"});
    type.Method("Shared", &ServerB::Shared).With(CorvaneRpcAttribute{"k.shared"});
  }
};

// A different C++ type that claims Calculator's full name.
struct CalculatorImpostor : RpcServer {
  static void Describe(TypeBuilder<CalculatorImpostor>& type) { type.Name("Calculator"); }
};

struct ICalculator : virtual IRpcServer {
  virtual int32_t Add(int32_t a, int32_t b) = 0;
  static void Describe(TypeBuilder<ICalculator>& type) {
    type.Name("ICalculator");
    type.Method("Add", &ICalculator::Add, {"a", "b"}).With(CorvaneRpcAttribute{});
  }
};
struct CalculatorService : RpcServer, ICalculator {
  int32_t Add(int32_t a, int32_t b) override { return a + b + 1000; }
};

struct Counter : TransientRpcServer<> {
  // -1 when the engine did not hand over the context first.
  int32_t Next() { return CallContext() ? ++m_count : -1; }
  static void Describe(TypeBuilder<Counter>& type) {
    type.Name("Counter");
    type.Method("Next", &Counter::Next).With(CorvaneRpcAttribute{});
  }

 private:
  int32_t m_count = 0;
};

struct ContextTaker : RpcServer {
  std::string Bad(std::string text) { return text; }
  static void Describe(TypeBuilder<ContextTaker>& type) {
    type.Name("ContextTaker");
    CorvaneRpcAttribute attribute;
    attribute.MethodFlags = MethodFlags::IncludeCallContext;
    type.Method("Bad", &ContextTaker::Bad, {"text"}).With(attribute);
  }
};

std::vector<std::string> Sorted(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  return keys;
}

TEST(RpcStoreTest, TheCalculatorRegistersAndAddRunsThroughTheStore) {
  auto store = NewStore();
  auto parser = std::make_shared<TestParser>();
  store->AddRpcParser("TestParser", parser);
  RegisterServer<Calculator>(*store);

  EXPECT_EQ(parser->RpcStore(), store);
  std::shared_ptr<MethodInstance> add = parser->Actions.GetMethodInstance("calculator.add");
  ASSERT_NE(add, nullptr);
  std::shared_ptr<MethodInstance> found;
  EXPECT_TRUE(parser->Actions.TryGetMethodInstance("calculator.add", found));
  EXPECT_EQ(found, add);
  EXPECT_FALSE(parser->Actions.TryGetMethodInstance("Calculator.Add", found)) << "keys are exact";
  EXPECT_EQ(found, nullptr);
  EXPECT_TRUE(add->IsSingleton());
  EXPECT_EQ(add->ParameterNames(), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(add->ParameterTypes().at(0), &TypeOf<int32_t>());

  std::vector<Value> args{Value(int32_t{2}), Value(int32_t{3})};
  InvokeResult result = store->Execute(args, ContextFor(add));
  EXPECT_EQ(result.Status, InvokeStatus::Success);
  EXPECT_EQ(result.Result.As<int32_t>(), 5);

  // A singleton: the factory gives the same object for every call.
  auto first = add->ServerFactory()->Create(ContextFor(add), args);
  EXPECT_EQ(first, add->ServerFactory()->Create(ContextFor(add), args));
  EXPECT_EQ(store->ServerTypes(), (std::vector<const RpcServerType*>{&RpcServerType::Of<Calculator>()}));
}

TEST(RpcStoreTest, InvokeKeysFollowTheAttributeRules) {
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Run", "DoRun"},             // MethodInvoke through the template
      {"Add", "my.space.svc.add"},  // the whole default key lower-cased
      {"Walk", "custom.Walk"},      // an explicit key, kept as written
      {"Jump", "Do{1}"},            // a template that does not format is used as it is
  };
  auto methods = GetMethodInstances<KeyForms>();
  ASSERT_EQ(methods.size(), expected.size());
  for (size_t i = 0; i < methods.size(); ++i) {
    EXPECT_EQ(methods[i]->Name(), expected[i].first);
    EXPECT_EQ(TestParser::Key(*methods[i]), expected[i].second) << expected[i].first;
  }
  const auto* run = methods[0]->GetAttribute<CorvaneRpcAttribute>();
  EXPECT_EQ(run->GetMethodName(*methods[0], true), "DoRunAsync");
  EXPECT_EQ(CorvaneRpcAttribute("text").InvokeKey, "text");  // a literal is a key, not a bool
  EXPECT_EQ(GetMethodID(methods[1]->Info()), "Add");
}

TEST(RpcStoreTest, AttributeTypesAreKeyedByTheirClassNameWithoutAttribute) {
  NewStore();
  EXPECT_EQ(RpcAttributeType::KeyOf("CorvaneRpcAttribute"), "corvanerpc");
  EXPECT_EQ(RpcAttributeType::KeyOf("JsonRpcAttribute"), "jsonrpc");
  EXPECT_EQ(RpcAttributeType::KeyOf("WebApiAttribute"), "webapi");
  auto map = RpcStore::ProxyAttributeMap();
  ASSERT_TRUE(map.contains("corvanerpc"));
  EXPECT_EQ(map["corvanerpc"], &RpcAttributeType::Of<CorvaneRpcAttribute>());
  // The first class under a key stays.
  EXPECT_FALSE(RpcStore::AddAttributeType(RpcAttributeType::Of<CorvaneRpcAttributeAttribute>()));
  EXPECT_EQ(RpcStore::ProxyAttributeMap()["corvanerpc"], &RpcAttributeType::Of<CorvaneRpcAttribute>());
  EXPECT_TRUE(RpcStore::AddAttributeType(RpcAttributeType::Of<OtherRpcAttribute>()));
  EXPECT_TRUE(RpcStore::ProxyAttributeMap().contains("otherrpc"));
}

TEST(RpcStoreTest, AMethodWithoutTheDialectsAttributeTakesTheServerTypes) {
  auto store = NewStore();
  auto parser = std::make_shared<TestParser>();
  store->AddRpcParser("TestParser", parser);
  RegisterServer<Fallback>(*store);

  // Plain carries no RPC attribute at all, so the type's attribute does not make it a method.
  EXPECT_EQ(Sorted(parser->Actions.ActionKeys()), (std::vector<std::string>{"Ping", "own.key"}));
  auto ping = parser->Actions.GetMethodInstance("Ping");
  EXPECT_EQ(ping->GetAttribute<CorvaneRpcAttribute>(), ping->ServerRpcAttributes().at(0));
  EXPECT_NE(ping->GetAttribute<OtherRpcAttribute>(), nullptr);
  EXPECT_EQ(ping->GetAttribute(RpcAttributeType::Of<OtherRpcAttribute>()), ping->RpcAttributes().at(0));
  auto own = parser->Actions.GetMethodInstance("own.key");
  EXPECT_EQ(own->GetAttribute<CorvaneRpcAttribute>(), own->RpcAttributes().at(0));
}

TEST(RpcStoreTest, FlagsAreTheUnionOfTheAttributesAndNoneIsOne) {
  EXPECT_EQ(static_cast<int32_t>(MethodFlags::None), 1);
  auto add = GetMethodInstances<Calculator>().at(0);
  EXPECT_EQ(add->MethodFlags(), MethodFlags::None);
  EXPECT_FALSE(HasFlag(add->MethodFlags(), MethodFlags::IncludeCallContext));

  EXPECT_EQ(MessageOf<RpcException>([] { GetMethodInstances<ContextTaker>(); }),
            "函数：String "
            "Bad(String)，标识包含IncludeCallContext时，必须包含ICallContext或其派生类参数，且为第一参数。");
}

TEST(RpcStoreTest, RegistrationsThatTheStoreRefuses) {
  auto store = NewStore();
  RegisterServer<Calculator>(*store);
  EXPECT_EQ(MessageOf<RpcException>([&] { RegisterServer<Calculator>(*store); }),
            "名为Calculator的类型已注册。");
  // Equal full names count as the same type.
  EXPECT_EQ(MessageOf<RpcException>([&] { RegisterServer<CalculatorImpostor>(*store); }),
            "名为Calculator的类型已注册。");
  EXPECT_EQ(MessageOf<RpcException>(
                [&] { store->RegisterServer(RpcServerType::Of<ServerA>(), std::make_shared<Calculator>()); }),
            "实例类型必须与注册类型有继承关系。");
  EXPECT_THROW(store->RegisterServer(RpcServerType::Of<ServerA>(), nullptr), ArgumentNullException);
  EXPECT_EQ(store->ServerTypes().size(), 1u);

  // An explicit list stops at its first failure.
  EXPECT_THROW(RegisterAllServer(
                   *store, {RpcServerRegistration::Of<ServerA>(), RpcServerRegistration::Of<Calculator>(),
                            RpcServerRegistration::Of<ServerB>()}),
               RpcException);
  EXPECT_EQ(store->ServerTypes(), (std::vector<const RpcServerType*>{&RpcServerType::Of<Calculator>(),
                                                                     &RpcServerType::Of<ServerA>()}));
}

// The mended case: a parser refuses a registration (a key another server holds). Nothing of it
// may stay callable anywhere, and undoing it must not take the other server's key.
TEST(RpcStoreTest, ARefusedRegistrationIsUndoneInTheStoreAndInEveryParser) {
  auto store = NewStore();
  auto first = std::make_shared<TestParser>();
  auto second = std::make_shared<TestParser>();
  store->AddRpcParser("first", first);
  store->AddRpcParser("second", second);
  RegisterServer<ServerA>(*store);
  auto sharedA = first->Actions.GetMethodInstance("k.shared");

  // The first parser refuses: it already has k.shared, after adding b.first.
  EXPECT_EQ(MessageOf<CorvaneException>([&] { RegisterServer<ServerB>(*store); }),
            "调用键为k.shared的函数已存在。");
  for (const auto& parser : {first, second}) {
    EXPECT_EQ(parser->Actions.ActionKeys(), (std::vector<std::string>{"k.shared"}));
    EXPECT_EQ(parser->Actions.GetMethodInstance("k.shared"), sharedA);
  }
  EXPECT_EQ(store->ServerTypes(), (std::vector<const RpcServerType*>{&RpcServerType::Of<ServerA>()}));
  EXPECT_EQ(UnregisterServer<ServerB>(*store), 0);
  EXPECT_EQ(first->Actions.GetMethodInstance("k.shared"), sharedA);

  // A later parser refuses after adding keys itself: the parsers told before it and the refusing
  // one are both cleaned.
  auto third = std::make_shared<TestParser>();
  store->AddRpcParser("third", third, false);
  third->RefuseAfterAdding = true;
  EXPECT_THROW(RegisterServer<Calculator>(*store), RpcException);
  for (const auto& parser : {first, second, third}) {
    EXPECT_EQ(parser->Actions.GetMethodInstance("calculator.add"), nullptr);
  }
  EXPECT_EQ(store->ServerTypes().size(), 1u);

  // Unregistering the server that holds the key removes it everywhere; B can then register.
  third->RefuseAfterAdding = false;
  EXPECT_EQ(UnregisterServer<ServerA>(*store), 1);
  EXPECT_EQ(first->Actions.Count(), 0u);
  RegisterServer<ServerB>(*store);
  EXPECT_EQ(Sorted(second->Actions.ActionKeys()), (std::vector<std::string>{"b.first", "k.shared"}));
}

TEST(RpcStoreTest, ParsersJoinAndLeaveTheStore) {
  auto store = NewStore();
  RegisterServer<Calculator>(*store);
  auto applied = std::make_shared<TestParser>();
  auto unapplied = std::make_shared<TestParser>();
  store->AddRpcParser("applied", applied);
  store->AddRpcParser("unapplied", unapplied, false);
  EXPECT_NE(applied->Actions.GetMethodInstance("calculator.add"), nullptr);
  EXPECT_EQ(unapplied->Actions.Count(), 0u);

  EXPECT_EQ(
      MessageOf<CorvaneException>([&] { store->AddRpcParser("applied", std::make_shared<TestParser>()); }),
      "相同键值得解析器已经存在。");
  EXPECT_EQ((*store)["applied"], applied);
  EXPECT_THROW((void)(*store)["missing"], KeyNotFoundException);

  // A parser that removes itself takes only its own entry; a parser that is gone frees its key.
  EXPECT_FALSE(store->RemoveRpcParser(TestParser()));
  EXPECT_TRUE(store->RemoveRpcParser(*unapplied));
  std::weak_ptr<TestParser> gone = applied;
  applied.reset();
  EXPECT_TRUE(gone.expired());  // the store does not keep its parsers
  EXPECT_TRUE(store->RpcParsers().empty());
  auto again = std::make_shared<TestParser>();
  store->AddRpcParser("applied", again);
  EXPECT_EQ(store->RpcParsers(), (std::vector<std::shared_ptr<IRpcParser>>{again}));

  // A parser that refuses a server while joining does not stay.
  auto refusing = std::make_shared<TestParser>();
  refusing->RefuseAfterAdding = true;
  EXPECT_THROW(store->AddRpcParser("refusing", refusing), RpcException);
  EXPECT_EQ(refusing->Actions.Count(), 0u);
  std::shared_ptr<IRpcParser> found;
  EXPECT_FALSE(store->TryGetRpcParser("refusing", found));

  auto orphan = std::make_shared<TestParser>();
  EXPECT_EQ(MessageOf<ArgumentNullException>([&] { RegisterServer<ServerA>(*orphan); }),
            "RpcStore为空，这一般是该解析器没有完成初始化配置所导致的。");
  RegisterServer<ServerA>(*again);
  EXPECT_NE(again->Actions.GetMethodInstance("k.shared"), nullptr);
}

TEST(RpcStoreTest, ObjectsAndInterfacesRegisterWithTheirImplementation) {
  auto store = NewStore();
  auto parser = std::make_shared<TestParser>();
  store->AddRpcParser("TestParser", parser);
  auto service = std::make_shared<CalculatorService>();
  RegisterServer<ICalculator>(*store, service);

  auto add = parser->Actions.GetMethodInstance("icalculator.add");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(&add->ServerType(), &RpcServerType::Of<ICalculator>());
  EXPECT_EQ(add->ServerFactory()->Create(ContextFor(add), {}), service);
  std::vector<Value> args{Value(int32_t{1}), Value(int32_t{2})};
  EXPECT_EQ(store->Execute(args, ContextFor(add)).Result.As<int32_t>(), 1003);

  // The object's own class is not what was registered.
  EXPECT_EQ(store->UnregisterServer(*service), 0);
  EXPECT_EQ(store->UnregisterServer(RpcServerType::Of<ICalculator>()), 1);
  EXPECT_EQ(parser->Actions.Count(), 0u);

  auto calculator = std::make_shared<Calculator>();
  RegisterServer<Calculator>(*store, calculator);
  EXPECT_EQ(store->UnregisterServer(*calculator), 1);
}

TEST(RpcStoreTest, TransientServersAreMadeForEachCallAndSeeItsContext) {
  auto store = NewStore();
  RegisterServer<Counter>(*store);
  auto next = store->GetServerMethodInstances(RpcServerType::Of<Counter>()).at(0);
  EXPECT_FALSE(next->IsSingleton());
  auto context = ContextFor(next);
  for (int call = 0; call < 2; ++call) {
    InvokeResult result = store->Execute({}, context);
    EXPECT_EQ(result.Status, InvokeStatus::Success);
    EXPECT_EQ(result.Result.As<int32_t>(), 1);  // a new object every time, given the context
  }
  auto made = std::dynamic_pointer_cast<Counter>(next->ServerFactory()->Create(context, {}));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->CallContext(), nullptr);
  made->SetCallContext(context);
  EXPECT_EQ(made->CallContext(), context);
}

// A factory of the user's, which the store must keep.
struct FixedFactory : IRpcServerFactory {
  std::shared_ptr<IRpcServer> Create(const std::shared_ptr<ICallContext>&, std::span<const Value>) override {
    return Server;
  }
  std::shared_ptr<IRpcServer> Server;
};

TEST(RpcStoreTest, TheStoreKeepsAFactoryTheContainerHasAndExplainsAMissingServer) {
  auto container = Container::Create();
  auto factory = std::make_shared<FixedFactory>();
  RegisterSingleton<IRpcServerFactory>(*container, factory);
  auto store = RpcStore::Create(container);
  RegisterServer<Calculator>(*store);
  auto add = store->GetAllMethods().at(0);
  EXPECT_EQ(add->ServerFactory(), factory);

  std::vector<Value> args{Value(int32_t{1}), Value(int32_t{1})};
  InvokeResult none = store->Execute(args, ContextFor(add));
  EXPECT_EQ(none.Status, InvokeStatus::Exception);
  EXPECT_EQ(none.Message, "没有得到Calculator类型的服务对象。");
  factory->Server = std::make_shared<ServerA>();  // not a Calculator
  EXPECT_EQ(store->Execute(args, ContextFor(add)).Status, InvokeStatus::Exception);
  EXPECT_EQ(Resolve<RpcStore>(*container), store);
}

TEST(RpcStoreTest, DisposingTheStoreDisposesItsParsersAndProxyService) {
  struct ProxyService : DisposableObject {};
  auto store = NewStore();
  auto parser = std::make_shared<TestParser>();
  auto proxy = std::make_shared<ProxyService>();
  store->AddRpcParser("TestParser", parser);
  store->SetProxyService(proxy);
  store->Dispose();
  store->Dispose();
  EXPECT_TRUE(parser->Disposed);
  EXPECT_TRUE(proxy->DisposedValue());
  EXPECT_TRUE(store->DisposedValue());

  std::shared_ptr<IRpcParser> found;
  EXPECT_THROW(store->TryGetRpcParser("TestParser", found), ObjectDisposedException);
  EXPECT_THROW(store->AddRpcParser("other", std::make_shared<TestParser>()), ObjectDisposedException);
  EXPECT_THROW(RegisterServer<Calculator>(*store), ObjectDisposedException);
  EXPECT_THROW(store->UnregisterServer(RpcServerType::Of<Calculator>()), ObjectDisposedException);
  auto late = std::make_shared<ProxyService>();
  store->SetProxyService(late);
  EXPECT_TRUE(late->DisposedValue());
}

TEST(RpcStoreTest, NothingInTheGraphKeepsTheStoreOrTheContainerAlive) {
  std::weak_ptr<RpcStore> weakStore;
  std::weak_ptr<IContainer> weakContainer;
  {
    auto config = std::make_shared<CorvaneConfig>();
    ConfigureRpcStore(*config, [](RpcStore& store) { RegisterServer<Calculator>(store); });
    auto store = config->GetValue(RpcConfigExtensions::RpcStoreProperty());
    ASSERT_NE(store, nullptr);
    ConfigureRpcStore(*config, nullptr);
    EXPECT_EQ(config->GetValue(RpcConfigExtensions::RpcStoreProperty()), store);  // made once
    store->AddRpcParser("TestParser", std::make_shared<TestParser>());

    auto other = std::make_shared<CorvaneConfig>();
    ConfigureRpcStore(*other, nullptr, store);  // shared between configurations
    EXPECT_EQ(other->GetValue(RpcConfigExtensions::RpcStoreProperty()), store);

    weakStore = store;
    weakContainer = config->Container();
  }
  EXPECT_TRUE(weakStore.expired());
  EXPECT_TRUE(weakContainer.expired());
}

// Registrations on several threads while parsers join: each parser learns each server once
// (a second announcement would fail on its taken key), and the type tables stay whole.
template <int N>
struct Numbered : RpcServer {
  int32_t Get() { return N; }
  static void Describe(TypeBuilder<Numbered>& type) {
    type.Name("Numbered" + std::to_string(N));
    type.Method("Get", &Numbered::Get).With(CorvaneRpcAttribute{});
  }
};

template <int... N>
std::vector<RpcServerRegistration> NumberedServers(std::integer_sequence<int, N...>) {
  return {RpcServerRegistration::Of<Numbered<N>>()...};
}

TEST(RpcStoreTest, ConcurrentRegistrationsReachEveryParserOnce) {
  auto store = NewStore();
  const auto servers = NumberedServers(std::make_integer_sequence<int, 8>());
  std::vector<std::shared_ptr<TestParser>> parsers(4);
  for (auto& parser : parsers) parser = std::make_shared<TestParser>();

  std::vector<std::thread> threads;
  for (size_t i = 0; i < servers.size(); ++i) {
    threads.emplace_back([&, i] { EXPECT_EQ(RegisterAllServer(*store, {servers[i]}), 1); });
  }
  for (size_t i = 0; i < parsers.size(); ++i) {
    threads.emplace_back([&, i] { store->AddRpcParser("parser" + std::to_string(i), parsers[i]); });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(store->ServerTypes().size(), servers.size());
  for (const auto& parser : parsers) EXPECT_EQ(parser->Actions.Count(), servers.size());
  auto get = parsers[0]->Actions.GetMethodInstance("numbered5.get");
  ASSERT_NE(get, nullptr);
  EXPECT_EQ(store->Execute({}, ContextFor(get)).Result.As<int32_t>(), 5);
}

}  // namespace
}  // namespace Corvane::Testing
