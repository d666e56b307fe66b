#pragma once

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>

#include <corvane/sockets/adapters/CustomDataHandlingAdapter.h>

namespace Corvane {

/// A request read as a header of HeaderLength bytes, then a body of any length that it receives in
/// pieces.
class IBigFixedHeaderRequestInfo : public IRequestInfo {
 public:
  /// Known after OnParsingHeader; a negative length is a malformed stream.
  virtual int64_t BodyLength() const = 0;
  /// False drops the request and the header.
  virtual bool OnParsingHeader(std::span<const uint8_t> header) = 0;
  /// The next piece of the body, valid only during the call.
  virtual void OnAppendBody(std::span<const uint8_t> piece) = 0;
  /// After the last piece; false drops the request.
  virtual bool OnFinished() = 0;
};

/// Cuts requests with a fixed header and a body that is streamed to the request as it arrives, so
/// a body may have any length and is never cached. A failure of OnAppendBody or OnFinished is
/// logged, the request is dropped and the rest of its body is skipped; the stream stays in step.
template <class TRequest>
class CustomBigFixedHeaderDataHandlingAdapter : public CustomDataHandlingAdapter<TRequest> {
  static_assert(std::is_base_of_v<IBigFixedHeaderRequestInfo, TRequest>, "the request streams its body");
  using Base = CustomDataHandlingAdapter<TRequest>;

 public:
  /// Also forgets the body still expected or being skipped.
  void Reset() override {
    m_surLen = 0;
    m_skipLen = 0;
    Base::Reset();
  }

 protected:
  virtual int32_t HeaderLength() const = 0;
  /// A new request for each message.
  virtual std::unique_ptr<TRequest> GetInstance() = 0;

  bool InMessage() const override { return m_skipLen > 0 || Base::InMessage(); }

  FilterResult Filter(ByteBlock& block, bool /*beCached*/, std::unique_ptr<TRequest>& request,
                      int32_t& /*tempCapacity*/) override {
    if (m_skipLen > 0) {
      m_skipLen -= static_cast<int64_t>(detail::Take(block, ReadableUpTo(block, m_skipLen)).size());
      return FilterResult::GoOn;
    }
    if (!request) {
      auto header =
          detail::FilterFixedHeader(block, HeaderLength(), request, [this] { return GetInstance(); });
      if (header) return *header;
      m_surLen = detail::CheckedBodyLength(request->BodyLength());
      if (m_surLen == 0) return Finish(request);
    }
    return AppendBody(block, request);
  }

 private:
  static int32_t ReadableUpTo(const ByteBlock& block, int64_t wanted) {
    return static_cast<int32_t>(std::min<int64_t>(wanted, block.CanReadLen()));
  }

  FilterResult AppendBody(ByteBlock& block, std::unique_ptr<TRequest>& request) {
    while (m_surLen > 0 && block.CanReadLen() > 0) {
      auto piece = detail::Take(block, ReadableUpTo(block, m_surLen));
      m_surLen -= static_cast<int64_t>(piece.size());
      try {
        request->OnAppendBody(piece);
      } catch (...) {
        m_skipLen = m_surLen;
        m_surLen = 0;
        return Abandon(request);
      }
    }
    // The block is used up before the body: the request waits for the next receive.
    if (m_surLen > 0) return FilterResult::GoOn;
    return Finish(request);
  }

  FilterResult Finish(std::unique_ptr<TRequest>& request) {
    try {
      if (request->OnFinished()) return FilterResult::Success;
    } catch (...) {
      return Abandon(request);
    }
    request.reset();
    return FilterResult::GoOn;
  }

  /// Logs the failure of the request's callback (the current exception) and drops the request.
  FilterResult Abandon(std::unique_ptr<TRequest>& request) {
    request.reset();
    this->OnError(ExceptionMessage(std::current_exception()), false, true);
    return FilterResult::GoOn;
  }

  int64_t m_surLen = 0;   // body bytes the request still expects
  int64_t m_skipLen = 0;  // body bytes of an abandoned request still to pass over
};

}  // namespace Corvane
