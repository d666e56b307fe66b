#include <corvane/core/GlobalEnvironment.h>
#include <corvane/core/reflection/DynamicMethodMemberAccessor.h>
#include <corvane/core/reflection/MemberAccessor.h>
#include <corvane/core/reflection/Method.h>
#include <corvane/core/reflection/Property.h>
#include <corvane/core/reflection/TupleExtension.h>
#include <corvane/core/reflection/TypeExtension.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Corvane;

namespace {

// Sets the process-wide platform for one scope.
class PlatformScope {
 public:
  explicit PlatformScope(OptimizedPlatforms platform) : m_before(GlobalEnvironment::GetOptimizedPlatforms()) {
    GlobalEnvironment::SetOptimizedPlatforms(platform);
  }
  ~PlatformScope() { GlobalEnvironment::SetOptimizedPlatforms(m_before); }

 private:
  OptimizedPlatforms m_before;
};

constexpr OptimizedPlatforms kPlatforms[] = {OptimizedPlatforms::None, OptimizedPlatforms::EngineHost};

struct CountTask : Task<int32_t> {
  static void Describe(TypeBuilder<CountTask>& type) { type.Name("CountTask"); }
};

// Methods whose tasks another thread completes, so that waiting is observable.
struct Worker {
  TaskSource<void> Done;
  TaskSource<int32_t> Counted;

  void Nothing() {}
  int32_t Twice(int32_t value) { return value * 2; }
  Task<void> Finish() { return Done.GetTask(); }
  Task<int32_t> Count() { return Counted.GetTask(); }
  CountTask Derived() { return CountTask{}; }
  void Fail() { throw std::runtime_error("inside"); }
  Task<int32_t> FailLater() {
    return Task<int32_t>::FromException(std::make_exception_ptr(std::runtime_error("later")));
  }
  static void Half(int32_t value, int32_t& half) { half = value / 2; }

  static void Describe(TypeBuilder<Worker>& type) {
    type.Name("Worker");
    type.Method("Nothing", &Worker::Nothing);
    type.Method("Twice", &Worker::Twice, {"value"});
    type.Method("Finish", &Worker::Finish);
    type.Method("Count", &Worker::Count);
    type.Method("Derived", &Worker::Derived);
    type.Method("Fail", &Worker::Fail);
    type.Method("FailLater", &Worker::FailLater);
    type.Method("Half", &Worker::Half, {"value", "half"}).Out(1);
  }
};

Method MethodOf(const char* name) {
  return Method(TypeOf<Worker>().FindMethod(name));
}

std::string InnerMessage(const TargetInvocationException& e) {
  return ExceptionMessage(e.Inner());
}

struct Sample {
  int32_t Id = 0;
  int32_t Same = 0;
  std::string Name;
  int32_t SameProperty = 0;
  std::vector<int32_t> Sizes;

  static void Describe(TypeBuilder<Sample>& type) {
    type.Name("Sample").Namespace("Demo");
    type.Field("Id", &Sample::Id);
    type.Field("Same", &Sample::Same);
    type.Property(
        "Name", [](const Sample& s) { return s.Name; }, [](Sample& s, std::string v) { s.Name = v; });
    type.Property(
        "Same", [](const Sample& s) { return s.SameProperty; },
        [](Sample& s, int32_t v) { s.SameProperty = v; });
    type.Property("Size", [](const Sample& s) { return static_cast<int32_t>(s.Sizes.size()); });
  }
};

struct Pair {
  int32_t A = 0;
  int32_t B = 0;
  static void Describe(TypeBuilder<Pair>& type) {
    type.Name("Pair").ValueType();
    type.Field("A", &Pair::A);
    type.Field("B", &Pair::B);
  }
};

enum class Mood : int32_t { Calm = 1 };
void Describe(TypeBuilder<Mood>& type) {
  type.Name("Mood").Enumerator("Calm", Mood::Calm);
}

struct Helpers {
  static void Describe(TypeBuilder<Helpers>& type) { type.Name("Helpers").Static(); }
};

struct Shape {
  virtual ~Shape() = default;
  virtual int32_t Corners() const = 0;
  static void Describe(TypeBuilder<Shape>& type) { type.Name("Shape"); }
};

struct Annotated {
  std::shared_ptr<Sample> Maybe;
  std::string Plain;
  std::optional<int32_t> Optional;
  std::tuple<int32_t, std::string> Range;
  static std::tuple<int32_t, int32_t> Split(std::tuple<int32_t, int32_t> range, int32_t at) {
    return {std::get<0>(range), at};
  }
  static void Describe(TypeBuilder<Annotated>& type) {
    type.Name("Annotated");
    type.Field("Maybe", &Annotated::Maybe).With(NullableAttribute{});
    type.Field("Plain", &Annotated::Plain);
    type.Field("Optional", &Annotated::Optional);
    type.Field("Range", &Annotated::Range).With(TupleElementNamesAttribute({"count", "label"}));
    type.Method("Split", &Annotated::Split, {"range", "at"})
        .WithParameter(0, TupleElementNamesAttribute({"low", "high"}));
  }
};

}  // namespace

