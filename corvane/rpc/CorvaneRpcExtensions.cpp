#include <corvane/rpc/CorvaneRpcExtensions.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <functional>
#include <mutex>

#include <corvane/core/Exceptions.h>
#include <corvane/core/Task.h>
#include <corvane/core/WorkerPool.h>
#include <corvane/core/config/CorvaneConfig.h>
#include <corvane/rpc/CorvaneRpcUtility.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/interfaces/ITcpClientBase.h>

namespace Corvane {

namespace {

using Transfer = std::function<void(const std::shared_ptr<FileOperator>& fileOperator)>;

constexpr const char* kNoParallelText = "并行数量不能小于1。";

void RequireParallel(int32_t multipleCount) {
  if (multipleCount < 1) throw CorvaneException(kNoParallelText);
}

// The shared state of one parallel run: the next operator to take and the first failure. A
// failure ends the run: no lane takes another operator after it.
class LaneRun {
 public:
  LaneRun(const std::vector<std::shared_ptr<FileOperator>>& fileOperators, const Transfer& transfer)
      : m_fileOperators(fileOperators), m_transfer(transfer) {}

  void Lane() noexcept {
    try {
      for (size_t index = m_next++; index < m_fileOperators.size(); index = m_next++)
        if (m_fileOperators[index]) m_transfer(m_fileOperators[index]);
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  void Fail(std::exception_ptr failure) noexcept {
    m_next = m_fileOperators.size();
    std::lock_guard lock(m_mutex);
    if (!m_failure) m_failure = std::move(failure);
  }

  void ThrowIfFailed() {
    std::lock_guard lock(m_mutex);
    if (m_failure) std::rethrow_exception(m_failure);
  }

 private:
  const std::vector<std::shared_ptr<FileOperator>>& m_fileOperators;
  const Transfer& m_transfer;
  std::atomic<size_t> m_next{0};
  std::mutex m_mutex;  // guards m_failure
  std::exception_ptr m_failure;
};

// Runs `transfer` over the operators in order from `multipleCount` lanes: this thread and lanes
// on the worker pool, each taking the next operator when its last one ended. The pool lanes use
// this frame, so it is left only once every lane has stopped; then the first failure passes on.
void RunLanes(int32_t multipleCount, const std::vector<std::shared_ptr<FileOperator>>& fileOperators,
              const Transfer& transfer) {
  RequireParallel(multipleCount);
  LaneRun run(fileOperators, transfer);
  const size_t lanes = std::min<size_t>(static_cast<size_t>(multipleCount), fileOperators.size());
  std::vector<Task<void>> others;
  try {
    for (size_t i = 1; i < lanes; ++i) others.push_back(RunOnPool([&run] { run.Lane(); }));
  } catch (...) {
    run.Fail(std::current_exception());
  }
  run.Lane();
  for (const auto& other : others) other.Wait();
  run.ThrowIfFailed();
}

}  // namespace

std::shared_ptr<FixedHeaderPackageAdapter> NewCorvaneRpcAdapter(const CorvaneConfig* config) {
  auto adapter = std::make_shared<FixedHeaderPackageAdapter>(FixedHeaderType::Int);
  std::optional<bool> enable;
  if (config != nullptr) enable = config->GetValue(CorvaneConfigExtension::CacheTimeoutEnableProperty());
  adapter->SetCacheTimeoutEnable(enable.value_or(false));
  return adapter;
}

void SwitchProtocolToCorvaneRpc(ITcpClientBase& client) {
  auto config = client.Config();
  client.SetDataHandlingAdapter(NewCorvaneRpcAdapter(config.get()));
  client.SetProtocol(CorvaneRpcUtility::CorvaneRpcProtocol());
}

ResultCode ToResultCode(ChannelStatus status) {
  switch (status) {
    case ChannelStatus::Default:
      return ResultCode::Default;
    case ChannelStatus::Overtime:
      return ResultCode::Overtime;
    case ChannelStatus::Cancel:
      return ResultCode::Canceled;
    case ChannelStatus::Completed:
      return ResultCode::Success;
    default:
      return ResultCode::Error;
  }
}

void PullFiles(IRpcActor& client, int32_t multipleCount,
               const std::vector<std::shared_ptr<FileOperator>>& fileOperators) {
  RunLanes(multipleCount, fileOperators,
           [&client](const auto& fileOperator) { client.PullFile(fileOperator); });
}

void PushFiles(IRpcActor& client, int32_t multipleCount,
               const std::vector<std::shared_ptr<FileOperator>>& fileOperators) {
  RunLanes(multipleCount, fileOperators,
           [&client](const auto& fileOperator) { client.PushFile(fileOperator); });
}

void PullFilesAsync(std::shared_ptr<IRpcActor> client, int32_t multipleCount,
                    std::vector<std::shared_ptr<FileOperator>> fileOperators) {
  RequireParallel(multipleCount);
  RunOnPool([client = std::move(client), multipleCount, fileOperators = std::move(fileOperators)] {
    PullFiles(*client, multipleCount, fileOperators);
  });
}

void PushFilesAsync(std::shared_ptr<IRpcActor> client, int32_t multipleCount,
                    std::vector<std::shared_ptr<FileOperator>> fileOperators) {
  RequireParallel(multipleCount);
  RunOnPool([client = std::move(client), multipleCount, fileOperators = std::move(fileOperators)] {
    PushFiles(*client, multipleCount, fileOperators);
  });
}

}  // namespace Corvane
