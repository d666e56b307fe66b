/*
 * Checks how PluginsManager orders, calls, refuses and disposes plugins. Fixture joins a
 * container, a manager and a recording logger, and its Ping raises one event whose arguments
 * collect the names of the handlers that ran. Raise walks the plugins that implement the handler's
 * interface from high order to low, starts the async twin after each handler, and stops after a
 * plugin that sets Handled. Exceptions from plugins go to the ILog found in the container, not to
 * the caller. Add<T> has the container build the plugin and register it there, while Manager->Add
 * takes a finished instance.
 */
#include <corvane/core/container/Container.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/LoggerBase.h>
#include <corvane/core/plugins/IPluginObject.h>
#include <corvane/core/plugins/PluginBase.h>
#include <corvane/core/plugins/PluginsManager.h>
#include <corvane/core/plugins/PluginsManagerExtension.h>

#include <gtest/gtest.h>

#include "core/ExceptionSupport.h"

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;
using Corvane::Testing::MessageOf;

namespace PluginsTests {

struct Sender {
  virtual ~Sender() = default;
};

// One object passes by reference through the whole raise, so Calls grows in the order in which
// handlers and twins ran. Handled comes from the base type.
struct PingEventArgs : CorvaneEventArgs {
  std::vector<std::string> Calls;
  std::thread::id TwinThread;
};

// Virtual inheritance lets a plugin join this interface with another base that also derives
// virtually from IPlugin and still have a single IPlugin part.
struct IPingPlugin : virtual IPlugin {
  virtual void OnPing(Sender& sender, PingEventArgs& e) = 0;
  // A plugin without async work inherits a finished task, so the twin can be called on any ping
  // plugin.
  virtual Task<void> OnPingAsync(Sender&, PingEventArgs&) { return CompletedTask(); }
};
struct IOtherPlugin : virtual IPlugin {
  virtual void OnOther(Sender& sender, PingEventArgs& e) = 0;
};

enum class Act { Pass, Handle, Throw };

struct PingPlugin : PluginBase, IPingPlugin {
  PingPlugin(std::string name, int32_t order, Act act = Act::Pass) : Name(std::move(name)), Does(act) {
    // The order is set during construction, so it is known before the manager places the plugin in
    // its list.
    SetOrder(order);
  }
  void OnPing(Sender&, PingEventArgs& e) override {
    // The name is recorded before the act, so a handler that throws still shows up in Calls.
    e.Calls.push_back(Name);
    if (Does == Act::Handle) e.Handled = true;
    if (Does == Act::Throw) throw std::runtime_error(Name + " failed");
  }
  std::atomic<int> Disposals{0};
  std::string Name;
  Act Does;

 protected:
  void Dispose(bool disposing) override {
    ++Disposals;
    PluginBase::Dispose(disposing);
  }
};

// Records its twins, which never complete: Raise must not wait for them.
struct TwinPlugin : PingPlugin {
  using PingPlugin::PingPlugin;
  Task<void> OnPingAsync(Sender&, PingEventArgs& e) override {
    // Recorded before the possible throw, so a twin that fails at its start is still seen to have
    // started.
    e.Calls.push_back(Name + "Async");
    e.TwinThread = std::this_thread::get_id();
    // Throws straight out of the call instead of returning a failed task, so Raise has to guard
    // the call itself.
    if (ThrowInTwin) throw std::runtime_error("twin failed");
    return Never.GetTask();
  }
  bool ThrowInTwin = false;
  // Nothing ever completes this source. A Raise that waited for the twin would never return.
  TaskSource<void> Never;
};

// Adds nothing to PingPlugin but a type of its own, which shows whether removal by type also takes
// derived types.
struct DerivedPingPlugin : PingPlugin {
  using PingPlugin::PingPlugin;
};

// Implements another interface, so a ping must pass it over although it sits in the same manager.
struct OtherPlugin : PluginBase, IOtherPlugin {
  void OnOther(Sender&, PingEventArgs& e) override { e.Calls.push_back("other"); }
};

// The attribute is a plain base class that marks the type as usable once per manager. Without a
// description, the refusal message uses the type's name.
struct SinglePlugin : PingPlugin, SingletonPluginAttribute {
  SinglePlugin() : PingPlugin("single", 0) {}
};

struct DescribedSinglePlugin : PingPlugin, SingletonPluginAttribute {
  DescribedSinglePlugin() : PingPlugin("single", 0) {}
  // Only the described name appears in the refusal message; the namespace "Tests" does not.
  static void Describe(TypeBuilder<DescribedSinglePlugin>& type) { type.Namespace("Tests").Name("单例插件"); }
};

// Counts the instances the container builds.
struct BuiltSinglePlugin : PingPlugin, SingletonPluginAttribute {
  BuiltSinglePlugin() : PingPlugin("built", 0) { ++Built; }
  // Shared by the whole process, so a test sets it to 0 before it counts.
  static inline std::atomic<int> Built{0};
};

// Built by the container: `tag` comes from the caller, the manager is injected.
struct InjectedPlugin : PluginBase, IPingPlugin {
  InjectedPlugin(int32_t tag, std::weak_ptr<IPluginsManager> manager)
      : Tag(tag), Manager(std::move(manager)) {}
  void OnPing(Sender&, PingEventArgs& e) override { e.Calls.push_back("injected" + std::to_string(Tag)); }
  int32_t Tag;
  // Weak, because the manager owns the plugin: a strong pointer back would form a cycle and keep
  // both alive.
  std::weak_ptr<IPluginsManager> Manager;
  static void Inject(InjectionBuilder<InjectedPlugin>& inject) {
    // Tells the container which constructor to call. The types must match its parameters in order.
    inject.Constructor<int32_t, std::weak_ptr<IPluginsManager>>();
  }
};

// Throws on demand straight out of Log, as a foreign logger may.
struct RecordingLog : ILog {
  std::mutex Mutex;
  std::vector<std::string> Lines;
  bool Fail = false;

