#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <corvane/core/Task.h>
#include <corvane/rpc/attributes/IRpcActionFilter.h>
#include <corvane/rpc/registry/ServerMethods.h>
#include <corvane/rpc/servers/CallContextTypeAttribute.h>

#include "RegistrySupport.h"

namespace Corvane::Testing {
namespace {

using Journal = std::shared_ptr<std::vector<std::string>>;

// Writes every hook it sees into a journal shared with the test.
struct JournalFilter : RpcActionFilterAttribute {
  JournalFilter(std::string name, Journal journal) : Name(std::move(name)), Entries(std::move(journal)) {}

  void Executing(const std::shared_ptr<ICallContext>&, std::span<Value>,
                 InvokeResult& result) const override {
    Write("Executing");
    if (Answer) {
      result.Status = InvokeStatus::Success;
      result.Result = Value(*Answer);
    }
  }
  Task<void> ExecutingAsync(const std::shared_ptr<ICallContext>&, std::span<Value>,
                            InvokeResult&) const override {
    Write("ExecutingAsync");
    return CompletedTask();
  }
  void Executed(const std::shared_ptr<ICallContext>&, std::span<Value>, InvokeResult&) const override {
    Write("Executed");
  }
  Task<void> ExecutedAsync(const std::shared_ptr<ICallContext>&, std::span<Value>,
                           InvokeResult&) const override {
    Write("ExecutedAsync");
    return CompletedTask();
  }
  void ExecutException(const std::shared_ptr<ICallContext>&, std::span<Value>, InvokeResult& result,
                       const std::exception_ptr& exception) const override {
    Write("ExecutException:" + ExceptionMessage(exception));
    if (Rethrow) std::rethrow_exception(exception);
    (void)result;
  }
  Task<void> ExecutExceptionAsync(const std::shared_ptr<ICallContext>&, std::span<Value>, InvokeResult&,
                                  const std::exception_ptr&) const override {
    Write("ExecutExceptionAsync");
    return CompletedTask();
  }

  void Write(const std::string& hook) const { Entries->push_back(Name + "." + hook); }

  std::string Name;
  Journal Entries;
  std::optional<int32_t> Answer;
  bool Rethrow = false;
};

// One method per way a call can end.
struct Worker : RpcServer {
  Journal Entries = std::make_shared<std::vector<std::string>>();

  int32_t Twice(int32_t value) {
    Entries->push_back("Twice");
    return value * 2;
  }
  void Swap(int32_t& a, std::string& b) {
    std::swap(a, Count);
    b += "!";
  }
  void Fail(std::string message) { throw std::runtime_error(message); }
  void FailByRef(int32_t& value) {
    value = -1;
    throw std::runtime_error("by ref");
  }
  void FailOddly() { throw 42; }
  Task<int32_t> Later() { return Task<int32_t>::FromResult(42); }
  Task<void> Quietly() { return CompletedTask(); }
  Task<int32_t> FailLater() {
    return Task<int32_t>::FromException(std::make_exception_ptr(std::runtime_error("late")));
  }
  Task<int32_t> Pending() { return PendingSource.GetTask(); }
  static int32_t Negate(int32_t value) { return -value; }

  int32_t Count = 7;
  TaskSource<int32_t> PendingSource;

  static void Describe(TypeBuilder<Worker>& type) {
    type.Name("Worker");
    type.Method("Twice", &Worker::Twice, {"value"}).With(CorvaneRpcAttribute{});
    type.Method("Swap", &Worker::Swap, {"a", "b"}).With(CorvaneRpcAttribute{});
    type.Method("Fail", &Worker::Fail, {"message"}).With(CorvaneRpcAttribute{});
    type.Method("FailByRef", &Worker::FailByRef, {"value"}).With(CorvaneRpcAttribute{});
    type.Method("FailOddly", &Worker::FailOddly).With(CorvaneRpcAttribute{});
    type.Method("Later", &Worker::Later).With(CorvaneRpcAttribute{});
    type.Method("Quietly", &Worker::Quietly).With(CorvaneRpcAttribute{});
    type.Method("FailLater", &Worker::FailLater).With(CorvaneRpcAttribute{});
    type.Method("Pending", &Worker::Pending).With(CorvaneRpcAttribute{});
    type.Method("Negate", &Worker::Negate, {"value"}).With(CorvaneRpcAttribute{});
  }
};

class WorkerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterServer<Worker>(*m_store, m_worker);
    m_store->AddRpcParser("TestParser", m_parser);
  }

