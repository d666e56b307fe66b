#include <corvane/rpc/config/RpcConfigExtensions.h>

namespace Corvane {

const DependencyProperty<std::shared_ptr<RpcStore>>& RpcConfigExtensions::RpcStoreProperty() {
  static const auto& key =
      DependencyProperty<std::shared_ptr<RpcStore>>::Register<RpcConfigExtensions>("RpcStore", nullptr);
  return key;
}

CorvaneConfig& ConfigureRpcStore(CorvaneConfig& config, const std::function<void(RpcStore&)>& action) {
  std::shared_ptr<RpcStore> store = config.GetValue(RpcConfigExtensions::RpcStoreProperty());
  if (!store) {
    store = RpcStore::Create(config.Container());
    config.SetValue(RpcConfigExtensions::RpcStoreProperty(), store);
  }
  if (action) action(*store);
  return config;
}

CorvaneConfig& ConfigureRpcStore(CorvaneConfig& config, const std::function<void(RpcStore&)>& action,
                                 std::shared_ptr<RpcStore> value) {
  if (!value) value = RpcStore::Create(config.Container());
  if (action) action(*value);
  config.SetValue(RpcConfigExtensions::RpcStoreProperty(), std::move(value));
  return config;
}

}  // namespace Corvane
