#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <corvane/core/collections/NameValueCollection.h>

namespace Corvane {

class HttpRequest;

/// One part of a multipart form. FileName is the peer's text as sent: a caller that makes a path
/// of it must check it.
class IFormFile {
 public:
  virtual ~IFormFile() = default;
  virtual std::string ContentDisposition() const = 0;
  virtual std::string ContentType() const = 0;
  virtual const std::vector<uint8_t>& Data() const = 0;
  /// The part's header values and parameters; names compare without regard to case.
  virtual const NameValueCollection& DataPair() const = 0;
  virtual std::string FileName() const = 0;
  virtual int64_t Length() const = 0;
  virtual std::string Name() const = 0;
};

/// IFormFile over its header values and its data.
class InternalFormFile : public IFormFile {
 public:
  InternalFormFile(NameValueCollection dataPair, std::vector<uint8_t> data)
      : m_dataPair(std::move(dataPair)), m_data(std::move(data)) {}
  std::string ContentDisposition() const override {
    return m_dataPair.Get("Content-Disposition").value_or("");
  }
  std::string ContentType() const override { return m_dataPair.Get("Content-Type").value_or(""); }
  const std::vector<uint8_t>& Data() const override { return m_data; }
  const NameValueCollection& DataPair() const override { return m_dataPair; }
  std::string FileName() const override { return m_dataPair.Get("filename").value_or(""); }
  int64_t Length() const override { return static_cast<int64_t>(m_data.size()); }
  std::string Name() const override { return m_dataPair.Get("name").value_or(""); }

 private:
  NameValueCollection m_dataPair;
  std::vector<uint8_t> m_data;
};

/// The parts of a multipart form request. A marker counts only at the body's start or right after
/// "\r\n", and only when "\r\n" or the closing "--" follows it, so data that merely contains the
/// boundary text is not cut.
class MultifileCollection {
 public:
  explicit MultifileCollection(std::shared_ptr<HttpRequest> request) : m_request(std::move(request)) {}

  /// Splits the body anew, in body order. CorvaneException "管道状态异常" when the body cannot be
  /// had, "没有发现由Boundary包裹的数据。" without a marker, and FormatException for a part too short
  /// for its framing or without the blank line after its header.
  std::vector<std::shared_ptr<IFormFile>> Files() const;

  /// The parts of `body` under `boundary`, as Files does; for callers that hold the body.
  static std::vector<std::shared_ptr<IFormFile>> Split(const std::vector<uint8_t>& body,
                                                       const std::string& boundary);

 private:
  std::shared_ptr<HttpRequest> m_request;
};

}  // namespace Corvane
