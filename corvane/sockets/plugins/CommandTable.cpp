#include <corvane/sockets/plugins/CommandTable.h>

#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/utility/StringExtension.h>

namespace Corvane {

namespace {

constexpr std::string_view kCommandSuffix = "Command";

/// The pieces between the spaces, empty ones included.
std::vector<std::string> SplitAtSpaces(std::string_view text) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t space = text.find(' '); space != std::string_view::npos; space = text.find(' ', start)) {
    pieces.emplace_back(text.substr(start, space - start));
    start = space + 1;
  }
  pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string KeyOf(std::string_view methodName) {
  std::string key;
  for (size_t start = 0;;) {
    size_t found = methodName.find(kCommandSuffix, start);
    key.append(methodName.substr(start, found - start));
    if (found == std::string_view::npos) return key;
    start = found + kCommandSuffix.size();
  }
}

}  // namespace

void CommandTable::Register(std::string_view methodName, Binder binder) {
  if (!methodName.ends_with(kCommandSuffix)) {
    throw ArgumentException(Format("命令方法{0}的名称必须以Command结尾。", {std::string(methodName)}),
                            "methodName");
  }
  std::string key = KeyOf(methodName);
  if (!m_commands.emplace(key, std::move(binder)).second)
    throw ArgumentException(Format("命令{0}已存在。", {key}), "methodName");
}

void CommandTable::ThrowTooFewArguments() {
  throw ArgumentException("命令的参数不足。");
}

std::optional<CommandTable::BoundCommand> CommandTable::Bind(ITcpClientBase& client,
                                                             std::string_view text) const {
  const std::vector<std::string> pieces = SplitAtSpaces(text);
  auto command = m_commands.find(pieces.front());
  if (command == m_commands.end()) return std::nullopt;
  return command->second(client, pieces);
}

bool CommandTable::Run(ITcpClientBase& client, std::string_view text, bool returnException, ILog& log,
                       const void* source, std::optional<std::string>& reply) const {
  std::optional<BoundCommand> bound;
  try {
    bound = Bind(client, text);
  } catch (...) {
    Exception(log, source, std::current_exception());
    return false;
  }
  if (!bound) return false;
  try {
    reply = (*bound)();
  } catch (...) {
    reply = returnException ? std::optional<std::string>(ExceptionMessage(std::current_exception()))
                            : std::nullopt;
  }
  return true;
}

}  // namespace Corvane
