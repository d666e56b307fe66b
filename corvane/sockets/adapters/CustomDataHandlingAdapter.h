#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <type_traits>

#include <corvane/sockets/adapters/DataHandlingAdapter.h>

namespace Corvane {

/// What a filter made of the bytes at the read position.
enum class FilterResult : int32_t {
  Cache = 0,    // keep the bytes from the read position on and wait for more
  Success = 1,  // the request is complete: deliver it
  GoOn = 2,     // go on parsing at the read position
};

namespace detail {

/// The cutting loop of the filter-driven adapters, independent of the request type.
class FilterLoopAdapter : public DataHandlingAdapter {
 public:
  static constexpr const char* kCacheTooLong = "缓存的数据长度大于设定值的情况下未收到解析信号";
  static constexpr const char* kFilterStuck = "数据过滤器多次未消费任何数据，已放弃接收";
  static constexpr int32_t kDefaultTempCapacity = 65536;
  /// Filter calls in a row that may consume nothing (a filter may change its state without
  /// reading); past that the filter is taken to be stuck.
  static constexpr int32_t kMaxCallsWithoutProgress = 64;

  bool CanSplicingSend() const override { return false; }
  bool CanSendRequestInfo() const override { return false; }

  /// Drops the kept bytes and the request in progress, and stops a cutting loop under way: the
  /// rest of the block being parsed is dropped.
  void Reset() override;

 protected:
  /// One filter call with the request in progress.
  virtual FilterResult FilterNext(ByteBlock& block, int32_t& tempCapacity) = 0;
  /// Takes the finished request out of the adapter's state and delivers it.
  virtual void DeliverRequest() = 0;
  virtual void DropRequest() = 0;
  /// Whether a message is under way (a request, or a filter's own state), so that the cache
  /// clock applies.
  virtual bool InMessage() const = 0;

  void PreviewReceived(ByteBlock& block) final;
  void PreviewSend(std::span<const uint8_t> bytes) override { GoSend(bytes); }
  /// Does nothing.
  void PreviewSend(IRequestInfo& request) override;
  /// NotSupportedException.
  void PreviewSend(TransferBytes transferBytes) override;

 private:
  /// Parses `block` from its start; `owned` is the block when it was the cache.
  void Parse(ByteBlock& block, std::unique_ptr<ByteBlock> owned, bool inMessageBefore);
  /// Keeps the bytes after the read position for the next receive.
  void KeepRest(ByteBlock& block, std::unique_ptr<ByteBlock> owned, int32_t tempCapacity);

  std::unique_ptr<ByteBlock> m_tempBlock;  // unread bytes of earlier receives, or null
  bool m_needReset = false;
};

/// The next `count` bytes at the read position, which moves past them; valid while the block is.
std::span<const uint8_t> Take(ByteBlock& block, int32_t count);
/// `length` when it is a usable body length; FormatException for a negative one.
int64_t CheckedBodyLength(int64_t length);

/// `request` when present; InvalidOperationException for an absent one.
template <class T>
std::unique_ptr<T> Required(std::unique_ptr<T> request) {
  if (!request) throw InvalidOperationException("GetInstance未返回请求对象。");
  return request;
}

/// The header step shared by the fixed-header filters: Cache while fewer than `headerLength` bytes
/// are readable; else a new request reads them, and one that refuses them is dropped (GoOn). None
/// when the request took its header and its body follows.
template <class TRequest, class NewRequest>
std::optional<FilterResult> FilterFixedHeader(ByteBlock& block, int32_t headerLength,
                                              std::unique_ptr<TRequest>& request, NewRequest&& newRequest) {
  if (block.CanReadLen() < headerLength) return FilterResult::Cache;
  request = Required(newRequest());
  if (request->OnParsingHeader(Take(block, headerLength))) return std::nullopt;
  request.reset();
  return FilterResult::GoOn;
}

/// The body step shared by the fixed-header filters: waits for BodyLength bytes, then gives them
/// to the request. True from OnParsingBody is Success; false drops the request.
template <class TRequest>
FilterResult FilterFixedBody(ByteBlock& block, std::unique_ptr<TRequest>& request) {
  const auto length = static_cast<int32_t>(CheckedBodyLength(request->BodyLength()));
  if (block.CanReadLen() < length) return FilterResult::Cache;
  if (request->OnParsingBody(Take(block, length))) return FilterResult::Success;
  request.reset();
  return FilterResult::GoOn;
}

}  // namespace detail

/// Base of adapters for a request format of the user's: a filter reads requests from the stream,
/// the adapter keeps unread bytes between receives and delivers each finished request (with no
/// block) through the receive callback; the request lives only during that call.
///
/// The loop: the filter is called at the read position while unread bytes remain. Cache keeps the
/// bytes from the read position (the filter leaves it at the first byte to keep) until the next
/// receive; Success delivers the request (when OnReceivingSuccess agrees) and calls
/// OnReceivedSuccess; GoOn goes on at the read position, which the filter left after what it
/// consumed. The filter may keep a request in progress in `request`, and may ask for the capacity
/// of the next cache block through `tempCapacity`.
///
/// Errors: an exception of the filter or of a request (a malformed stream) is logged and resets the
/// adapter, dropping the rest of the buffer; so does a cache that grows past MaxPackageSize, and a
/// filter that goes on without consuming anything, many calls in a row. A failure of the
/// connection's handler is logged, and cutting goes on with the next request. Sends go out
/// unchanged; request objects are not sent.
///
/// Threads and ownership as DataHandlingAdapter; the cache time-out of the base applies while a
/// message is under way.
template <class TRequest>
class CustomDataHandlingAdapter : public detail::FilterLoopAdapter {
  static_assert(std::is_base_of_v<IRequestInfo, TRequest>, "a request is an IRequestInfo");

 protected:
  /// Reads from the block's read position. `beCached`: a request is in progress.
  virtual FilterResult Filter(ByteBlock& byteBlock, bool beCached, std::unique_ptr<TRequest>& request,
                              int32_t& tempCapacity) = 0;
  /// Called after the request was delivered.
  virtual void OnReceivedSuccess(TRequest& /*request*/) {}
  /// Whether a finished request is delivered (default true).
  virtual bool OnReceivingSuccess(TRequest& /*request*/) { return true; }

  bool InMessage() const override { return m_tempRequest != nullptr; }

 private:
  FilterResult FilterNext(ByteBlock& block, int32_t& tempCapacity) final {
    return Filter(block, m_tempRequest != nullptr, m_tempRequest, tempCapacity);
  }
  void DeliverRequest() final {
    // Out of the state first: the handler may reset or replace the adapter.
    auto request = std::move(m_tempRequest);
    if (!request || !OnReceivingSuccess(*request)) return;
    DeliverPacket(nullptr, request.get());
    OnReceivedSuccess(*request);
  }
  void DropRequest() final { m_tempRequest.reset(); }

  std::unique_ptr<TRequest> m_tempRequest;
};

}  // namespace Corvane
