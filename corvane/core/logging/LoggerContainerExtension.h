#pragma once
// Logger set-up on a dependency container. Every configuration's container starts with a
// LoggerGroup as its ILog; the Add... functions add one logger of a type to that group (a second
// logger of the same type fails with ArgumentException), and fail with InvalidCastException when
// the container's ILog has been replaced by something that is not a group.

#include <filesystem>
#include <memory>
#include <optional>

#include <corvane/core/container/ContainerExtension.h>
#include <corvane/core/logging/EasyLogger.h>
#include <corvane/core/logging/ILog.h>

namespace Corvane {

/// Registers TLogger as the container's ILog, a new one at every resolve.
template <class TLogger>
IContainer& SetLogger(IContainer& container) {
  return RegisterTransient<ILog, TLogger>(container);
}

/// Registers TLogger as the container's one ILog.
template <class TLogger>
IContainer& SetSingletonLogger(IContainer& container) {
  return RegisterSingleton<ILog, TLogger>(container);
}

/// Registers `logger` as the container's one ILog.
template <class TLogger>
IContainer& SetSingletonLogger(IContainer& container, std::shared_ptr<TLogger> logger) {
  return RegisterSingleton<ILog>(container, std::shared_ptr<ILog>(std::move(logger)));
}

IContainer& AddConsoleLogger(IContainer& container);
IContainer& AddEasyLogger(IContainer& container, EasyLogger::RawAction action);
IContainer& AddEasyLogger(IContainer& container, EasyLogger::LineAction action);
/// Adds a FileLogger under `rootPath` (the program's folder when absent).
IContainer& AddFileLogger(IContainer& container,
                          std::optional<std::filesystem::path> rootPath = std::nullopt);
IContainer& AddLogger(IContainer& container, std::shared_ptr<ILog> logger);

}  // namespace Corvane