TEST(Method, ReadsTheResultShapeFromTheReturnType) {
  struct Case {
    const char* method;
    bool hasReturn;
    TaskReturnType taskType;
    const TypeInfo* returnType;
  };
  const Case cases[] = {
      {"Nothing", false, TaskReturnType::None, nullptr},
      {"Twice", true, TaskReturnType::None, &TypeOf<int32_t>()},
      {"Finish", false, TaskReturnType::Task, nullptr},
      {"Count", true, TaskReturnType::TaskObject, &TypeOf<int32_t>()},
      {"Derived", true, TaskReturnType::None, &TypeOf<CountTask>()},
  };
  for (const Case& c : cases) {
    Method method = MethodOf(c.method);
    EXPECT_EQ(method.Name(), c.method);
    EXPECT_EQ(method.HasReturn(), c.hasReturn) << c.method;
    EXPECT_EQ(method.TaskType(), c.taskType) << c.method;
    EXPECT_EQ(method.ReturnType(), c.returnType) << c.method;
    EXPECT_FALSE(method.IsByRef()) << c.method;
    EXPECT_FALSE(method.Static()) << c.method;
  }
  EXPECT_TRUE(MethodOf("Half").Static());
  try {
    Method missing(nullptr);
    FAIL() << "no exception";
  } catch (const ArgumentNullException& e) {
    EXPECT_EQ(e.ParamName(), "method");
  }
}

TEST(Method, InvokeWaitsForTheReturnedTask) {
  Worker worker;
  std::vector<Value> none;
  std::vector<Value> seven{int32_t{7}};
  EXPECT_TRUE(MethodOf("Nothing").Invoke(&worker, none).IsNull());
  EXPECT_EQ(MethodOf("Twice").Invoke(&worker, seven).As<int32_t>(), 14);
  EXPECT_TRUE(MethodOf("Derived").Invoke(&worker, none).Is<CountTask>());

  std::thread finisher([&] {
    worker.Done.SetResult();
    worker.Counted.SetResult(42);
  });
  EXPECT_TRUE(MethodOf("Finish").Invoke(&worker, none).IsNull());
  EXPECT_EQ(MethodOf("Count").Invoke(&worker, none).As<int32_t>(), 42);
  finisher.join();
}

TEST(Method, EveryPlatformWrapsTheMethodsOwnFailure) {
  for (OptimizedPlatforms platform : kPlatforms) {
    PlatformScope scope(platform);
    Worker worker;
    std::vector<Value> none;
    for (auto [name, message] : {std::pair{"Fail", "inside"}, std::pair{"FailLater", "later"}}) {
      try {
        MethodOf(name).Invoke(&worker, none);
        FAIL() << name << " did not throw";
      } catch (const TargetInvocationException& e) {
        EXPECT_EQ(InnerMessage(e), message) << name;
      }
    }
    std::vector<Value> wrong{std::string("7")};
    EXPECT_THROW(MethodOf("Twice").Invoke(&worker, wrong), ArgumentException);
  }
}

TEST(Method, ByReferenceParametersComeBackInTheArguments) {
  Method half = MethodOf("Half");
  EXPECT_TRUE(half.IsByRef());
  std::vector<Value> args{int32_t{9}, Value()};
  EXPECT_TRUE(half.Invoke(nullptr, args).IsNull());
  EXPECT_EQ(args[1].As<int32_t>(), 4);
}

TEST(Method, InvokeAsyncIsForTaskMethodsOnly) {
  Worker worker;
  std::vector<Value> none;
  try {
    MethodOf("Nothing").InvokeAsync(&worker, none);
    FAIL() << "no exception";
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "该方法不包含Task。");
  }
  Task<void> counting = MethodOf("Count").InvokeAsync(&worker, none);
  EXPECT_FALSE(counting.IsCompleted());
  worker.Counted.SetResult(1);
  EXPECT_TRUE(counting.IsCompleted());
  EXPECT_NO_THROW(counting.Get());

  Task<void> failing = MethodOf("FailLater").InvokeAsync(&worker, none);
  EXPECT_THROW(failing.Get(), std::runtime_error);
  EXPECT_THROW(MethodOf("Fail").InvokeAsync(&worker, none), CorvaneException);  // None: no task at all
}

