#pragma once
// Which file-resource controller the actors of a configuration use. Every transport asks
// GetFileResourceController of its configuration's container once, when it sets up its actor.
//
//   SetFileResourceController(*config->Container(), std::make_shared<MyController>());

#include <memory>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/rpc/transfer/IFileResourceController.h>

namespace Corvane {

class CorvaneRpcContainerExtension {
 public:
  /// The controller of every container that registers none: one FileResourceController, made on
  /// first use and kept for the process.
  static const std::shared_ptr<IFileResourceController>& DefaultFileController();
};

/// The IFileResourceController registered in `container` (empty key), else the shared default.
std::shared_ptr<IFileResourceController> GetFileResourceController(IContainerProvider& container);
/// Registers `value` as this container's controller. ArgumentNullException ("instance") for null.
IContainer& SetFileResourceController(IContainer& container, std::shared_ptr<IFileResourceController> value);
/// Registers T, built once on first use, as this container's controller.
template <class T>
IContainer& SetFileResourceController(IContainer& container) {
  return RegisterSingleton<IFileResourceController, T>(container);
}

}  // namespace Corvane