  std::shared_ptr<MethodInstance> Find(const std::string& name) {
    auto method = m_parser->Actions.GetMethodInstance("worker." + name);
    EXPECT_NE(method, nullptr) << name;
    return method;
  }
  InvokeResult Run(const std::string& name, std::vector<Value>& args) {
    return m_store->Execute(m_worker, args, ContextFor(Find(name)));
  }

  std::shared_ptr<RpcStore> m_store = NewStore();
  std::shared_ptr<TestParser> m_parser = std::make_shared<TestParser>();
  std::shared_ptr<Worker> m_worker = std::make_shared<Worker>();
};

TEST_F(WorkerTest, ByReferenceArgumentsComeBackInTheArguments) {
  auto swap = Find("swap");
  EXPECT_TRUE(swap->IsByRef());
  EXPECT_FALSE(swap->HasReturn());
  EXPECT_EQ(swap->ParameterTypes(),
            (std::vector<const TypeInfo*>{&TypeOf<int32_t>(), &TypeOf<std::string>()}));

  std::vector<Value> args{Value(int32_t{3}), Value(std::string("hi"))};
  InvokeResult result = Run("swap", args);
  EXPECT_EQ(result.Status, InvokeStatus::Success);
  EXPECT_TRUE(result.Result.IsNull());
  EXPECT_EQ(args[0].As<int32_t>(), 7);
  EXPECT_EQ(args[1].As<std::string>(), "hi!");
  EXPECT_EQ(m_worker->Count, 3);

  // A null argument stands for the parameter's default, and comes back filled.
  std::vector<Value> nulls(2);
  EXPECT_EQ(Run("swap", nulls).Status, InvokeStatus::Success);
  EXPECT_EQ(nulls[0].As<int32_t>(), 3);
  EXPECT_EQ(nulls[1].As<std::string>(), "!");
}

TEST_F(WorkerTest, FailuresMapToTheirStatusAndMessage) {
  struct Case {
    std::string Method;
    std::vector<Value> Args;
    InvokeStatus Status;
    std::string Message;
  };
  std::vector<Case> cases = {
      {"fail", {Value("boom")}, InvokeStatus::InvocationException, "函数内部发生异常，信息：boom"},
      {"fail", {Value("")}, InvokeStatus::InvocationException, "函数内部发生异常，信息：未知"},
      {"failoddly", {}, InvokeStatus::InvocationException, "函数内部发生异常，信息：未知"},
      {"failbyref", {Value(int32_t{1})}, InvokeStatus::InvocationException, "函数内部发生异常，信息：by ref"},
      {"faillater", {}, InvokeStatus::InvocationException, "函数内部发生异常，信息：late"},
      {"twice",
       {Value("text")},
       InvokeStatus::Exception,
       "方法“Twice”的第1个参数需要类型“System.Int32”，而给出的是“System.String”。"},
      {"twice", {}, InvokeStatus::Exception, "方法“Twice”需要1个参数，而给出了0个。"},
  };
  for (auto& c : cases) {
    InvokeResult result = Run(c.Method, c.Args);
    EXPECT_EQ(result.Status, c.Status) << c.Method;
    EXPECT_EQ(result.Message, c.Message) << c.Method;
    EXPECT_TRUE(result.Result.IsNull());
  }
  // A non-static method needs its object.
  std::vector<Value> args{Value(int32_t{1})};
  EXPECT_EQ(m_store->Execute(nullptr, args, ContextFor(Find("twice"))).Status, InvokeStatus::Exception);
}