  LogType GetLogType() const override { return LoggerBase::All; }
  void SetLogType(LogType) override {}
  void Log(LogType, const void*, const std::string& message, std::exception_ptr exception) override {
    std::lock_guard lock(Mutex);
    // The line is stored before the possible throw, so Lines also counts the messages whose
    // logging failed.
    Lines.push_back(message);
    // What the manager logs in these tests are failures, so each message has to bring its
    // exception along.
    EXPECT_NE(exception, nullptr);
    if (Fail) throw std::runtime_error("logger failed");
  }
};

struct Fixture {
  // Declared before Manager because members are initialised in this order and the manager is built
  // from the container.
  std::shared_ptr<Container> Box = Container::Create();
  std::shared_ptr<PluginsManager> Manager = std::make_shared<PluginsManager>(Box);
  std::shared_ptr<RecordingLog> Log = std::make_shared<RecordingLog>();
  Sender Origin;

  Fixture() {
    // Registered after the manager was built and still used, so the manager looks the logger up
    // later and does not fix it at construction.
    RegisterSingleton<ILog>(*Box, Log);
    // Registered as a weak pointer so that the container does not own the manager, which was
    // itself given the container.
    RegisterSingleton<IPluginsManager>(*Box, std::weak_ptr<IPluginsManager>(Manager));
  }
  template <class P>
  std::shared_ptr<P> Plugin(std::string name, int32_t order, Act act = Act::Pass) {
    auto plugin = std::make_shared<P>(std::move(name), order, act);
    Manager->Add(plugin);
    return plugin;
  }
  PingEventArgs Ping(bool* result = nullptr) {
    PingEventArgs e;
    // Raise gives true when a plugin handled the event. The twin is passed next to the handler as
    // a second member pointer.
    bool handled = Manager->Raise(&IPingPlugin::OnPing, &IPingPlugin::OnPingAsync, Origin, e);
    if (result) *result = handled;
    return e;
  }
};

}  // namespace PluginsTests

namespace {
// Sits in an unnamed namespace to show that the refusal message gives the bare type name without
// any namespace.
struct HiddenSinglePlugin : PluginsTests::PingPlugin, SingletonPluginAttribute {
  HiddenSinglePlugin() : PingPlugin("single", 0) {}
};
}  // namespace

using namespace PluginsTests;

