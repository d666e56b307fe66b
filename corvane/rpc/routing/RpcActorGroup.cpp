#include <corvane/rpc/routing/RpcActorGroup.h>

#include <utility>

#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/ILog.h>
#include <corvane/rpc/actor/RpcActor.h>
#include <corvane/rpc/config/CorvaneRpcConfigExtensions.h>
#include <corvane/rpc/config/CorvaneRpcContainerExtension.h>

namespace Corvane {

std::shared_ptr<RpcActor> RpcActorGroup::CreateRpcActor(std::weak_ptr<ICaller> caller) const {
  auto actor = RpcActor::Create(true);
  if (Config) {
    if (auto container = Config->Container()) {
      actor->SetLogger(Resolve<ILog>(*container));
      actor->SetFileController(GetFileResourceController(*container));
    }
    actor->SetRootPath(Config->GetValue(CorvaneRpcConfigExtensions::RootPathProperty()));
    actor->SetSerializationSelector(
        Config->GetValue(CorvaneRpcConfigExtensions::SerializationSelectorProperty()));
  }
  actor->SetCaller(std::move(caller));
  actor->SetRpcStore(RpcStore);
  actor->SetCallbacks(Callbacks);
  return actor;
}

}  // namespace Corvane
