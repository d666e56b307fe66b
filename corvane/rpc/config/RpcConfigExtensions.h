#pragma once

#include <functional>
#include <memory>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/rpc/registry/RpcStore.h>

namespace Corvane {

/// The configuration key of the method registry, which every transport of a configuration reads.
class RpcConfigExtensions {
 public:
  /// "RpcStore", null by default.
  static const DependencyProperty<std::shared_ptr<RpcStore>>& RpcStoreProperty();
};

/// Makes a store over the configuration's container when the key holds none and stores it there;
/// then calls `action` with the key's store, unless `action` is empty.
CorvaneConfig& ConfigureRpcStore(CorvaneConfig& config, const std::function<void(RpcStore&)>& action);
/// Stores `value` under the key (a new store over the configuration's container when it is null),
/// after calling `action` with it, unless `action` is empty. This shares one store between
/// configurations.
CorvaneConfig& ConfigureRpcStore(CorvaneConfig& config, const std::function<void(RpcStore&)>& action,
                                 std::shared_ptr<RpcStore> value);

}  // namespace Corvane
