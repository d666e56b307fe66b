#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/sockets/adapters/CustomDataHandlingAdapter.h>

namespace Corvane {

/// A request whose header delimits itself: it reads the header from the block, then a body of
/// BodyLength bytes.
class IUnfixedHeaderRequestInfo : public IRequestInfo {
 public:
  /// Known after OnParsingHeader; a negative length is a malformed stream.
  virtual int32_t BodyLength() const = 0;
  /// Reads the header from the block's read position, leaving the position after it. False: the
  /// header is not complete yet (the adapter puts the position back and waits for more bytes).
  virtual bool OnParsingHeader(ByteBlock& block) = 0;
  /// False drops the request.
  virtual bool OnParsingBody(std::span<const uint8_t> body) = 0;
};

/// Cuts requests whose header the request itself recognises. A header or body that never completes
/// within MaxPackageSize bytes resets the adapter (CustomDataHandlingAdapter).
template <class TRequest>
class CustomUnfixedHeaderDataHandlingAdapter : public CustomDataHandlingAdapter<TRequest> {
  static_assert(std::is_base_of_v<IUnfixedHeaderRequestInfo, TRequest>, "the request reads its own header");

 protected:
  /// A new request for each message.
  virtual std::unique_ptr<TRequest> GetInstance() = 0;

  FilterResult Filter(ByteBlock& block, bool /*beCached*/, std::unique_ptr<TRequest>& request,
                      int32_t& /*tempCapacity*/) override {
    if (!request) {
      auto candidate = detail::Required(GetInstance());
      const int32_t headerStart = block.Pos();
      if (!candidate->OnParsingHeader(block)) {
        block.SetPos(headerStart);
        return FilterResult::Cache;
      }
      request = std::move(candidate);
    }
    return detail::FilterFixedBody(block, request);
  }
};

}  // namespace Corvane