TEST_F(WorkerTest, TaskReturningAndStaticMethodsYieldTheirValues) {
  auto later = Find("later");
  EXPECT_TRUE(later->HasReturn());
  EXPECT_EQ(later->ReturnType(), &TypeOf<int32_t>());
  std::vector<Value> none;
  EXPECT_EQ(Run("later", none).Result.As<int32_t>(), 42);

  EXPECT_FALSE(Find("quietly")->HasReturn());
  InvokeResult quiet = Run("quietly", none);
  EXPECT_EQ(quiet.Status, InvokeStatus::Success);
  EXPECT_TRUE(quiet.Result.IsNull());

  // Execute waits for a task that another thread completes.
  std::thread completer([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_worker->PendingSource.SetResult(9);
  });
  EXPECT_EQ(Run("pending", none).Result.As<int32_t>(), 9);
  completer.join();

  std::vector<Value> args{Value(int32_t{4})};
  EXPECT_EQ(m_store->Execute(nullptr, args, ContextFor(Find("negate"))).Result.As<int32_t>(), -4);
}

// Filters run in order around the method; the twins right after their hooks.
struct Filtered : RpcServer {
  Journal Entries;
  int32_t Work(int32_t value) {
    Entries->push_back("Work");
    if (value < 0) throw std::runtime_error("negative");
    return value;
  }
  static Journal& Shared() {
    static Journal journal = std::make_shared<std::vector<std::string>>();
    return journal;
  }
  static void Describe(TypeBuilder<Filtered>& type) {
    type.Name("Filtered");
    type.Method("Work", &Filtered::Work, {"value"})
        .With(CorvaneRpcAttribute{})
        .With(JournalFilter("first", Shared()))
        .With(JournalFilter("second", Shared()));
    JournalFilter answering("answer", Shared());
    answering.Answer = 99;
    type.Method("Answered", &Filtered::Work, {"value"}).With(CorvaneRpcAttribute{}).With(answering);
    JournalFilter rethrowing("rethrow", Shared());
    rethrowing.Rethrow = true;
    type.Method("Rethrown", &Filtered::Work, {"value"}).With(CorvaneRpcAttribute{}).With(rethrowing);
  }
};

TEST(RpcFilterTest, FiltersRunInOrderAroundTheMethod) {
  auto store = NewStore();
  auto server = std::make_shared<Filtered>();
  Journal journal = Filtered::Shared();
  server->Entries = journal;
  RegisterServer<Filtered>(*store, server);
  auto methods = store->GetAllMethods();
  ASSERT_EQ(methods.size(), 3u);
  auto run = [&](size_t method, int32_t value) {
    journal->clear();
    std::vector<Value> args{Value(value)};
    return store->Execute(server, args, ContextFor(methods[method]));
  };

  EXPECT_EQ(run(0, 5).Result.As<int32_t>(), 5);
  EXPECT_EQ(*journal,
            (std::vector<std::string>{"first.Executing", "first.ExecutingAsync", "second.Executing",
                                      "second.ExecutingAsync", "Work", "first.Executed",
                                      "first.ExecutedAsync", "second.Executed", "second.ExecutedAsync"}));

  InvokeResult failed = run(0, -1);
  EXPECT_EQ(failed.Status, InvokeStatus::InvocationException);
  EXPECT_EQ(std::vector<std::string>(journal->begin() + 4, journal->end()),
            (std::vector<std::string>{"Work", "first.ExecutException:negative", "first.ExecutExceptionAsync",
                                      "second.ExecutException:negative", "second.ExecutExceptionAsync"}));

  // A filter that answers skips the method.
  InvokeResult answered = run(1, 5);
  EXPECT_EQ(answered.Status, InvokeStatus::Success);
  EXPECT_EQ(answered.Result.As<int32_t>(), 99);
  EXPECT_EQ(std::count(journal->begin(), journal->end(), "Work"), 0);

  // A failing ExecutException hook leaves Execute.
  EXPECT_THROW(run(2, -1), std::runtime_error);
}