TEST(Method, InvokeObjectAsyncCompletesWithTheYieldedValue) {
  Worker worker;
  std::vector<Value> none;
  std::vector<Value> seven{int32_t{7}};
  EXPECT_EQ(MethodOf("Twice").InvokeObjectAsync(&worker, seven).Get().As<int32_t>(), 14);
  EXPECT_TRUE(MethodOf("Nothing").InvokeObjectAsync(&worker, none).Get().IsNull());

  Task<Value> counted = MethodOf("Count").InvokeObjectAsync(&worker, none);
  Task<Value> finished = MethodOf("Finish").InvokeObjectAsync(&worker, none);
  std::thread finisher([&] {
    worker.Counted.SetResult(5);
    worker.Done.SetResult();
  });
  EXPECT_EQ(counted.Get().As<int32_t>(), 5);
  EXPECT_TRUE(finished.Get().IsNull());
  finisher.join();

  // The call's failure arrives wrapped, the returned task's own failure as it is.
  EXPECT_THROW(MethodOf("Fail").InvokeObjectAsync(&worker, none).Get(), TargetInvocationException);
  try {
    MethodOf("FailLater").InvokeObjectAsync(&worker, none).Get();
    FAIL() << "no exception";
  } catch (const TargetInvocationException&) {
    FAIL() << "wrapped";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "later");
  }
}

TEST(MemberAccessor, NeedsBuildBeforeUse) {
  MemberAccessor<Sample> accessor;
  Sample sample;
  EXPECT_EQ(&accessor.Type(), &TypeOf<Sample>());
  EXPECT_THROW(accessor.GetValue(sample, "Id"), InvalidOperationException);
  EXPECT_THROW(accessor.SetValue(sample, "Id", int32_t{1}), InvalidOperationException);
  accessor.Build();
  EXPECT_EQ(accessor.GetValue(sample, "Id").As<int32_t>(), 0);
}

TEST(MemberAccessor, GetsAndSetsFieldsAndPropertiesByExactName) {
  for (OptimizedPlatforms platform : kPlatforms) {
    PlatformScope scope(platform);
    MemberAccessor accessor(TypeOf<Sample>());
    accessor.Build();
    Sample sample;
    sample.Sizes = {1, 2, 3};
    accessor.SetValue(sample, "Id", int32_t{5});
    accessor.SetValue(sample, "Name", std::string("n"));
    EXPECT_EQ(sample.Id, 5);
    EXPECT_EQ(accessor.GetValue(sample, "Name").As<std::string>(), "n");
    EXPECT_EQ(accessor.GetValue(sample, "Size").As<int32_t>(), 3);

    EXPECT_TRUE(accessor.GetValue(sample, "id").IsNull());
    EXPECT_TRUE(accessor.GetValue(sample, "Missing").IsNull());
    accessor.SetValue(sample, "Missing", int32_t{1});
    accessor.SetValue(sample, "Size", int32_t{9});  // read-only: left alone
    EXPECT_EQ(sample.Sizes.size(), 3u);
    accessor.SetValue(sample, "Name", Value());
    EXPECT_EQ(sample.Name, "");

    EXPECT_THROW(accessor.SetValue(sample, "Id", std::string("x")), InvalidCastException);
    Pair other;
    EXPECT_THROW(accessor.GetValue(other, "A"), InvalidCastException);
  }
}

TEST(MemberAccessor, AFieldWinsAndEngineHostWritesBothMembersOfOneName) {
  struct Case {
    OptimizedPlatforms platform;
    int32_t propertyAfterSet;
  };
  for (Case c : {Case{OptimizedPlatforms::None, 2}, Case{OptimizedPlatforms::EngineHost, 7}}) {
    PlatformScope scope(c.platform);
    MemberAccessor accessor(TypeOf<Sample>());
    accessor.Build();
    Sample sample;
    sample.Same = 1;
    sample.SameProperty = 2;
    EXPECT_EQ(accessor.GetValue(sample, "Same").As<int32_t>(), 1);
    accessor.SetValue(sample, "Same", int32_t{7});
    EXPECT_EQ(sample.Same, 7);
    EXPECT_EQ(sample.SameProperty, c.propertyAfterSet);
  }
}

