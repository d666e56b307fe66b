/*
 * Registers the property that holds a connection's cache client; the function-local static makes
 * this happen once, on first use.
 */
#include <corvane/rpc/cache/RemoteCacheClientExtensions.h>

namespace Corvane {

const DependencyProperty<std::shared_ptr<RemoteCacheClient>>&
RemoteCacheClientExtensions::RemoteCacheClientProperty() {
  static const auto& key =
      DependencyProperty<std::shared_ptr<RemoteCacheClient>>::Register<RemoteCacheClientExtensions>(
          "RemoteCacheClient", nullptr);
  return key;
}

}  // namespace Corvane
