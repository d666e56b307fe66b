/*
 * Keeps a command table in which each alias has its own entry, holding a copy of the whole
 * command. Add splits and lower-cases the order before storing it, and Run lower-cases its input
 * the same way, so Find can compare exactly. One mutex guards the entries and the exception
 * handler; Run copies what it needs under it and calls out after releasing it.
 */
#include <corvane/core/utility/ConsoleAction.h>

#include <algorithm>
#include <set>

#include <corvane/core/Exceptions.h>
#include <corvane/core/WorkerPool.h>

namespace Corvane {

namespace {

constexpr size_t kDescriptionGap = 8;

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

std::vector<std::string> Aliases(std::string_view order) {
  std::vector<std::string> aliases;
  const std::string lower = LowerAscii(order);
  for (size_t start = 0;;) {
    const size_t bar = lower.find('|', start);
    // "Start|S" gives "start" and "s". Empty parts are kept, so "a|" gives "a" and "", and an
    // empty order gives one empty alias.
    aliases.push_back(lower.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
    if (bar == std::string::npos) return aliases;
    start = bar + 1;
  }
}

// Characters rather than bytes, so that a command in Chinese lines up like one in ASCII.
size_t CodePoints(std::string_view text) {
  // Skips UTF-8 continuation bytes (10xxxxxx): "帮助" is 6 bytes but counts as 2.
  return static_cast<size_t>(std::count_if(
      text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u; }));
}

}  // namespace

VAction::VAction(std::string description, std::string fullOrder, std::function<void()> action)
    : m_action(std::move(action)), m_fullOrder(std::move(fullOrder)), m_description(std::move(description)) {
  if (!m_action) throw ArgumentNullException("action");
}

ConsoleAction::ConsoleAction(std::string helpOrder, std::ostream& output)
    : m_helpOrder(std::move(helpOrder)), m_output(output) {
  Add(m_helpOrder, "帮助信息", [this] { ShowAll(); });
  m_output << "Corvane " << CORVANE_VERSION << " 控制台，输入“" << m_helpOrder << "”查看全部命令。\n";
}

// Call with the mutex held; the pointer is good only until the next insert, which may move the
// entries.
const VAction* ConsoleAction::Find(std::string_view alias) const {
  for (const auto& [key, action] : m_actions) {
    if (key == alias) return &action;
  }
  return nullptr;
}

void ConsoleAction::Add(std::string_view order, std::string description, std::function<void()> action) {
  VAction entry(std::move(description), std::string(order), std::move(action));
  const std::vector<std::string> aliases = Aliases(order);
  std::lock_guard lock(m_mutex);
  std::set<std::string_view> seen;
  for (const std::string& alias : aliases) {
    // Every alias is checked before the first insert, so a refusal leaves the table unchanged.
    // `seen` catches repeats inside one order: "s|S" becomes "s" twice and throws.
    if (Find(alias) != nullptr || !seen.insert(alias).second) {
      throw ArgumentException("命令“" + alias + "”已存在。", "order");
    }
  }
  for (const std::string& alias : aliases) m_actions.emplace_back(alias, entry);
}

bool ConsoleAction::Run(std::string_view order) {
  std::function<void()> action;
  std::function<void(std::exception_ptr)> onException;
  {
    std::lock_guard lock(m_mutex);
    const VAction* entry = Find(LowerAscii(order));
    if (entry == nullptr) return false;
    // Copies outlive the lock, so the action may use the table itself. The help command needs
    // this: ShowAll takes the same mutex, which is not recursive.
    action = entry->Action();
    onException = m_onException;
  }
  try {
    action();
  } catch (...) {
    if (onException) onException(std::current_exception());
  }
  return true;
}

void ConsoleAction::ShowAll() {
  std::lock_guard lock(m_mutex);
  size_t width = 0;
  for (const auto& [alias, action] : m_actions) width = std::max(width, CodePoints(action.FullOrder()));
  std::set<std::string> printed;
  for (const auto& [alias, action] : m_actions) {
    // Aliases of one command share its full order, so only the first of them prints a line.
    if (!printed.insert(LowerAscii(action.FullOrder())).second) continue;
    // With "help|h" (6) and "quit" (4) the width is 6, giving 8 and 10 dashes, so both
    // descriptions start in the same column.
    const size_t dashes = width - CodePoints(action.FullOrder()) + kDescriptionGap;
    m_output << '[' << action.FullOrder() << ']' << std::string(dashes, '-') << action.Description() << '\n';
  }
}

void ConsoleAction::SetOnException(std::function<void(std::exception_ptr)> handler) {
  std::lock_guard lock(m_mutex);
  m_onException = std::move(handler);
}

Task<void> ConsoleAction::AddAsync(std::string_view order, std::string description,
                                   std::function<void()> action) {
  // Adding is nothing but its checks and an insert, which all belong at the call.
  Add(order, std::move(description), std::move(action));
  return CompletedTask();
}

Task<bool> ConsoleAction::RunAsync(std::string order) {
  return RunOnPool([this, order = std::move(order)] { return Run(order); });
}

Task<void> ConsoleAction::ShowAllAsync() {
  return RunOnPool([this] { ShowAll(); });
}

}  // namespace Corvane
