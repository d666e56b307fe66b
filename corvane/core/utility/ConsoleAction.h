#pragma once

#include <exception>
#include <functional>
#include <iostream>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <corvane/core/Task.h>

namespace Corvane {

/// One command of a ConsoleAction table.
class VAction {
 public:
  /// ArgumentNullException naming "action" when `action` is empty.
  VAction(std::string description, std::string fullOrder, std::function<void()> action);

  const std::function<void()>& Action() const { return m_action; }
  /// The command as registered, with all its aliases ("start|s").
  const std::string& FullOrder() const { return m_fullOrder; }
  const std::string& Description() const { return m_description; }

 private:
  std::function<void()> m_action;
  std::string m_fullOrder;
  std::string m_description;
};

/// A table of console commands, each with aliases separated by '|' and matched without regard to
/// ASCII case. Writes its banner and help to `output`, which must outlive it. Safe to use from any
/// thread; actions and the exception handler run on the calling thread, without a lock held.
/// RunAsync and ShowAllAsync run on the worker pool, so the table must outlive their tasks.
class ConsoleAction {
 public:
  /// Registers `helpOrder` as the command that lists the table, and writes a banner.
  explicit ConsoleAction(std::string helpOrder, std::ostream& output = std::cout);
  ConsoleAction(const ConsoleAction&) = delete;
  ConsoleAction& operator=(const ConsoleAction&) = delete;

  const std::string& HelpOrder() const { return m_helpOrder; }

  /// Adds one entry per alias of `order`. ArgumentException, adding none, when an alias is taken.
  void Add(std::string_view order, std::string description, std::function<void()> action);
  /// Runs the command; false when it is not registered. A failing action still gives true: its
  /// exception goes to the OnException handler, or is dropped when there is none.
  bool Run(std::string_view order);
  /// Writes "[command]----description" for each command, aligned.
  void ShowAll();

  void SetOnException(std::function<void(std::exception_ptr)> handler);

  /// Adds at once, with the checks and exceptions of Add, and returns a completed task.
  Task<void> AddAsync(std::string_view order, std::string description, std::function<void()> action);
  Task<bool> RunAsync(std::string order);
  Task<void> ShowAllAsync();

 private:
  const VAction* Find(std::string_view alias) const;

  std::string m_helpOrder;
  std::ostream& m_output;
  mutable std::mutex m_mutex;
  std::vector<std::pair<std::string, VAction>> m_actions;  // by lower-case alias, in order of adding
  std::function<void(std::exception_ptr)> m_onException;
};

}  // namespace Corvane
