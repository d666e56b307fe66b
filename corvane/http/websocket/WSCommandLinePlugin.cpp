#include <corvane/http/websocket/WSCommandLinePlugin.h>

#include <corvane/buffers/Utf8.h>
#include <corvane/core/logging/LoggerExtensions.h>
#include <corvane/http/websocket/WSClientExtensions.h>
#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {
namespace {

size_t MaxMessage(const ITcpClientBase& client) {
  auto adapter = client.DataHandlingAdapter();
  const int32_t limit = adapter ? adapter->MaxPackageSize() : DataHandlingAdapter::kDefaultMaxPackageSize;
  return static_cast<size_t>(std::max(limit, 0));
}

}  // namespace

WSCommandLinePlugin::WSCommandLinePlugin(std::shared_ptr<ILog> logger) : m_logger(std::move(logger)) {
  if (!m_logger) throw ArgumentNullException("logger");
}

WSCommandLinePlugin& WSCommandLinePlugin::NoReturnException() {
  m_returnException.store(false);
  return *this;
}

std::optional<std::string> WSCommandLinePlugin::Collect(ITcpClientBase& client, const WSDataFrame& frame) {
  const auto payload = frame.Payload();
  const std::string_view piece(reinterpret_cast<const char*>(payload.data()), payload.size());
  if (frame.Opcode == WSDataType::Text && frame.FIN) {
    std::lock_guard lock(m_mutex);
    m_pending.erase(&client);
    return std::string(piece);
  }
  std::lock_guard lock(m_mutex);
  auto found = m_pending.find(&client);
  if (frame.Opcode == WSDataType::Text) {
    found = m_pending.insert_or_assign(&client, Pending{}).first;
  } else if (found == m_pending.end()) {
    return std::nullopt;  // a continuation of a message that is no text
  }
  auto& pending = found->second;
  pending.Overflowed = pending.Overflowed || pending.Text.size() + piece.size() > MaxMessage(client);
  if (!pending.Overflowed) pending.Text.append(piece);
  if (!frame.FIN) return std::nullopt;
  auto whole = std::move(pending);
  m_pending.erase(found);
  if (whole.Overflowed) return std::nullopt;
  return std::move(whole.Text);
}

void WSCommandLinePlugin::OnHandleWSDataFrame(ITcpClientBase& client, WSDataFrameEventArgs& e) {
  const auto& frame = *e.DataFrame;
  const bool text = frame.Opcode == WSDataType::Text || frame.Opcode == WSDataType::Cont;
  if (text) {
    if (auto message = Collect(client, frame)) Run(client, Utf8::Decode(*message), e);
  }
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
  {
    std::lock_guard lock(m_mutex);
    m_pending.erase(&client);
  }
  WebSocketPluginBase<ITcpClientBase>::OnDisconnected(client, e);
}

}  // namespace Corvane