TEST(PluginsManager, RaisesInDescendingOrderUntilAPluginHandles) {
  struct Case {
    std::vector<std::tuple<std::string, int32_t, Act>> Plugins;
    std::vector<std::string> Calls;
    bool Handled;
  };
  // The fourth case uses both ends of int32_t, where comparing orders by subtraction would
  // overflow; the expected run is max, ten, zero, min. In the fifth, equal orders run as they were
  // added: a, b, c. In the third, "first" at 10 handles the event, so 0 and -5 are never reached.
  const std::vector<Case> cases = {
      {{{"low", 0, Act::Pass}, {"high", 10, Act::Handle}}, {"high"}, true},
      {{{"only", 0, Act::Handle}}, {"only"}, true},
      {{{"last", 0, Act::Pass}, {"first", 10, Act::Handle}, {"after", -5, Act::Handle}}, {"first"}, true},
      {{{"zero", 0, Act::Pass},
        {"min", INT32_MIN, Act::Pass},
        {"max", INT32_MAX, Act::Pass},
        {"ten", 10, Act::Pass}},
       {"max", "ten", "zero", "min"},
       false},
      {{{"a", 1, Act::Pass}, {"b", 1, Act::Pass}, {"c", 1, Act::Handle}}, {"a", "b", "c"}, true},
      {{}, {}, false},
  };
  for (const auto& c : cases) {
    Fixture f;
    for (const auto& [name, order, act] : c.Plugins) f.Plugin<PingPlugin>(name, order, act);
    // Would add "other" to Calls if a ping reached plugins of a foreign interface.
    f.Manager->Add(std::make_shared<OtherPlugin>());
    // Starts as the opposite of the expected value, so a result that was never written fails the
    // check.
    bool handled = !c.Handled;
    EXPECT_EQ(f.Ping(&handled).Calls, c.Calls);
    EXPECT_EQ(handled, c.Handled);
  }
}

TEST(PluginsManager, TwinsStartOnTheRaisingThreadAfterEveryHandlerAndAreNotAwaited) {
  Fixture f;
  f.Plugin<TwinPlugin>("throws", 20, Act::Throw);
  f.Plugin<TwinPlugin>("handles", 10, Act::Handle);
  f.Plugin<TwinPlugin>("skipped", 0);
  bool handled = false;
  PingEventArgs e = f.Ping(&handled);
  EXPECT_TRUE(handled);
  // "throws" fails at order 20, yet its twin starts and the walk goes on. "handles" at 10 ends the
  // walk, but only after its own twin has started, so "skipped" at 0 runs neither part.
  EXPECT_EQ(e.Calls, (std::vector<std::string>{"throws", "throwsAsync", "handles", "handlesAsync"}));
  EXPECT_EQ(e.TwinThread, std::this_thread::get_id());
  EXPECT_EQ(f.Log->Lines, std::vector<std::string>{"throws failed"});
}

TEST(PluginsManager, FailuresOfHandlersTwinsAndLoggersNeverReachTheCaller) {
  Fixture f;
  f.Plugin<PingPlugin>("first", 10, Act::Throw);
  f.Plugin<TwinPlugin>("second", 0, Act::Throw)->ThrowInTwin = true;
  f.Log->Fail = true;
  PingEventArgs e;
  EXPECT_NO_THROW(e = f.Ping());
  EXPECT_EQ(e.Calls, (std::vector<std::string>{"first", "second", "secondAsync"}));
  // The handler of "first", the handler of "second" and the twin of "second" fail once each, which
  // makes three lines. The logger throws each time, and the walk still goes on.
  EXPECT_EQ(f.Log->Lines.size(), 3u);

  Unregister<ILog>(*f.Box);
  EXPECT_EQ(f.Ping().Calls.size(), 3u);  // no logger: dropped
}

TEST(PluginsManager, ADisabledManagerCallsNothing) {
  Fixture f;
  f.Plugin<PingPlugin>("only", 0, Act::Handle);
  f.Manager->SetEnable(false);
  // Starts as true, so the check below proves that a disabled manager reports the event as not
  // handled.
  bool handled = true;
  EXPECT_TRUE(f.Ping(&handled).Calls.empty());
  EXPECT_FALSE(handled);
}

