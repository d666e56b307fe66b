#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/Container.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/LoggerContainerExtension.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/logging/LoggerGroup.h>
#include <corvane/core/plugins/PluginBase.h>
#include <corvane/core/plugins/PluginsManager.h>
#include <corvane/core/plugins/PluginsManagerExtension.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Corvane;

namespace {

struct TestKeys {
  static inline const DependencyProperty<int32_t>& Timeout =
      DependencyProperty<int32_t>::Register<TestKeys>("Timeout", 5000);
  static inline const DependencyProperty<int32_t>& Twin =
      DependencyProperty<int32_t>::Register<TestKeys>("Timeout", 5000);
  static inline const DependencyProperty<std::shared_ptr<std::string>>& Text =
      DependencyProperty<std::shared_ptr<std::string>>::Register<TestKeys>(
          "Text", std::make_shared<std::string>("default"));
};

// Reads the bag it lives in while it is destroyed.
struct Probe {
  explicit Probe(CorvaneConfig& config) : Config(config) {}
  ~Probe() { Seen = Config.GetValue(TestKeys::Timeout); }
  CorvaneConfig& Config;
  static inline int32_t Seen = 0;
};
const auto& ProbeKey =
    DependencyProperty<std::shared_ptr<Probe>>::Register<Probe>("Probe", std::shared_ptr<Probe>());

struct IdlePlugin : PluginBase {
  IdlePlugin(std::weak_ptr<IPluginsManager> manager, std::weak_ptr<IContainer> container)
      : Manager(std::move(manager)), Box(std::move(container)) {}
  std::weak_ptr<IPluginsManager> Manager;
  std::weak_ptr<IContainer> Box;
  static void Inject(InjectionBuilder<IdlePlugin>& inject) {
    inject.Constructor<std::weak_ptr<IPluginsManager>, std::weak_ptr<IContainer>>();
  }
};

// Holds the container strongly, as the method registry does.
struct Registry {
  std::shared_ptr<IContainer> Box;
};

// A plugin that keeps such a registry, as the parser plugins of the RPC dialects do.
struct RegistryPlugin : PluginBase {
  std::shared_ptr<Registry> Uses;
};

}  // namespace

TEST(CorvaneConfig, APropertyReadsItsDefaultUntilSetAndAgainAfterRemoval) {
  CorvaneConfig config;
  EXPECT_EQ(config.GetValue(TestKeys::Timeout), 5000);
  EXPECT_FALSE(config.HasValue(TestKeys::Timeout));
  config.SetValue(TestKeys::Timeout, 3000);
  EXPECT_EQ(config.GetValue(TestKeys::Timeout), 3000);
  config.SetValue(TestKeys::Timeout, 1000).SetValue(TestKeys::Twin, 7);
  EXPECT_EQ(config.GetValue(TestKeys::Timeout), 1000);
  EXPECT_EQ(config.GetValue(TestKeys::Twin), 7);  // same name, another key
  config.RemoveValue(TestKeys::Timeout);
  EXPECT_EQ(config.GetValue(TestKeys::Timeout), 5000);
  EXPECT_FALSE(config.HasValue(TestKeys::Timeout));
  EXPECT_EQ(config.GetValue(TestKeys::Twin), 7);
  EXPECT_EQ(TestKeys::Twin.Name(), "Timeout");
  EXPECT_EQ(TestKeys::Twin.Owner(), std::type_index(typeid(TestKeys)));
}

TEST(CorvaneConfig, AStoredNullIsAValueAndOneDefaultServesEveryConfiguration) {
  CorvaneConfig first;
  CorvaneConfig second;
  EXPECT_EQ(first.GetValue(TestKeys::Text), second.GetValue(TestKeys::Text));
  EXPECT_EQ(*first.GetValue(TestKeys::Text), "default");
  first.SetValue(TestKeys::Text, nullptr);
  EXPECT_TRUE(first.HasValue(TestKeys::Text));
  EXPECT_EQ(first.GetValue(TestKeys::Text), nullptr);
}

