#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>
#include <corvane/sockets/adapters/Pipeline.h>

namespace Corvane {

/// Lets the connection's handler read the received bytes as a blocking stream instead of packets.
/// When bytes arrive and no handler is reading, the adapter calls the receive callback once, on a
/// worker-pool thread, with no block and a Pipeline as the request object; the handler reads from
/// it as long as it wants. Every receive waits until the reader has taken its bytes. Bytes a handler
/// leaves unread go, in order, to the next handler, which starts at once when the last one read
/// anything (else with the next receive). At most one handler reads at a time. Sends go out
/// unchanged, as with the normal adapter.
///
/// Errors: a failure of the handler is logged and ends that reader only. Bytes not taken within
/// `readTimeout`, or left unread beyond MaxPackageSize, are logged and close the connection: the
/// stream cannot go on with a gap.
///
/// Threads: the receive path blocks while a reader consumes. Dispose (from any thread, also the
/// handler's) ends the reading: the handler's reads fail and the receive path is released.
class PipelineDataHandlingAdapter : public NormalDataHandlingAdapter {
 public:
  static constexpr std::chrono::milliseconds kDefaultReadTimeout{60000};
  static constexpr const char* kNotTaken = "管道中的数据在设定时间内未被读取，已断开连接";
  static constexpr const char* kUnreadTooLong = "管道中未读取的数据长度大于设定值，已断开连接";

  /// `readTimeout` bounds the handler's wait for bytes and a receive's wait for the handler.
  explicit PipelineDataHandlingAdapter(std::chrono::milliseconds readTimeout = kDefaultReadTimeout)
      : m_readTimeout(readTimeout) {}
  /// Ends the reading, as Dispose does.
  ~PipelineDataHandlingAdapter() override;

  using NormalDataHandlingAdapter::Dispose;

 protected:
  void PreviewReceived(ByteBlock& block) override;
  void Dispose(bool disposing) override;

 private:
  /// The pipeline of the reader now reading, or a new one with its reader started.
  std::shared_ptr<Pipeline> ReadingPipeline();
  /// Logs `reason` and closes the connection.
  void Abandon(const char* reason);

  const std::chrono::milliseconds m_readTimeout;
  std::mutex m_mutex;  // guards m_pipeline
  std::shared_ptr<Pipeline> m_pipeline;
  std::vector<uint8_t> m_unread;  // left by a reader that read nothing; receive path only
};

}  // namespace Corvane