TEST(PluginsManager, RefusesASecondSingletonPluginButRunsAPlainOneTwice) {
  Fixture f;
  f.Manager->Add(std::make_shared<SinglePlugin>());
  try {
    f.Manager->Add(std::make_shared<SinglePlugin>());
    FAIL();
  } catch (const InvalidOperationException& e) {
    EXPECT_STREQ(e.what(), "插件SinglePlugin不能重复使用。");
  }
  // A described plugin goes by its described name, unless it is added as a base.
  f.Manager->Add(std::make_shared<DescribedSinglePlugin>());
  EXPECT_EQ(MessageOf<InvalidOperationException>(
                [&] { f.Manager->Add(std::make_shared<DescribedSinglePlugin>()); }),
            "插件单例插件不能重复使用。");
  // Through an IPlugin pointer the description is out of reach, so the message falls back to the
  // name of the object's actual type. The singleton rule still applies.
  std::shared_ptr<IPlugin> asBase = std::make_shared<DescribedSinglePlugin>();
  EXPECT_EQ(MessageOf<InvalidOperationException>([&] { f.Manager->Add(asBase); }),
            "插件DescribedSinglePlugin不能重复使用。");
  // The first instance is accepted. MessageOf gives this marker text when nothing is thrown.
  EXPECT_EQ(
      MessageOf<InvalidOperationException>([&] { f.Manager->Add(std::make_shared<HiddenSinglePlugin>()); }),
      "(nothing thrown)");
  EXPECT_EQ(
      MessageOf<InvalidOperationException>([&] { f.Manager->Add(std::make_shared<HiddenSinglePlugin>()); }),
      "插件HiddenSinglePlugin不能重复使用。");
  auto twice = std::make_shared<PingPlugin>("twice", 5);
  f.Manager->Add(twice);
  f.Manager->Add(twice);
  // The same object fills two places and runs twice, ahead of the others because 5 is above 0. The
  // three "single" entries are the three singleton types, which share that name.
  EXPECT_EQ(f.Ping().Calls, (std::vector<std::string>{"twice", "twice", "single", "single", "single"}));
  // Removes one of the two places, not both.
  f.Manager->Remove(std::static_pointer_cast<IPlugin>(twice));
  EXPECT_EQ(f.Ping().Calls, (std::vector<std::string>{"twice", "single", "single", "single"}));
  EXPECT_THROW(f.Manager->Add(nullptr), ArgumentNullException);
}

TEST(PluginsManager, RemoveAndClearDisposeWhatTheyTake) {
  Fixture f;
  auto a = f.Plugin<PingPlugin>("a", 3);
  auto b = f.Plugin<PingPlugin>("b", 2);
  auto derived = f.Plugin<DerivedPingPlugin>("derived", 1);
  auto c = f.Plugin<PingPlugin>("c", 0);

  // Matches the exact type: a, b and c go, while the derived plugin stays and is not disposed.
  Remove<PingPlugin>(*f.Manager);
  EXPECT_EQ(f.Ping().Calls, std::vector<std::string>{"derived"});
  EXPECT_EQ(a->Disposals + b->Disposals + c->Disposals, 3);
  EXPECT_EQ(derived->Disposals, 0);

  f.Manager->Remove(std::static_pointer_cast<IPlugin>(a));  // no longer there: nothing happens
  EXPECT_EQ(a->Disposals, 1);
  f.Manager->Remove(std::static_pointer_cast<IPlugin>(derived));
  EXPECT_EQ(derived->Disposals, 1);
  EXPECT_TRUE(f.Manager->Plugins()->empty());

  // Disposal runs outside the manager's lock, so a plugin may use the manager meanwhile.
  struct Reentrant : PingPlugin {
    using PingPlugin::PingPlugin;
    // Set after the plugin is added, and weak so that plugin and manager do not keep each other
    // alive.
    std::weak_ptr<IPluginsManager> Owner;

   protected:
    void Dispose(bool disposing) override {
      if (auto owner = Owner.lock()) owner->Add(std::make_shared<PingPlugin>("added while disposing", 0));
      PingPlugin::Dispose(disposing);
    }
  };
  auto reentrant = f.Plugin<Reentrant>("reentrant", 0);
  reentrant->Owner = f.Manager;
  // The list is emptied before the old plugins are disposed, so the one added during disposal is
  // not swept away and answers the next ping.
  f.Manager->Clear();
  EXPECT_EQ(reentrant->Disposals, 1);
  EXPECT_EQ(f.Ping().Calls, std::vector<std::string>{"added while disposing"});
}

