#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

#include <corvane/core/config/DependencyObject.h>
#include <corvane/sockets/interfaces/ISocket.h>

namespace Corvane {

/// The base of clients, services and UDP sessions: the buffer size, the logger and SyncRoot.
/// Safe to use from any thread.
class BaseSocket : public DependencyObject, public virtual ISocket {
 public:
  static constexpr int32_t kMinBufferLength = 1024;

  int32_t BufferLength() const override { return m_bufferLength.load(std::memory_order_relaxed); }
  /// Stores at least kMinBufferLength.
  void SetBufferLength(int32_t value) {
    m_bufferLength.store(value < kMinBufferLength ? kMinBufferLength : value, std::memory_order_relaxed);
  }
  std::shared_ptr<ILog> Logger() const override {
    std::lock_guard lock(m_loggerMutex);
    return m_logger;
  }
  void SetLogger(std::shared_ptr<ILog> logger) {
    std::lock_guard lock(m_loggerMutex);
    m_logger = std::move(logger);
  }
  /// Re-entrant; held by connecting and by the break, and by callers that must exclude both.
  std::recursive_mutex& SyncRoot() const { return m_syncRoot; }

 private:
  std::atomic<int32_t> m_bufferLength{kMinBufferLength};
  mutable std::recursive_mutex m_syncRoot;
  mutable std::mutex m_loggerMutex;
  std::shared_ptr<ILog> m_logger;
};

}  // namespace Corvane
