/*
 * Checks the dependency container from the outside: each test creates its own container, registers
 * small fixture types in it and asserts on what Resolve hands back. Fixtures state how they are
 * built in a static Inject function and how they are named in a static Describe function, so
 * changing a declaration changes what the tests below expect. Counted and FailsOnce keep static
 * counters that outlive a container, and the tests that read those counters reset them first.
 */
#include <corvane/core/container/Container.h>
#include <corvane/core/container/ContainerExtension.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;

namespace {

struct IGreeter {
  virtual ~IGreeter() = default;
  virtual std::string Greet() const = 0;
};
struct Greeter : IGreeter {
  std::string Greet() const override { return "hi"; }
};
struct LoudGreeter : IGreeter {
  std::string Greet() const override { return "HI"; }
};
struct AbstractThing {
  virtual ~AbstractThing() = default;
  virtual void Run() = 0;
};

// Foo with the key "Bar" and FooBar without a key would both read "FooBar" if a lookup simply
// joined name and key, which is what these two names are here to catch.
struct Foo {
  static void Describe(TypeBuilder<Foo>& type) { type.Name("Foo"); }
};
struct FooBar {
  static void Describe(TypeBuilder<FooBar>& type) { type.Name("FooBar"); }
};

// The flag makes an unregistered request for this class give null. Greeter is just as concrete but
// lacks the flag, so it is built on demand.
struct NullUnlessRegistered {
  static void Inject(InjectionBuilder<NullUnlessRegistered>& inject) {
    inject.With(DependencyInjectAttribute(true));
  }
};

// Each constructor parameter stands for a different source of an argument: an interface, a
// concrete class, a declared default, two zero values, a keyed lookup and a flagged class that is
// built only when registered.
struct Widget {
  Widget(std::shared_ptr<IGreeter> greeter, std::shared_ptr<Greeter> concrete, int32_t port, int32_t count,
         std::string name, std::shared_ptr<IGreeter> loud, std::shared_ptr<Greeter> optional)
      : Interface(std::move(greeter)),
        Concrete(std::move(concrete)),
        Port(port),
        Count(count),
        Name(std::move(name)),
        Loud(std::move(loud)),
        Optional(std::move(optional)) {}
  std::shared_ptr<IGreeter> Interface;
  std::shared_ptr<Greeter> Concrete;
  int32_t Port;
  int32_t Count;
  std::string Name;
  std::shared_ptr<IGreeter> Loud;
  std::shared_ptr<Greeter> Optional;

  static void Inject(InjectionBuilder<Widget>& inject) {
    // The type list repeats the constructor's order, and the indexes count from 0: 2 is port, 5 is
    // loud and 6 is optional. A parameter inserted earlier in the constructor shifts all three.
    inject
        .Constructor<std::shared_ptr<IGreeter>, std::shared_ptr<Greeter>, int32_t, int32_t, std::string,
                     std::shared_ptr<IGreeter>, std::shared_ptr<Greeter>>()
        .Default(2, int32_t{80})
        .Parameter(5, DependencyParamterInjectAttribute("loud"))
        .Parameter(6, DependencyParamterInjectAttribute(true));
  }
};

// Injections of every kind, reporting what ran.
struct Gadget {
  explicit Gadget(std::shared_ptr<Greeter> greeter) : FromConstructor(std::move(greeter)) {}
  void SetGreeter(std::shared_ptr<IGreeter> greeter) { FromSetter = std::move(greeter); }
  // Only the tag is supplied by the declaration below; the container fills in the second parameter
  // itself. The result of lock() is dereferenced at once, so the container has to be alive while
  // the gadget is built.
  void Initialize(std::string tag, std::weak_ptr<IContainer> container) {
    Tag = std::move(tag);
    // Counted rather than set to true, so that a second run of the method would show up as 2.
    ++Initialized;
    // Registering while being built: the container holds no lock during construction.
    RegisterSingleton<IGreeter>(*container.lock(), std::make_shared<LoudGreeter>(), "from-gadget");
  }
  std::shared_ptr<Greeter> FromConstructor;
  std::shared_ptr<IGreeter> FromSetter;
  std::shared_ptr<Greeter> FromField;
  std::string Tag;
  int Initialized = 0;

