#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include <corvane/sockets/interfaces/IRequestInfo.h>

namespace Corvane {

/// The reply of a send-then-wait exchange: the bytes received, and the request object when the
/// adapter yields one (copied, see WaitingOptions::SetCopyRequestInfo). The empty value has
/// neither; a message without a block has a request object but no bytes.
class ResponsedData {
 public:
  ResponsedData() = default;
  ResponsedData(std::optional<std::vector<uint8_t>> data, std::shared_ptr<IRequestInfo> requestInfo)
      : m_data(std::move(data)), m_requestInfo(std::move(requestInfo)) {}

  const std::optional<std::vector<uint8_t>>& Data() const { return m_data; }
  const std::shared_ptr<IRequestInfo>& RequestInfo() const { return m_requestInfo; }

 private:
  std::optional<std::vector<uint8_t>> m_data;
  std::shared_ptr<IRequestInfo> m_requestInfo;
};

}  // namespace Corvane
