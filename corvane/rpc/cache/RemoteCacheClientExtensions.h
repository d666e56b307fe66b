#pragma once

#include <memory>
#include <type_traits>

#include <corvane/core/config/DependencyObject.h>
#include <corvane/core/config/DependencyProperty.h>
#include <corvane/rpc/ICorvaneRpc.h>
#include <corvane/rpc/cache/RemoteCacheClient.h>

namespace Corvane {

/// Where a CorvaneRpc transport keeps the remote cache of its connection: the property
/// "RemoteCacheClient" of the transport itself, which the RemoteCachePlugin fills at every
/// handshake.
class RemoteCacheClientExtensions {
 public:
  /// Null unless set.
  static const DependencyProperty<std::shared_ptr<RemoteCacheClient>>& RemoteCacheClientProperty();
};

/// The remote cache of `client`'s connection; null before its first handshake, or when its
/// configuration carries no RemoteCachePlugin.
template <class TClient>
requires std::is_base_of_v<ICorvaneRpc, TClient> && std::is_base_of_v<IDependencyObject, TClient>
    std::shared_ptr<RemoteCacheClient> GetRemoteCacheClient(const TClient& client) {
  return static_cast<const IDependencyObject&>(client).GetValue(
      RemoteCacheClientExtensions::RemoteCacheClientProperty());
}

}  // namespace Corvane
