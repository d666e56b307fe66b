#include <corvane/sockets/plugins/TcpCommandLinePlugin.h>

#include <exception>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/interfaces/SenderExtension.h>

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

TcpCommandLinePlugin::TcpCommandLinePlugin(std::shared_ptr<ILog> logger) : m_logger(std::move(logger)) {
  if (!m_logger) throw ArgumentNullException("logger");
}

TcpCommandLinePlugin& TcpCommandLinePlugin::NoReturnException() {
  m_returnException.store(false);
  return *this;
}

void TcpCommandLinePlugin::Register(std::string_view methodName, Binder binder) {
  if (!methodName.ends_with(kCommandSuffix))
    throw ArgumentException(Format("命令方法{0}的名称必须以Command结尾。", {std::string(methodName)}),
                            "methodName");
  std::string key = KeyOf(methodName);
  if (!m_commands.emplace(key, std::move(binder)).second)
    throw ArgumentException(Format("命令{0}已存在。", {key}), "methodName");
}

void TcpCommandLinePlugin::ThrowTooFewArguments() {
  throw ArgumentException("命令的参数不足。");
}

void TcpCommandLinePlugin::OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) {
  if (e.ByteBlock == nullptr) return;
  auto bytes = e.ByteBlock->Span();
  const std::vector<std::string> pieces = SplitAtSpaces(
      Utf8::Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
  auto command = m_commands.find(pieces.front());
  if (command == m_commands.end()) return;
  BoundCommand bound;
  try {
    bound = command->second(client, pieces);
  } catch (...) {
    Exception(*m_logger, this, std::current_exception());
    return;
  }
  e.Handled = true;
  std::optional<std::string> reply;
  try {
    reply = bound();
  } catch (...) {
    if (ReturnException()) reply = ExceptionMessage(std::current_exception());
  }
  if (reply) Send(client, std::string_view(*reply));
}

}  // namespace Corvane
