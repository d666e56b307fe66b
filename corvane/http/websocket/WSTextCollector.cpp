#include <corvane/http/websocket/WSTextCollector.h>

#include <algorithm>
#include <string_view>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {
namespace {

size_t MaxMessage(const ITcpClientBase& client) {
  auto adapter = client.DataHandlingAdapter();
  const int32_t limit = adapter ? adapter->MaxPackageSize() : DataHandlingAdapter::kDefaultMaxPackageSize;
  return static_cast<size_t>(std::max(limit, 0));
}

}  // namespace

std::optional<std::string> WSTextCollector::Collect(const ITcpClientBase& client, const WSDataFrame& frame) {
  if (frame.Opcode != WSDataType::Text && frame.Opcode != WSDataType::Cont) return std::nullopt;
  const auto payload = frame.Payload();
  const std::string_view piece(reinterpret_cast<const char*>(payload.data()), payload.size());
  std::lock_guard lock(m_mutex);
  if (frame.Opcode == WSDataType::Text && frame.FIN) {
    m_pending.erase(&client);
    return std::string(piece);
  }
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

void WSTextCollector::Forget(const ITcpClientBase& client) {
  std::lock_guard lock(m_mutex);
  m_pending.erase(&client);
}

}  // namespace Corvane
