/*
 * Adds loggers to the LoggerGroup that a container resolves as its ILog. Each typed helper builds
 * its logger and passes it to AddLogger, which adds it without a key and returns the container so
 * that calls can be chained.
 */
#include <corvane/core/logging/LoggerContainerExtension.h>

#include <corvane/core/logging/ConsoleLogger.h>
#include <corvane/core/logging/FileLogger.h>
#include <corvane/core/logging/LoggerGroup.h>

namespace Corvane {

// The logger goes into the resolved group itself; nothing new is registered in the container.
IContainer& AddLogger(IContainer& container, std::shared_ptr<ILog> logger) {
  auto group = std::dynamic_pointer_cast<LoggerGroup>(Resolve<ILog>(container));
  if (!group) throw InvalidCastException("容器中的ILog不是LoggerGroup，无法添加日志记录器。");
  group->AddLogger(std::move(logger));
  return container;
}

IContainer& AddConsoleLogger(IContainer& container) {
  return AddLogger(container, std::make_shared<ConsoleLogger>());
}

IContainer& AddEasyLogger(IContainer& container, EasyLogger::RawAction action) {
  return AddLogger(container, std::make_shared<EasyLogger>(std::move(action)));
}

IContainer& AddEasyLogger(IContainer& container, EasyLogger::LineAction action) {
  return AddLogger(container, std::make_shared<EasyLogger>(std::move(action)));
}

// A root that conflicts with the one in use throws while the logger is built, before the group is
// touched.
IContainer& AddFileLogger(IContainer& container, std::optional<std::filesystem::path> rootPath) {
  return AddLogger(container, std::make_shared<FileLogger>(std::move(rootPath)));
}

}  // namespace Corvane