  static void Inject(InjectionBuilder<Gadget>& inject) {
    inject.Constructor<std::shared_ptr<Greeter>>();
    inject.Property(&Gadget::SetGreeter, DependencyParamterInjectAttribute("loud"));
    inject.Property(&Gadget::FromField);
    // The listed arguments fill parameters from the left: "first" becomes the tag, and the weak
    // container pointer is left for the container to resolve.
    inject.Method(&Gadget::Initialize, DependencyInjectAttribute(ConstructorArguments{"first"}));
  }
};
struct PropertyOnlyGadget : Gadget {
  using Gadget::Gadget;
  // Property mode narrows the build to the property injections. The constructor and method are
  // declared all the same, so that the test can see them skipped: FromConstructor stays null and
  // Initialized stays 0.
  static void Inject(InjectionBuilder<PropertyOnlyGadget>& inject) {
    inject.With(DependencyTypeAttribute(DependencyType::Property));
    inject.Constructor<std::shared_ptr<Greeter>>();
    inject.Property(&PropertyOnlyGadget::SetGreeter, DependencyParamterInjectAttribute("loud"));
    inject.Method(&PropertyOnlyGadget::Initialize);
  }
};

// No Inject of their own: they take their base's.
struct InheritingGadget : Gadget {
  // The null makes the chosen constructor visible, because the base's declared constructor would
  // have received a new Greeter.
  InheritingGadget() : Gadget(nullptr) {}
};
struct InheritingPropertyOnlyGadget : PropertyOnlyGadget {
  InheritingPropertyOnlyGadget() : PropertyOnlyGadget(nullptr) {}
};

struct Counted {
  Counted() { ++Built; }
  // Atomic because the concurrency test may construct from several threads at once. The count is
  // shared by all containers in the process.
  static inline std::atomic<int> Built{0};
};

struct FailsOnce {
  FailsOnce() {
    // The first attempt compares 0, leaves 1 behind and throws; the second compares 1 and
    // succeeds.
    if (Attempts++ == 0) throw std::runtime_error("first build fails");
  }
  static inline int Attempts = 0;
};

struct CycleB;
// Building CycleA needs a CycleB, which needs a CycleA again, so construction could not end unless
// the container notices the loop.
struct CycleA {
  explicit CycleA(std::shared_ptr<CycleB> b) : B(std::move(b)) {}
  std::shared_ptr<CycleB> B;
  static void Inject(InjectionBuilder<CycleA>& inject) { inject.Constructor<std::shared_ptr<CycleB>>(); }
};
struct CycleB {
  explicit CycleB(std::shared_ptr<CycleA> a) : A(std::move(a)) {}
  std::shared_ptr<CycleA> A;
  static void Inject(InjectionBuilder<CycleB>& inject) { inject.Constructor<std::shared_ptr<CycleA>>(); }
};

// Has neither a default constructor nor an Inject function, so the container has no way to build
// it. The namespace and name given here form the "Demo.NoDefault" in the expected message.
struct NoDefault {
  explicit NoDefault(int value) : Value(value) {}
  int Value;
  static void Describe(TypeBuilder<NoDefault>& type) { type.Name("NoDefault").Namespace("Demo"); }
};

}  // namespace

TEST(Container, ResolvesItselfAndHandsOutANewScopeEachTime) {
  auto container = Container::Create();
  EXPECT_EQ(Resolve<IContainer>(*container).get(), container.get());
  EXPECT_TRUE(IsRegistered<IContainer>(*container));

  auto scope = Resolve<IContainerProvider>(*container);
  auto other = Resolve<IContainerProvider>(*container);
  ASSERT_NE(scope, nullptr);
  EXPECT_NE(scope, other);
  // A scope answers a request for the container with its own one, not the root, and gives the same
  // one on a repeated request.
  auto scoped = Resolve<IContainer>(*scope);
  ASSERT_NE(scoped, nullptr);
  EXPECT_NE(scoped.get(), container.get());
  EXPECT_EQ(Resolve<IContainer>(*scope), scoped);
}