TEST(MemberAccessor, TakesItsMembersFromTheHooks) {
  const TypeInfo& type = TypeOf<Sample>();
  MemberAccessor accessor(type);
  accessor.SetOnGetFieldInfes(
      [](const TypeInfo& t) { return std::vector<const MemberInfo*>{t.FindField("Id")}; });
  accessor.SetOnGetProperties([](const TypeInfo&) { return std::vector<const MemberInfo*>{}; });
  accessor.Build();
  Sample sample;
  sample.Name = "hidden";
  EXPECT_TRUE(accessor.GetValue(sample, "Name").IsNull());
  ASSERT_EQ(accessor.Members().size(), 1u);
  EXPECT_EQ(accessor.FindMember("Id"), type.FindField("Id"));
  EXPECT_EQ(accessor.FindMember("Name"), nullptr);

  // The same name twice in one list: the first wins, except on EngineHost, where it is an error.
  auto twice = [](const TypeInfo& t) {
    return std::vector<const MemberInfo*>{t.FindField("Id"), t.FindField("Id")};
  };
  accessor.SetOnGetFieldInfes(twice);
  EXPECT_NO_THROW(accessor.Build());
  PlatformScope scope(OptimizedPlatforms::EngineHost);
  EXPECT_THROW(accessor.Build(), ArgumentException);
}

TEST(DynamicMethodMemberAccessor, AnAccessorWithHooksKeepsItsOwnCache) {
  const TypeInfo& type = TypeOf<Sample>();
  Sample sample;
  sample.Id = 3;
  sample.Name = "n";
  auto onlyId = [](const TypeInfo& t) { return std::vector<const MemberInfo*>{t.FindField("Id")}; };
  auto noProperties = [](const TypeInfo&) { return std::vector<const MemberInfo*>{}; };

  DynamicMethodMemberAccessor hooked;
  hooked.SetOnGetProperties(noProperties);
  EXPECT_TRUE(hooked.GetValue(sample, "Name").IsNull());

  DynamicMethodMemberAccessor plain;
  DynamicMethodMemberAccessor another;
  EXPECT_EQ(plain.GetValue(sample, "Name").As<std::string>(), "n");
  EXPECT_EQ(plain.FindClassAccessor(type), another.FindClassAccessor(type));

  DynamicMethodMemberAccessor fieldsOnly;
  fieldsOnly.SetOnGetFieldInfes(onlyId);
  fieldsOnly.SetOnGetProperties(noProperties);
  EXPECT_TRUE(fieldsOnly.GetValue(sample, "Same").IsNull());
  EXPECT_EQ(fieldsOnly.GetValue(sample, "Id").As<int32_t>(), 3);
  EXPECT_TRUE(hooked.GetValue(sample, "Name").IsNull());
  EXPECT_EQ(hooked.GetValue(sample, "Same").As<int32_t>(), 0);
  EXPECT_NE(hooked.FindClassAccessor(type), plain.FindClassAccessor(type));

  hooked.SetOnGetProperties(nullptr);  // back to the defaults, and to the shared cache
  EXPECT_EQ(hooked.GetValue(sample, "Name").As<std::string>(), "n");
  EXPECT_EQ(hooked.FindClassAccessor(type), plain.FindClassAccessor(type));
}