TEST(PluginsManager, EventsRaisedWhileThePluginsChangeWalkTheListTheyStartedWith) {
  Fixture f;
  struct Clearing : PingPlugin {
    using PingPlugin::PingPlugin;
    std::weak_ptr<IPluginsManager> Owner;
    void OnPing(Sender& sender, PingEventArgs& e) override {
      PingPlugin::OnPing(sender, e);
      if (auto owner = Owner.lock()) owner->Clear();
    }
  };
  f.Plugin<Clearing>("clears", 10)->Owner = f.Manager;
  f.Plugin<PingPlugin>("next", 0);
  // "clears" empties the manager in the middle of the raise, but this raise still reaches "next"
  // in the list it began with. The following raise sees the empty list.
  EXPECT_EQ(f.Ping().Calls, (std::vector<std::string>{"clears", "next"}));
  EXPECT_TRUE(f.Ping().Calls.empty());

  std::atomic<bool> stop{false};
  std::vector<std::thread> raisers;
  for (int i = 0; i < 3; ++i) {
    raisers.emplace_back([&] {
      while (!stop) f.Ping();
    });
  }
  for (int round = 0; round < 200; ++round) {
    // Orders run from 0 to 6 over and over, so new plugins go in at different places while three
    // threads raise events. This part checks no values; it has to finish without a crash or a
    // hang.
    f.Plugin<PingPlugin>("churn", round % 7);
    if (round % 3 == 0) f.Manager->Clear();
  }
  // Must come before the joins, since the raising threads loop until they see it.
  stop = true;
  for (auto& raiser : raisers) raiser.join();
}

TEST(PluginsManager, AddsPluginsBuiltAndRegisteredByTheContainer) {
  Fixture f;
  // The argument is written as int32_t to match the first constructor parameter. The container
  // supplies the second from its own registrations.
  auto plugin = Add<InjectedPlugin>(*f.Manager, int32_t{42});
  EXPECT_EQ(plugin->Tag, 42);
  EXPECT_EQ(plugin->Manager.lock(), f.Manager);
  // The container returns the very instance that the manager holds, not a second one.
  EXPECT_EQ(Resolve<InjectedPlugin>(*f.Box), plugin);
  EXPECT_EQ(f.Ping().Calls, std::vector<std::string>{"injected42"});

  // The smallest plugin host: AddPlugin, RemovePlugin and ClearPlugins reach the container and the
  // manager through it.
  struct Host : IPluginObject {
    std::shared_ptr<IContainer> Box;
    std::shared_ptr<IPluginsManager> Manager;
    std::shared_ptr<IContainer> Container() const override { return Box; }
    std::shared_ptr<IPluginsManager> PluginsManager() const override { return Manager; }
    bool UsePlugin() const override { return true; }
  } host;
  host.Box = f.Box;
  host.Manager = f.Manager;
  auto other = AddPlugin<OtherPlugin>(host);
  EXPECT_EQ(Resolve<OtherPlugin>(*f.Box), other);
  PingEventArgs e;
  // Raise also works without a twin. It gives false because OtherPlugin never sets Handled.
  EXPECT_FALSE(f.Manager->Raise(&IOtherPlugin::OnOther, f.Origin, e));
  EXPECT_EQ(e.Calls, std::vector<std::string>{"other"});
  RemovePlugin<OtherPlugin>(host);
  ClearPlugins(host);
  EXPECT_TRUE(f.Manager->Plugins()->empty());
}

TEST(PluginsManager, ContainerBuiltPluginsAddAnotherEachTimeButNeverASecondSingleton) {
  Fixture f;
  BuiltSinglePlugin::Built = 0;
  auto first = Add<BuiltSinglePlugin>(*f.Manager);
  EXPECT_EQ(MessageOf<InvalidOperationException>([&] { Add<BuiltSinglePlugin>(*f.Manager); }),
            "插件BuiltSinglePlugin不能重复使用。");
  // The refused one is never built, so nothing outside the manager holds a plugin of it.
  EXPECT_EQ(BuiltSinglePlugin::Built, 1);
  EXPECT_EQ(Resolve<BuiltSinglePlugin>(*f.Box), first);

  auto one = Add<InjectedPlugin>(*f.Manager, int32_t{1});
  auto two = Add<InjectedPlugin>(*f.Manager, int32_t{2});
  EXPECT_NE(one, two);
  // Both plugins stay in the manager, but the container resolves the type to the one registered
  // last.
  EXPECT_EQ(Resolve<InjectedPlugin>(*f.Box), two);
  EXPECT_EQ(f.Ping().Calls, (std::vector<std::string>{"built", "injected1", "injected2"}));
}
