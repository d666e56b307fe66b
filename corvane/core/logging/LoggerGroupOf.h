#pragma once

#include <concepts>
#include <memory>

#include <corvane/core/logging/LoggerGroup.h>

namespace Corvane {

/// A LoggerGroup made from two to six loggers, added by their types in parameter order.
template <class... TLogs>
requires(sizeof...(TLogs) >= 2 && sizeof...(TLogs) <= 6 &&
         (std::derived_from<TLogs, ILog> && ...)) class LoggerGroupOf : public LoggerGroup {
 public:
  explicit LoggerGroupOf(std::shared_ptr<TLogs>... logs)
      : LoggerGroup(std::vector<std::shared_ptr<ILog>>{std::shared_ptr<ILog>(std::move(logs))...}) {}
};

template <class... TLogs>
LoggerGroupOf(std::shared_ptr<TLogs>...) -> LoggerGroupOf<TLogs...>;

}  // namespace Corvane