TEST(DynamicMethodMemberAccessor, ServesManyThreadsAndTypesAtOnce) {
  DynamicMethodMemberAccessor accessor;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 200; ++i) {
        Sample sample;
        accessor.SetValue(sample, "Id", int32_t{i});
        EXPECT_EQ(accessor.GetValue(sample, "Id").As<int32_t>(), i);
        Pair pair;
        accessor.SetValue(pair, "B", int32_t{t});
        EXPECT_EQ(pair.B, t);
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

TEST(Property, WrapsEachPublicPropertyInOrderOncePerType) {
  auto properties = Property::GetProperties(TypeOf<Sample>());
  ASSERT_EQ(properties->size(), 3u);
  EXPECT_EQ((*properties)[0].Name(), "Name");
  EXPECT_EQ((*properties)[2].Name(), "Size");
  EXPECT_EQ(Property::GetProperties(TypeOf<Sample>()), properties);

  Sample sample;
  const Property& name = (*properties)[0];
  EXPECT_TRUE(name.CanRead() && name.CanWrite());
  name.SetValue(&sample, std::string("x"));
  EXPECT_EQ(name.GetValue(&sample).As<std::string>(), "x");

  const Property& size = (*properties)[2];
  EXPECT_FALSE(size.CanWrite());
  try {
    size.SetValue(&sample, int32_t{1});
    FAIL() << "no exception";
  } catch (const NotSupportedException& e) {
    EXPECT_STREQ(e.what(), "Size不允许赋值");
  }

  MemberInfo writeOnly("Secret", &TypeOf<int32_t>, &TypeOf<Sample>, nullptr, nullptr,
                       [](void* instance, void* value) {
                         static_cast<Sample*>(instance)->Id = *static_cast<int32_t*>(value);
                       });
  Property secret(writeOnly);
  EXPECT_FALSE(secret.CanRead());
  secret.SetValue(&sample, int32_t{4});
  EXPECT_EQ(sample.Id, 4);
  EXPECT_THROW(secret.GetValue(&sample), NotSupportedException);
}

TEST(TypeExtension, ClassifiesTypes) {
  struct Case {
    const TypeInfo& type;
    bool isStruct;
    bool isNullable;
    bool isValueTuple;
  };
  const Case cases[] = {
      {TypeOf<int32_t>(), false, false, false},
      {TypeOf<Mood>(), false, false, false},
      {TypeOf<Sample>(), false, false, false},
      {TypeOf<std::string>(), false, false, false},
      {TypeOf<Pair>(), true, false, false},
      {TypeOf<DateTime>(), true, false, false},
      {TypeOf<std::optional<int32_t>>(), true, true, false},
      {TypeOf<std::tuple<int32_t, std::string>>(), true, false, true},
      {TypeOf<std::vector<int32_t>>(), false, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsStruct(c.type), c.isStruct) << c.type.FullName();
    EXPECT_EQ(IsNullableType(c.type), c.isNullable) << c.type.FullName();
    EXPECT_EQ(IsValueTuple(c.type), c.isValueTuple) << c.type.FullName();
  }
  EXPECT_TRUE(IsStatic(TypeOf<Helpers>()));
  EXPECT_FALSE(IsStatic(TypeOf<Shape>()));
  EXPECT_FALSE(IsStatic(TypeOf<Sample>()));
}

TEST(TypeExtension, GivesDefaultsOfValueTypesOnly) {
  Value pair = GetDefault(TypeOf<Pair>());
  EXPECT_EQ(pair.As<Pair>().A, 0);
  EXPECT_EQ(pair.As<Pair>().B, 0);
  EXPECT_EQ(GetDefault(TypeOf<int32_t>()).As<int32_t>(), 0);
  EXPECT_TRUE(GetDefault(TypeOf<std::string>()).IsNull());
  EXPECT_TRUE(GetDefault(TypeOf<Sample>()).IsNull());
  EXPECT_FALSE(GetDefault(TypeOf<std::optional<int32_t>>()).As<std::optional<int32_t>>().has_value());
}

TEST(TypeExtension, ReadsNullableAndTupleAnnotationsFromTheDescription) {
  const TypeInfo& type = TypeOf<Annotated>();
  EXPECT_TRUE(IsNullableType(*type.FindField("Maybe")));
  EXPECT_FALSE(IsNullableType(*type.FindField("Plain")));
  EXPECT_TRUE(IsNullableType(*type.FindField("Optional")));

  ASSERT_NE(GetTupleElementNames(*type.FindField("Range")), nullptr);
  EXPECT_EQ(*GetTupleElementNames(*type.FindField("Range")), (std::vector<std::string>{"count", "label"}));
  EXPECT_EQ(GetTupleElementNames(*type.FindField("Plain")), nullptr);
  const MethodInfo* split = type.FindMethod("Split");
  EXPECT_EQ(*GetTupleElementNames(split->Parameters()[0]), (std::vector<std::string>{"low", "high"}));
  EXPECT_EQ(GetTupleElementNames(split->Parameters()[1]), nullptr);
  EXPECT_EQ(&GetRefOutType(split->Parameters()[1]), &TypeOf<int32_t>());
  EXPECT_EQ(&GetRefOutType(TypeOf<int32_t>()), &TypeOf<int32_t>());
  const MethodInfo* half = TypeOf<Worker>().FindMethod("Half");
  EXPECT_EQ(&GetRefOutType(half->Parameters()[1]), &TypeOf<int32_t>());
}

TEST(TypeExtension, ValueTuplesExposeTheirItemsAsFields) {
  using Range = std::tuple<int32_t, std::string>;
  const TypeInfo& type = TypeOf<Range>();
  EXPECT_EQ(type.FullName(), "System.ValueTuple`2");
  Range range{1, "one"};
  MemberAccessor<Range> accessor;
  accessor.Build();
  EXPECT_EQ(accessor.GetValue(range, "Item2").As<std::string>(), "one");
  accessor.SetValue(range, "Item1", int32_t{2});
  EXPECT_EQ(std::get<0>(range), 2);
}
