#include <corvane/http/websocket/WSCommandLinePlugin.h>

#include <corvane/buffers/Utf8.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/http/websocket/WSClientExtensions.h>

namespace Corvane {

WSCommandLinePlugin::WSCommandLinePlugin(std::shared_ptr<ILog> logger) : m_logger(std::move(logger)) {
  if (!m_logger) throw ArgumentNullException("logger");
}

WSCommandLinePlugin& WSCommandLinePlugin::NoReturnException() {
  m_returnException.store(false);
  return *this;
}

void WSCommandLinePlugin::OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) {
  if (auto message = m_texts.Collect(client, *e.DataFrame)) Run(client, Utf8::Decode(*message), e);
  WebSocketPluginBase<ITcpClientBase>::OnHandleWSDataFrame(client, e);
}

void WSCommandLinePlugin::Run(ITcpClientBase& client, std::string_view text, WSDataFrameEventArgs& e) {
  std::optional<std::string> reply;
  if (!m_commands.Run(client, text, ReturnException(), *m_logger, this, reply)) return;
  e.Handled = true;
  if (!reply) return;
  try {
    SendWithWS(client, std::string_view(*reply));
  } catch (...) {
    Exception(*m_logger, this, std::current_exception());
  }
}

void WSCommandLinePlugin::OnDisconnected(ITcpClientBase& client, DisconnectEventArgs& e) {
  m_texts.Forget(client);
  WebSocketPluginBase<ITcpClientBase>::OnDisconnected(client, e);
}

}  // namespace Corvane
