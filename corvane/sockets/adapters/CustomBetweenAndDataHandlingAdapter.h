#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <corvane/buffers/converters/BytesExtension.h>
#include <corvane/sockets/adapters/CustomDataHandlingAdapter.h>

namespace Corvane {

/// A request read as a start code, a body, and an end code.
class IBetweenAndRequestInfo : public IRequestInfo {
 public:
  /// False drops the request and the start code.
  virtual bool OnParsingStartCode(std::span<const uint8_t> startCode) = 0;
  virtual void OnParsingBody(std::span<const uint8_t> body) = 0;
  /// False keeps the request in progress: its next body follows.
  virtual bool OnParsingEndCode(std::span<const uint8_t> endCode) = 0;
};

/// Cuts requests that lie between a start code and an end code. Bytes before a start code are
/// passed over. A body shorter than MinSize takes the end code that follows it as body data and
/// ends at a later one. A body whose end code does not come within MaxPackageSize bytes resets the
/// adapter (CustomDataHandlingAdapter). Empty codes are refused as a malformed set-up.
template <class TRequest>
class CustomBetweenAndDataHandlingAdapter : public CustomDataHandlingAdapter<TRequest> {
  static_assert(std::is_base_of_v<IBetweenAndRequestInfo, TRequest>, "the request reads codes and a body");
  using Base = CustomDataHandlingAdapter<TRequest>;

 public:
  /// The shortest body (default 0).
  int32_t MinSize() const { return m_minSize.load(std::memory_order_relaxed); }
  void SetMinSize(int32_t value) { m_minSize.store(value, std::memory_order_relaxed); }

  void Reset() override {
    m_searchedBody = 0;
    Base::Reset();
  }

 protected:
  virtual std::vector<uint8_t> StartCode() const = 0;
  virtual std::vector<uint8_t> EndCode() const = 0;
  /// A new request for each message.
  virtual std::unique_ptr<TRequest> GetInstance() = 0;

  FilterResult Filter(ByteBlock& block, bool /*beCached*/, std::unique_ptr<TRequest>& request,
                      int32_t& /*tempCapacity*/) override {
    if (!request) {
      const auto startCode = NonEmpty(StartCode());
      const auto codeLength = static_cast<int32_t>(startCode.size());
      const int32_t found = IndexOfFirst(block.Span(), block.Pos(), block.CanReadLen(), startCode);
      if (found < 0) {
        // Only the last bytes can still become a start code; what lies before them is noise.
        block.SetPos(std::max(block.Pos(), block.Len() - (codeLength - 1)));
        return FilterResult::Cache;
      }
      block.SetPos(found - codeLength + 1);
      auto candidate = detail::Required(GetInstance());
      m_searchedBody = 0;
      if (!candidate->OnParsingStartCode(detail::Take(block, codeLength))) return FilterResult::GoOn;
      request = std::move(candidate);
    }
    return FindEnd(block, request);
  }

 private:
  static std::vector<uint8_t> NonEmpty(std::vector<uint8_t> code) {
    if (code.empty()) throw InvalidOperationException("起始码和结束码不能为空。");
    return code;
  }

  FilterResult FindEnd(ByteBlock& block, std::unique_ptr<TRequest>& request) {
    const auto endCode = NonEmpty(EndCode());
    const auto codeLength = static_cast<int32_t>(endCode.size());
    const int32_t bodyStart = block.Pos();
    int32_t searchFrom = bodyStart + m_searchedBody;
    for (;;) {
      const int32_t found = IndexOfFirst(block.Span(), searchFrom, block.Len() - searchFrom, endCode);
      if (found < 0) {
        // An end code still to come starts at most its length - 1 bytes before the end.
        m_searchedBody = std::max(searchFrom, block.Len() - codeLength + 1) - bodyStart;
        block.SetPos(bodyStart);
        return FilterResult::Cache;
      }
      const int32_t codeStart = found - codeLength + 1;
      if (codeStart - bodyStart < MinSize()) {
        searchFrom = found + 1;
        continue;
      }
      m_searchedBody = 0;
      request->OnParsingBody(detail::Take(block, codeStart - bodyStart));
      return request->OnParsingEndCode(detail::Take(block, codeLength)) ? FilterResult::Success
                                                                        : FilterResult::GoOn;
    }
  }

  std::atomic<int32_t> m_minSize{0};
  int32_t m_searchedBody = 0;  // how far into the body no usable end code begins
};

}  // namespace Corvane
