#pragma once

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include <corvane/http/adapters/ChunkReader.h>
#include <corvane/http/messages/HttpBase.h>
#include <corvane/sockets/adapters/NormalDataHandlingAdapter.h>

namespace Corvane::detail {

/// How the body of a parsed message is delimited.
enum class HttpFraming : uint8_t { Skip, Empty, Length, Chunked, UntilClose };

/// What the server and client parsers share: the header search (resumed where it stopped, so a
/// header that drips in costs linear time), the body framing by length, chunks or the end of the
/// connection, and the hand-over. A message whose body is complete in the received bytes is
/// handed over on the receive path; one whose body still arrives is handed over on the worker
/// pool while the receive path feeds its body, and the next message is parsed only after that
/// handler has returned. When a handler replaces the adapter (an upgrade), parsing stops and the
/// unread bytes go to the new adapter.
///
/// A malformed stream or a header that outgrows MaxPackageSize is logged and ends the connection
/// (after the subclass's last word, the server's 400); a handler's exception is only logged.
/// Threads: the receive path only, except ConnectionClosed, which may come from any thread.
class HttpParserAdapter : public NormalDataHandlingAdapter {
 public:
  bool CanSplicingSend() const override { return false; }
  void Reset() override;
  void OnError(const std::string& error, bool reset, bool log) override;
  /// The connection ended: a body read until the close ends well, any other arriving body fails.
  void ConnectionClosed();

 protected:
  /// A new message of this side, bound to the connection.
  virtual std::shared_ptr<HttpBase> NewMessage() = 0;
  /// The framing of a parsed message; FormatException when it is ambiguous or invalid.
  virtual HttpFraming Frame(HttpBase& message) = 0;
  /// Runs after a failure was logged, before the connection closes; `exchange` is that of the
  /// message being read, if any.
  virtual void OnMalformed(ITcpClientBase& client, const std::shared_ptr<HttpExchange>& exchange) = 0;

  void PreviewReceived(ByteBlock& block) override;
  /// Ends a body still arriving as ConnectionClosed does.
  void Dispose(bool disposing) override;

 private:
  // Parses from data[position] on; returns the count consumed. Stops early when the adapter was
  // replaced (m_replaced).
  size_t Parse(std::span<uint8_t> data);
  size_t ParseHeader(std::span<uint8_t> data);
  size_t FeedBody(std::span<uint8_t> data);
  void Deliver(const std::shared_ptr<HttpBase>& message);
  void DeliverStreaming(std::shared_ptr<HttpBase> message);
  void FinishBody();
  void ForwardToReplacement(std::span<const uint8_t> rest);
  bool Replaced() const;
  std::shared_ptr<HttpBodyFeed> CurrentFeed() const;

  struct HandlerDone {
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Done = false;
  };

  std::vector<uint8_t> m_cache;
  size_t m_searchFrom = 0;                    // where the header search resumes inside m_cache
  HttpFraming m_framing = HttpFraming::Skip;  // Skip: waiting for a header
  int64_t m_remaining = 0;
  ChunkReader m_chunks;
  std::shared_ptr<HandlerDone> m_handler;
  std::shared_ptr<HttpExchange> m_exchange;
  mutable std::mutex m_feedMutex;  // m_feed, which ConnectionClosed reaches from other threads
  std::shared_ptr<HttpBodyFeed> m_feed;
  bool m_feedEndsAtClose = false;  // under m_feedMutex
  bool m_replaced = false;
  bool m_broken = false;  // after a failure nothing more is parsed
};

}  // namespace Corvane::detail
