#include <corvane/rpc/transfer/FlowOperator.h>

#include <algorithm>
#include <utility>

namespace Corvane {

void FlowOperator::SetLength(int64_t length) {
  m_length.store(length, std::memory_order_relaxed);
  UpdateProgress(CompletedLength(), length);
}

std::chrono::milliseconds FlowOperator::Timeout() const {
  std::lock_guard lock(m_mutex);
  return m_timeout;
}

void FlowOperator::SetTimeout(std::chrono::milliseconds timeout) {
  std::lock_guard lock(m_mutex);
  m_timeout = timeout;
}

std::stop_token FlowOperator::Token() const {
  std::lock_guard lock(m_mutex);
  return m_token;
}

void FlowOperator::SetToken(std::stop_token token) {
  std::lock_guard lock(m_mutex);
  m_token = std::move(token);
}

std::optional<Metadata> FlowOperator::Metadata() const {
  std::lock_guard lock(m_mutex);
  return m_metadata;
}

void FlowOperator::SetMetadata(std::optional<Corvane::Metadata> metadata) {
  std::lock_guard lock(m_mutex);
  m_metadata = std::move(metadata);
}

Result FlowOperator::Result() const {
  std::lock_guard lock(m_mutex);
  return m_result;
}

Result FlowOperator::SetResult(Corvane::Result result) {
  std::lock_guard lock(m_mutex);
  m_result = std::move(result);
  return m_result;
}

bool FlowOperator::IsEnd() const {
  std::lock_guard lock(m_mutex);
  return m_result.ResultCode() != ResultCode::Default;
}

void FlowOperator::AddFlow(int32_t flow) {
  m_speedTemp.fetch_add(flow, std::memory_order_relaxed);
  int64_t completed = m_completedLength.fetch_add(flow, std::memory_order_relaxed) + flow;
  UpdateProgress(completed, Length());
}

int64_t FlowOperator::Speed() {
  return m_speedTemp.exchange(0, std::memory_order_relaxed);
}

void FlowOperator::SetCompletedLength(int64_t length) {
  m_completedLength.store(length, std::memory_order_relaxed);
  UpdateProgress(length, Length());
}

void FlowOperator::UpdateProgress(int64_t completed, int64_t length) {
  // The app turns the share into a whole percentage, so it must stay a number from 0 to 1.
  double share =
      length > 0 ? std::clamp(static_cast<double>(completed) / static_cast<double>(length), 0.0, 1.0) : 0.0;
  m_progress.store(static_cast<float>(share), std::memory_order_relaxed);
}

}  // namespace Corvane
