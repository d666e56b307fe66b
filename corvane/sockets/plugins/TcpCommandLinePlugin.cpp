#include <corvane/sockets/plugins/TcpCommandLinePlugin.h>

#include <exception>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/core/utility/StringExtension.h>
#include <corvane/sockets/interfaces/SenderExtension.h>

namespace Corvane {

TcpCommandLinePlugin::TcpCommandLinePlugin(std::shared_ptr<ILog> logger) : m_logger(std::move(logger)) {
  if (!m_logger) throw ArgumentNullException("logger");
}

TcpCommandLinePlugin& TcpCommandLinePlugin::NoReturnException() {
  m_returnException.store(false);
  return *this;
}

void TcpCommandLinePlugin::OnReceivedData(ITcpClientBase& client, ReceivedDataEventArgs& e) {
  if (e.ByteBlock == nullptr) return;
  auto bytes = e.ByteBlock->Span();
  const std::string text =
      Utf8::Decode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  std::optional<std::string> reply;
  if (!m_commands.Run(client, text, ReturnException(), *m_logger, this, reply)) return;
  e.Handled = true;
  if (reply) Send(client, std::string_view(*reply));
}

}  // namespace Corvane
