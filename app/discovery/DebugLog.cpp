#include <app/discovery/DebugLog.h>

#include <memory>
#include <mutex>

namespace Lanfind {

namespace {

std::mutex& SinkMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<const DebugLogSink>& Sink() {
  static std::shared_ptr<const DebugLogSink> sink;
  return sink;
}

}  // namespace

void SetDebugLog(DebugLogSink sink) {
  auto next = sink ? std::make_shared<const DebugLogSink>(std::move(sink)) : nullptr;
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(next);
}

void WriteDebugLog(const std::string& line) {
  std::shared_ptr<const DebugLogSink> sink;
  {
    std::lock_guard lock(SinkMutex());
    sink = Sink();
  }
  if (!sink) return;
  try {
    (*sink)(line);
  } catch (...) {
    // A failing sink must not take the discovery or the caller down with it.
  }
}

}  // namespace Lanfind
