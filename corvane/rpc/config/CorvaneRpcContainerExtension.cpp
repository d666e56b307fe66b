#include <corvane/rpc/config/CorvaneRpcContainerExtension.h>

#include <utility>

#include <corvane/rpc/transfer/FileResourceController.h>

namespace Corvane {

const std::shared_ptr<IFileResourceController>& CorvaneRpcContainerExtension::DefaultFileController() {
  // Lives for the process, so that a transfer may still run while the process exits.
  static const auto& controller =
      *new std::shared_ptr<IFileResourceController>(std::make_shared<FileResourceController>());
  return controller;
}

std::shared_ptr<IFileResourceController> GetFileResourceController(IContainerProvider& container) {
  if (IsRegistered<IFileResourceController>(container)) {
    if (auto controller = Resolve<IFileResourceController>(container)) return controller;
  }
  return CorvaneRpcContainerExtension::DefaultFileController();
}

IContainer& SetFileResourceController(IContainer& container, std::shared_ptr<IFileResourceController> value) {
  return RegisterSingleton<IFileResourceController>(container, std::move(value));
}

}  // namespace Corvane
