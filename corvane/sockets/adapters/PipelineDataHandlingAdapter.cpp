#include <corvane/sockets/adapters/PipelineDataHandlingAdapter.h>

#include <algorithm>

#include <corvane/core/WorkerPool.h>
#include <corvane/core/logging/LoggerExtensions.h>

namespace Corvane {

namespace {

void LogFailure(const std::weak_ptr<ITcpClientBase>& client, const void* source, const std::string& message) {
  auto owner = client.lock();
  if (!owner) return;
  if (auto logger = owner->Logger()) Error(*logger, source, message);
}

}  // namespace

PipelineDataHandlingAdapter::~PipelineDataHandlingAdapter() {
  SafeDispose(m_pipeline);
}

void PipelineDataHandlingAdapter::Dispose(bool disposing) {
  // Marked first, so that no receive racing with this starts a reader afterwards.
  NormalDataHandlingAdapter::Dispose(disposing);
  std::shared_ptr<Pipeline> pipeline;
  {
    std::lock_guard lock(m_mutex);
    pipeline = std::move(m_pipeline);
  }
  SafeDispose(pipeline);
}

void PipelineDataHandlingAdapter::PreviewReceived(ByteBlock& block) {
  std::vector<uint8_t> bytes = std::move(m_unread);
  m_unread.clear();
  const auto received = block.Span();
  bytes.insert(bytes.end(), received.begin(), received.end());
  while (!bytes.empty()) {
    auto pipeline = ReadingPipeline();
    if (!pipeline) return;
    switch (pipeline->Feed(bytes)) {
      case Pipeline::Outcome::Taken:
      case Pipeline::Outcome::Disposed:
        return;
      case Pipeline::Outcome::TimedOut:
        Abandon(kNotTaken);
        return;
      case Pipeline::Outcome::ReaderEnded:
        // A reader that read something may have left a further request: the next one starts now.
        // One that read nothing would only be followed by another that reads nothing.
        if (bytes.empty() || pipeline->TookAny()) continue;
        if (bytes.size() > static_cast<size_t>(std::max(MaxPackageSize(), 0))) {
          Abandon(kUnreadTooLong);
          return;
        }
        m_unread = std::move(bytes);
        return;
    }
  }
}

std::shared_ptr<Pipeline> PipelineDataHandlingAdapter::ReadingPipeline() {
  std::lock_guard lock(m_mutex);
  if (DisposedValue()) return nullptr;
  if (m_pipeline && !m_pipeline->Ended()) return m_pipeline;
  std::weak_ptr<ITcpClientBase> client = Client();
  std::shared_ptr<Pipeline> pipeline(new Pipeline(client, m_readTimeout));
  m_pipeline = pipeline;
  WorkerPool::Default().Post([pipeline, client, callBack = ReceivedCallBack()] {
    try {
      if (callBack) callBack(nullptr, pipeline.get());
    } catch (...) {
      LogFailure(client, pipeline.get(), ExceptionMessage(std::current_exception()));
    }
    pipeline->EndReading();
  });
  return pipeline;
}

void PipelineDataHandlingAdapter::Abandon(const char* reason) {
  OnError(reason, false, true);
  if (auto client = Client()) client->Close(reason);
}

}  // namespace Corvane