// A method that takes its call context, as ICallContext or as a described derived type.
struct TracedContext : CallContext {
  std::string Trace = "traced";
  static void Describe(TypeBuilder<TracedContext>& type) {
    type.Name("TracedContext").With(CallContextTypeAttribute::For<TracedContext>());
  }
};

struct ContextUser : RpcServer {
  std::string Plain(std::shared_ptr<ICallContext> context, std::string text) {
    return text + (context && context->MethodInstance() ? ":" + context->MethodInstance()->Name() : "");
  }
  std::string Traced(std::shared_ptr<TracedContext> context) { return context->Trace; }
  bool Cancelled(std::shared_ptr<ICallContext> context) { return context->TokenSource().stop_requested(); }

  static CorvaneRpcAttribute WithContext() {
    CorvaneRpcAttribute attribute;
    attribute.MethodFlags = MethodFlags::IncludeCallContext;
    return attribute;
  }
  static void Describe(TypeBuilder<ContextUser>& type) {
    type.Name("ContextUser");
    type.Method("Plain", &ContextUser::Plain, {"context", "text"}).With(WithContext());
    type.Method("Traced", &ContextUser::Traced, {"context"}).With(WithContext());
    type.Method("Cancelled", &ContextUser::Cancelled, {"context"}).With(WithContext());
  }
};

TEST(RpcCallContextTest, AMethodReceivesItsContextAsItsFirstParameter) {
  auto store = NewStore();
  auto server = std::make_shared<ContextUser>();
  RegisterServer<ContextUser>(*store, server);
  auto methods = store->GetAllMethods();
  ASSERT_EQ(methods.size(), 3u);
  EXPECT_EQ(methods[0]->MethodFlags(), MethodFlags::None | MethodFlags::IncludeCallContext);

  auto plain = ContextFor(methods[0]);
  std::vector<Value> args{methods[0]->CallContextArgument(plain), Value("hi")};
  EXPECT_EQ(store->Execute(server, args, plain).Result.As<std::string>(), "hi:Plain");

  auto traced = std::make_shared<TracedContext>();
  traced->SetMethodInstance(methods[1]);
  std::vector<Value> tracedArgs{methods[1]->CallContextArgument(traced)};
  EXPECT_EQ(store->Execute(server, tracedArgs, traced).Result.As<std::string>(), "traced");
  EXPECT_THROW(methods[1]->CallContextArgument(plain), InvalidCastException);

  // A stop requested before the method looks is not lost.
  auto cancelled = ContextFor(methods[2]);
  cancelled->TokenSource().request_stop();
  std::vector<Value> cancelledArgs{methods[2]->CallContextArgument(cancelled)};
  EXPECT_TRUE(store->Execute(server, cancelledArgs, cancelled).Result.As<bool>());

  auto add = GetMethodInstances<Calculator>().at(0);
  EXPECT_THROW(add->CallContextArgument(plain), InvalidOperationException);
}

TEST(RpcExecutionTest, CallsAndEnableSwitchesRunOnManyThreadsAtOnce) {
  auto store = NewStore();
  RegisterServer<Calculator>(*store);
  auto add = store->GetAllMethods().at(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        std::vector<Value> args{Value(int32_t{t}), Value(int32_t{i})};
        EXPECT_EQ(store->Execute(args, ContextFor(add)).Result.As<int32_t>(), t + i);
        add->SetIsEnable(i % 2 == 0);
        (void)add->IsEnable();
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

}  // namespace
}  // namespace Corvane::Testing