TEST(CorvaneConfig, DisposeResetsEveryPropertyAndValuesDieOutsideTheLock) {
  CorvaneConfig config;
  config.SetValue(TestKeys::Timeout, 42);
  config.SetValue(ProbeKey, std::make_shared<Probe>(config));
  config.SetValue(ProbeKey, std::make_shared<Probe>(config));  // the first one dies here
  EXPECT_EQ(Probe::Seen, 42);
  config.RemoveValue(ProbeKey);
  config.SetValue(ProbeKey, std::make_shared<Probe>(config));
  config.Dispose();
  EXPECT_TRUE(config.DisposedValue());
  EXPECT_EQ(config.GetValue(TestKeys::Timeout), 5000);
  EXPECT_EQ(config.GetValue(ProbeKey), nullptr);
  EXPECT_FALSE(config.HasValue(TestKeys::Text));
}

TEST(CorvaneConfig, ConcurrentWritersLeaveOneOfTheirValues) {
  CorvaneConfig config;
  std::vector<std::thread> threads;
  for (int32_t i = 1; i <= 4; ++i) {
    threads.emplace_back([&config, i] {
      for (int round = 0; round < 500; ++round) {
        config.SetValue(TestKeys::Timeout, i);
        EXPECT_GE(config.GetValue(TestKeys::Timeout), 1);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GE(config.GetValue(TestKeys::Timeout), 1);
  EXPECT_LE(config.GetValue(TestKeys::Timeout), 4);
}

TEST(CorvaneConfig, ANewConfigurationResolvesItsOwnLoggerManagerAndContainer) {
  CorvaneConfig config;
  auto container = config.Container();
  EXPECT_NE(std::dynamic_pointer_cast<LoggerGroup>(Resolve<ILog>(*container)), nullptr);
  EXPECT_EQ(Resolve<ILog>(*container), Resolve<ILog>(*container));
  EXPECT_EQ(Resolve<IPluginsManager>(*container), config.PluginsManager());
  EXPECT_EQ(Resolve<IContainer>(*container), container);
  EXPECT_EQ(config.PluginsManager()->Container(), container);
  EXPECT_FALSE(config.IsUsePlugin());
  EXPECT_TRUE(config.UsePlugin().IsUsePlugin());
}

TEST(CorvaneConfig, SetContainerKeepsItsLoggerAndBringsAFreshManager) {
  CorvaneConfig config;
  auto oldManager = config.PluginsManager();
  Add<IdlePlugin>(*oldManager);

  auto container = Container::Create();
  auto log = std::make_shared<LoggerGroup>();
  RegisterSingleton<ILog>(*container, log);
  config.SetContainer(container);
  EXPECT_EQ(config.Container(), container);
  EXPECT_EQ(Resolve<ILog>(*container), log);
  auto manager = config.PluginsManager();
  EXPECT_NE(manager, oldManager);
  EXPECT_TRUE(manager->Plugins()->empty());
  EXPECT_EQ(Resolve<IPluginsManager>(*container), manager);
  EXPECT_EQ(manager->Container(), container);
}

TEST(CorvaneConfig, ConfigureCallbacksSkipAnEmptyActionAndPassFailures) {
  CorvaneConfig config;
  IPluginsManager* seenManager = nullptr;
  IContainer* seenContainer = nullptr;
  CorvaneConfig& chained =
      ConfigureContainer(ConfigurePlugins(config, [&](IPluginsManager& manager) { seenManager = &manager; }),
                         [&](IContainer& container) { seenContainer = &container; });
  EXPECT_EQ(&chained, &config);
  EXPECT_EQ(seenManager, config.PluginsManager().get());
  EXPECT_EQ(seenContainer, config.Container().get());
  EXPECT_NO_THROW(ConfigurePlugins(config, nullptr));
  EXPECT_NO_THROW(ConfigureContainer(config, nullptr));
  EXPECT_THROW(ConfigureContainer(config, [](IContainer&) { throw std::runtime_error("no"); }),
               std::runtime_error);
  EXPECT_THROW(config.SetContainer(nullptr), ArgumentNullException);
}

TEST(CorvaneConfig, AConfigurationWithItsContainerAndPluginsLeavesNothingBehind) {
  auto config = std::make_shared<CorvaneConfig>();
  config->UsePlugin();
  auto plugin = Add<IdlePlugin>(*config->PluginsManager());
  EXPECT_EQ(plugin->Manager.lock(), config->PluginsManager());
  EXPECT_EQ(plugin->Box.lock(), config->Container());
  auto scope = Resolve<IContainerProvider>(*config->Container());
  EXPECT_EQ(Resolve<IdlePlugin>(*scope), plugin);

  std::weak_ptr<IContainer> container = config->Container();
  std::weak_ptr<IPluginsManager> manager = config->PluginsManager();
  std::weak_ptr<ILog> log = Resolve<ILog>(*config->Container());
  std::weak_ptr<IdlePlugin> watched = plugin;
  plugin.reset();
  scope.reset();
  config.reset();
  EXPECT_TRUE(container.expired());
  EXPECT_TRUE(manager.expired());
  EXPECT_TRUE(log.expired());
  EXPECT_TRUE(watched.expired());
}

TEST(CorvaneConfig, APluginThatHoldsWhatHoldsTheContainerKeepsNeitherAlive) {
  using Adding = std::function<std::shared_ptr<RegistryPlugin>(IPluginsManager&)>;
  const std::vector<std::pair<std::string, Adding>> ways = {
      {"added",
       [](IPluginsManager& manager) {
         auto plugin = std::make_shared<RegistryPlugin>();
         manager.Add(plugin);
         return plugin;
       }},
      {"built by the container", [](IPluginsManager& manager) { return Add<RegistryPlugin>(manager); }},
  };
  for (const auto& [name, add] : ways) {
    SCOPED_TRACE(name);
    auto config = std::make_shared<CorvaneConfig>();
    auto plugin = add(*config->PluginsManager());
    plugin->Uses = std::make_shared<Registry>(Registry{config->Container()});
    EXPECT_EQ(Resolve<RegistryPlugin>(*config->Container()), plugin);

    std::weak_ptr<IContainer> container = config->Container();
    std::weak_ptr<RegistryPlugin> watched = plugin;
    plugin.reset();
    config.reset();
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(container.expired());
  }
}

TEST(CorvaneConfig, ARemovedPluginIsNoLongerHeldByTheContainer) {
  CorvaneConfig config;
  auto plugin = std::make_shared<RegistryPlugin>();
  config.PluginsManager()->Add(plugin);
  std::weak_ptr<RegistryPlugin> watched = plugin;
  plugin.reset();
  ASSERT_FALSE(watched.expired()) << "the manager owns what it holds";
  config.PluginsManager()->Clear();
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(Resolve<RegistryPlugin>(*config.Container()), nullptr);
}

TEST(LoggerContainerExtension, AddsOneLoggerOfEachTypeToTheConfigurationsGroup) {
  CorvaneConfig config;
  std::vector<std::string> lines;
  AddEasyLogger(*config.Container(),
                EasyLogger::LineAction([&](const std::string& line) { lines.push_back(line); }));
  EXPECT_THROW(AddEasyLogger(*config.Container(), EasyLogger::LineAction([](const std::string&) {})),
               ArgumentException);
  Error(*Resolve<ILog>(*config.Container()), "broken");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find(" | Error | broken"), std::string::npos);

  SetSingletonLogger(*config.Container(),
                     std::make_shared<EasyLogger>(EasyLogger::LineAction([](const std::string&) {})));
  EXPECT_THROW(AddConsoleLogger(*config.Container()), InvalidCastException);
}