TEST(Container, RegistrationsAreKeyedByTypeAndKeyText) {
  auto container = Container::Create();
  auto first = std::make_shared<Greeter>();
  auto second = std::make_shared<LoudGreeter>();
  RegisterSingleton<IGreeter>(*container, first);
  // Same type and no key, so this registration replaces the one before it.
  RegisterSingleton<IGreeter>(*container, second);
  EXPECT_EQ(Resolve<IGreeter>(*container), second);

  RegisterSingleton<IGreeter>(*container, first, "a");
  EXPECT_EQ(Resolve<IGreeter>(*container, "a"), first);
  EXPECT_EQ(Resolve<IGreeter>(*container), second);

  // A key never runs into the type's name.
  auto foo = std::make_shared<Foo>();
  auto fooBar = std::make_shared<FooBar>();
  RegisterSingleton(*container, foo, "Bar");
  RegisterSingleton(*container, fooBar);
  EXPECT_EQ(Resolve<Foo>(*container, "Bar"), foo);
  EXPECT_EQ(Resolve<FooBar>(*container), fooBar);
  // Removing FooBar must leave Foo's "Bar" registration alone, and that keyed registration does
  // not count as one for plain Foo.
  Unregister<FooBar>(*container);
  EXPECT_TRUE(IsRegistered<Foo>(*container, "Bar"));
  EXPECT_FALSE(IsRegistered<FooBar>(*container));
  EXPECT_FALSE(IsRegistered<Foo>(*container));
}

TEST(Container, UnregisteredRequestsGiveNullOrANewConcreteObject) {
  auto container = Container::Create();
  EXPECT_EQ(Resolve<IGreeter>(*container), nullptr);
  EXPECT_EQ(Resolve<AbstractThing>(*container), nullptr);
  // Strings and numbers give null as well, although a std::string could be default-constructed.
  EXPECT_EQ(Resolve<std::string>(*container), nullptr);
  EXPECT_EQ(Resolve<int32_t>(*container), nullptr);
  EXPECT_EQ(Resolve<NullUnlessRegistered>(*container), nullptr);

  auto one = Resolve<Greeter>(*container);
  auto two = Resolve<Greeter>(*container);
  ASSERT_NE(one, nullptr);
  EXPECT_NE(one, two);
  // Building on demand leaves no registration behind, which fits the two different objects above.
  EXPECT_FALSE(IsRegistered<Greeter>(*container));

  RegisterSingleton<NullUnlessRegistered>(*container);
  EXPECT_NE(Resolve<NullUnlessRegistered>(*container), nullptr);
}

TEST(Container, BuildsThroughTheDeclaredConstructor) {
  auto container = Container::Create();
  auto widget = Resolve<Widget>(*container);
  ASSERT_NE(widget, nullptr);
  EXPECT_EQ(widget->Interface, nullptr);  // an unregistered interface
  EXPECT_NE(widget->Concrete, nullptr);
  EXPECT_EQ(widget->Port, 80);  // declared default
  EXPECT_EQ(widget->Count, 0);  // zero value
  EXPECT_EQ(widget->Name, "");
  EXPECT_EQ(widget->Loud, nullptr);
  EXPECT_EQ(widget->Optional, nullptr);  // Greeter is not registered, so no new one

  auto loud = std::make_shared<LoudGreeter>();
  RegisterSingleton<IGreeter>(*container, loud, "loud");
  // Needed for Optional: its parameter is flagged, so it stays null until Greeter is registered.
  RegisterTransient<Greeter>(*container);
  auto given = std::make_shared<Greeter>();
  // Five arguments cover parameters 0 to 4. The last two are still resolved by the container, loud
  // through its key and optional through the transient registration.
  widget = Resolve<Widget>(*container,
                           ConstructorArguments{std::shared_ptr<IGreeter>(given), nullptr, 9000, 3, "w"});
  EXPECT_EQ(widget->Interface, given);
  // A null passed explicitly counts as an argument, not as a gap to fill: Greeter is registered by
  // now, yet the member stays null.
  EXPECT_EQ(widget->Concrete, nullptr);
  EXPECT_EQ(widget->Port, 9000);
  EXPECT_EQ(widget->Count, 3);
  EXPECT_EQ(widget->Name, "w");
  EXPECT_EQ(widget->Loud, loud);
  EXPECT_NE(widget->Optional, nullptr);

  // An argument of the wrong type is an error; the container does not fall back to resolving the
  // parameter itself.
  EXPECT_THROW(Resolve<Widget>(*container, ConstructorArguments{std::string("not a greeter")}),
               InvalidCastException);
}

