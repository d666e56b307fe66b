// The core library on its own: a typed configuration key with its default, the configuration's
// dependency container, and work handed to the worker pool.
//
//   corvane-core-basics
//
// Prints what each step gives and ends with status 0.

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include <corvane/core/WorkerPool.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/core/container/ContainerExtension.h>

using namespace Corvane;

namespace {

struct IGreeter {
  virtual ~IGreeter() = default;
  virtual std::string Greet(const std::string& name) const = 0;
};

struct Greeter : IGreeter {
  std::string Greet(const std::string& name) const override { return "你好, " + name; }
};

/// A key of this program's own, stored in any configuration.
struct PlayerKeys {
  static const DependencyProperty<int32_t>& RetriesProperty() {
    static const auto& key = DependencyProperty<int32_t>::Register<PlayerKeys>("Retries", 3);
    return key;
  }
};

}  // namespace

int main() {
  auto config = std::make_shared<CorvaneConfig>();
  std::printf("retries: %d\n", config->GetValue(PlayerKeys::RetriesProperty()));
  config->SetValue(PlayerKeys::RetriesProperty(), 5);
  std::printf("retries: %d\n", config->GetValue(PlayerKeys::RetriesProperty()));

  // Built once, on the first Resolve, and shared afterwards.
  RegisterSingleton<IGreeter, Greeter>(*config->Container());
  std::shared_ptr<IGreeter> greeter = Resolve<IGreeter>(*config->Container());

  Task<std::string> greeting = RunOnPool([greeter] { return greeter->Greet("pool"); });
  std::printf("%s\n", greeting.Get().c_str());
  return 0;
}
