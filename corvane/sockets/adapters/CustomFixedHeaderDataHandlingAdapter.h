#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include <corvane/sockets/adapters/CustomDataHandlingAdapter.h>

namespace Corvane {

/// A request read as a header of HeaderLength bytes, then a body of BodyLength bytes.
class IFixedHeaderRequestInfo : public IRequestInfo {
 public:
  /// Known after OnParsingHeader; a negative length is a malformed stream.
  virtual int32_t BodyLength() const = 0;
  /// False drops the request and the header.
  virtual bool OnParsingHeader(std::span<const uint8_t> header) = 0;
  /// False drops the request.
  virtual bool OnParsingBody(std::span<const uint8_t> body) = 0;
};

/// Cuts requests that begin with a header of fixed length holding the body length. A subclass
/// names the header length and makes one request per message. A body longer than MaxPackageSize
/// cannot be kept and resets the adapter (CustomDataHandlingAdapter).
template <class TRequest>
class CustomFixedHeaderDataHandlingAdapter : public CustomDataHandlingAdapter<TRequest> {
  static_assert(std::is_base_of_v<IFixedHeaderRequestInfo, TRequest>, "the request reads a fixed header");

 protected:
  virtual int32_t HeaderLength() const = 0;
  /// A new request for each message.
  virtual std::unique_ptr<TRequest> GetInstance() = 0;

  FilterResult Filter(ByteBlock& block, bool /*beCached*/, std::unique_ptr<TRequest>& request,
                      int32_t& /*tempCapacity*/) override {
    if (!request) {
      auto header =
          detail::FilterFixedHeader(block, HeaderLength(), request, [this] { return GetInstance(); });
      if (header) return *header;
    }
    return detail::FilterFixedBody(block, request);
  }
};

}  // namespace Corvane