TEST(Container, RunsPropertyAndMethodInjectionsAsTheClassAsks) {
  auto container = Container::Create();
  auto loud = std::make_shared<LoudGreeter>();
  RegisterSingleton<IGreeter>(*container, loud, "loud");

  auto full = Resolve<Gadget>(*container);
  EXPECT_NE(full->FromConstructor, nullptr);
  EXPECT_EQ(full->FromSetter, loud);
  EXPECT_NE(full->FromField, nullptr);
  EXPECT_EQ(full->Initialized, 1);
  EXPECT_EQ(full->Tag, "first");
  EXPECT_TRUE(IsRegistered<IGreeter>(*container, "from-gadget"));

  auto propertyOnly = Resolve<PropertyOnlyGadget>(*container);
  EXPECT_EQ(propertyOnly->FromConstructor, nullptr);
  EXPECT_EQ(propertyOnly->FromSetter, loud);
  EXPECT_EQ(propertyOnly->Initialized, 0);

  auto inheriting = Resolve<InheritingGadget>(*container);
  EXPECT_EQ(inheriting->FromConstructor, nullptr);  // its own constructor, not the base's
  EXPECT_EQ(inheriting->FromSetter, loud);
  EXPECT_NE(inheriting->FromField, nullptr);
  EXPECT_EQ(inheriting->Initialized, 1);
  auto inheritingPropertyOnly = Resolve<InheritingPropertyOnlyGadget>(*container);
  EXPECT_EQ(inheritingPropertyOnly->FromSetter, loud);
  // The inherited declaration brings its property-only mode along, so the method is skipped here
  // too.
  EXPECT_EQ(inheritingPropertyOnly->Initialized, 0);
}

TEST(Container, LifetimesHoldAcrossScopes) {
  auto container = Container::Create();
  RegisterScoped<IGreeter, Greeter>(*container);
  RegisterSingleton<Counted>(*container);

  // Asked of the root directly, a scoped registration gives a new object each time; sharing begins
  // inside a scope.
  EXPECT_NE(Resolve<IGreeter>(*container), Resolve<IGreeter>(*container));
  auto scope = Resolve<IContainerProvider>(*container);
  auto other = Resolve<IContainerProvider>(*container);
  auto inScope = Resolve<IGreeter>(*scope);
  EXPECT_EQ(Resolve<IGreeter>(*scope), inScope);
  EXPECT_NE(Resolve<IGreeter>(*other), inScope);

  // A singleton first built through a scope is the root's too.
  auto counted = Resolve<Counted>(*scope);
  EXPECT_EQ(Resolve<Counted>(*container), counted);
  EXPECT_EQ(Resolve<Counted>(*other), counted);
}

TEST(Container, FactoriesRunOnEveryResolveButOncePerScopeForScopedRegistrations) {
  auto container = Container::Create();
  int calls = 0;
  auto factory = [&calls](IContainer&) {
    ++calls;
    return std::make_shared<Greeter>();
  };
  // On the root the factory runs again for both lifetimes, even Singleton: two resolves give two
  // objects and two calls. Scoped has to come last, because its descriptor replaces the other and
  // is the one the scope below uses.
  for (Lifetime lifetime : {Lifetime::Singleton, Lifetime::Scoped}) {
    auto descriptor = DependencyDescriptor::ForType<IGreeter, Greeter>(lifetime);
    descriptor->SetImplementationFactory<IGreeter>(factory);
    container->Register(descriptor);
    calls = 0;
    EXPECT_NE(Resolve<IGreeter>(*container), Resolve<IGreeter>(*container));
    EXPECT_EQ(calls, 2);
  }

  auto scope = Resolve<IContainerProvider>(*container);
  calls = 0;
  auto first = Resolve<IGreeter>(*scope);
  EXPECT_EQ(Resolve<IGreeter>(*scope), first);
  EXPECT_EQ(calls, 1);

  auto descriptor = DependencyDescriptor::ForType<IGreeter, Greeter>(Lifetime::Scoped);
  // The descriptor serves IGreeter, so a factory declared for Greeter is refused when it is set,
  // even though Greeter derives from IGreeter.
  EXPECT_THROW(
      descriptor->SetImplementationFactory<Greeter>([](IContainer&) { return std::make_shared<Greeter>(); }),
      InvalidCastException);
}

TEST(Container, ConcurrentFirstResolvesBuildOneSingleton) {
  auto container = Container::Create();
  RegisterSingleton<Counted>(*container);
  // The lifetime test builds a Counted in the same process, so the count has to start from zero
  // here.
  Counted::Built = 0;
  constexpr int kThreads = 8;
  std::vector<std::shared_ptr<Counted>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    // Each thread writes only its own slot, so the vector needs no lock; the joins below come
    // before the slots are read.
    threads.emplace_back([&, i] { seen[i] = Resolve<Counted>(*container); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(Counted::Built, 1);
  for (const auto& one : seen) EXPECT_EQ(one, seen[0]);
}

TEST(Container, FailedSingletonIsTriedAgainAndCyclesAreReported) {
  FailsOnce::Attempts = 0;  // so that the test may be repeated
  auto container = Container::Create();
  RegisterSingleton<FailsOnce>(*container);
  EXPECT_THROW(Resolve<FailsOnce>(*container), std::runtime_error);
  // The failed build keeps FailsOnce's registration among the two, so the next Resolve can try
  // again.
  EXPECT_EQ(container->Descriptors().size(), 2u);
  auto built = Resolve<FailsOnce>(*container);
  EXPECT_NE(built, nullptr);
  EXPECT_EQ(Resolve<FailsOnce>(*container), built);

  EXPECT_THROW(Resolve<CycleA>(*container), InvalidOperationException);
  // The loop is checked once with both classes unregistered and once with a registered singleton
  // in it.
  RegisterSingleton<CycleA>(*container);
  EXPECT_THROW(Resolve<CycleA>(*container), InvalidOperationException);
  // A reported cycle must not leave the container stuck; later resolves on the same thread still
  // work.
  EXPECT_NE(Resolve<Greeter>(*container), nullptr);
}

TEST(Container, ReportsAClassItCannotBuild) {
  auto container = Container::Create();
  // Caught by hand because the text is checked too; FAIL() covers the case where nothing is
  // thrown.
  try {
    Resolve<NoDefault>(*container);
    FAIL();
  } catch (const CorvaneException& e) {
    EXPECT_STREQ(e.what(), "没有找到类型Demo.NoDefault的公共构造函数。");
  }
  // A ready instance needs no constructor, so the same class can now be resolved.
  RegisterSingleton(*container, std::make_shared<NoDefault>(4));
  EXPECT_EQ(Resolve<NoDefault>(*container)->Value, 4);
}

TEST(Container, InstanceRegistrations) {
  auto container = Container::Create();
  try {
    RegisterSingleton(*container, std::shared_ptr<Greeter>());
    FAIL();
  } catch (const ArgumentNullException& e) {
    EXPECT_STREQ(e.what(), "instance");
  }

  // Under the dynamic type, however the instance is held.
  std::shared_ptr<IGreeter> held = std::make_shared<LoudGreeter>();
  // No service type is named here, so the object's own type, LoudGreeter, becomes the key and
  // IGreeter stays unregistered.
  RegisterSingleton(*container, held);
  EXPECT_EQ(Resolve<LoudGreeter>(*container), held);
  EXPECT_FALSE(IsRegistered<IGreeter>(*container));

  auto weakOnly = std::make_shared<Greeter>();
  std::weak_ptr<Greeter> watch = weakOnly;
  // The container holds this instance weakly. Once weakOnly lets go the object dies, and the
  // registration then resolves to null rather than to a new Greeter.
  RegisterSingleton<IGreeter>(*container, std::weak_ptr<Greeter>(weakOnly));
  EXPECT_EQ(Resolve<IGreeter>(*container), weakOnly);
  weakOnly.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Resolve<IGreeter>(*container), nullptr);
}
