#pragma once
// One table of the cutting TCP adapters, shared by the adapter tests and the fuzz target: how to
// make each adapter, which messages its framing can carry, how a peer writes them, and what arrives.
// Also the request formats that drive the filter-driven adapters.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/adapters/CustomBetweenAndDataHandlingAdapter.h>
#include <corvane/sockets/adapters/CustomBigFixedHeaderDataHandlingAdapter.h>
#include <corvane/sockets/adapters/CustomFixedHeaderDataHandlingAdapter.h>
#include <corvane/sockets/adapters/CustomUnfixedHeaderDataHandlingAdapter.h>
#include <corvane/sockets/adapters/FixedHeaderPackageAdapter.h>
#include <corvane/sockets/adapters/FixedSizePackageAdapter.h>
#include <corvane/sockets/adapters/TerminatorPackageAdapter.h>

namespace Corvane::Testing {

using Bytes = std::vector<uint8_t>;

inline Bytes Text(const std::string& text) {
  return Bytes(text.begin(), text.end());
}

inline bool Contains(const Bytes& bytes, const Bytes& part) {
  return std::search(bytes.begin(), bytes.end(), part.begin(), part.end()) != bytes.end();
}

inline void PutLittleEndian(Bytes& out, uint64_t value, int width) {
  for (int index = 0; index < width; ++index) out.push_back(static_cast<uint8_t>(value >> (8 * index)));
}

/// What every test request keeps: its body.
struct BodyRequest {
  virtual ~BodyRequest() = default;
  Bytes Body;
};

// ---- [length: 2 bytes LE, signed][marker 0xA5] body; a wrong marker drops the header ----

constexpr uint8_t kHeaderMarker = 0xA5;

struct LengthPrefixedRequest : IFixedHeaderRequestInfo, BodyRequest {
  int32_t BodyLength() const override { return m_length; }
  bool OnParsingHeader(std::span<const uint8_t> header) override {
    m_length = static_cast<int16_t>(header[0] | (header[1] << 8));
    return header[2] == kHeaderMarker;
  }
  bool OnParsingBody(std::span<const uint8_t> body) override {
    Body.assign(body.begin(), body.end());
    return true;
  }

 private:
  int32_t m_length = 0;
};

struct LengthPrefixedAdapter : CustomFixedHeaderDataHandlingAdapter<LengthPrefixedRequest> {
  int32_t HeaderLength() const override { return 3; }
  std::unique_ptr<LengthPrefixedRequest> GetInstance() override {
    return std::make_unique<LengthPrefixedRequest>();
  }
};

// ---- [length: LEB128 varint of 32 bits, read as signed] body ----

struct VarintRequest : IUnfixedHeaderRequestInfo, BodyRequest {
  int32_t BodyLength() const override { return m_length; }
  bool OnParsingHeader(ByteBlock& block) override {
    uint32_t length = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      if (block.CanReadLen() == 0) return false;
      const auto next = static_cast<uint32_t>(block.ReadByte());
      length |= (next & 0x7F) << shift;
      if ((next & 0x80) == 0) {
        m_length = static_cast<int32_t>(length);
        return true;
      }
    }
    throw FormatException("varint too long");
  }
  bool OnParsingBody(std::span<const uint8_t> body) override {
    Body.assign(body.begin(), body.end());
    return true;
  }

 private:
  int32_t m_length = 0;
};

struct VarintAdapter : CustomUnfixedHeaderDataHandlingAdapter<VarintRequest> {
  std::unique_ptr<VarintRequest> GetInstance() override { return std::make_unique<VarintRequest>(); }
};

inline Bytes Varint(uint32_t value) {
  Bytes out;
  do {
    const auto low = static_cast<uint8_t>(value & 0x7F);
    value >>= 7;
    out.push_back(value != 0 ? static_cast<uint8_t>(low | 0x80) : low);
  } while (value != 0);
  return out;
}

// ---- [length: 8 bytes LE, signed] body streamed in pieces ----

struct StreamedRequest : IBigFixedHeaderRequestInfo, BodyRequest {
  int64_t BodyLength() const override { return m_length; }
  bool OnParsingHeader(std::span<const uint8_t> header) override {
    uint64_t length = 0;
    for (int index = 7; index >= 0; --index) length = (length << 8) | header[static_cast<size_t>(index)];
    m_length = static_cast<int64_t>(length);
    return true;
  }
  void OnAppendBody(std::span<const uint8_t> piece) override {
    ++Pieces;
    Body.insert(Body.end(), piece.begin(), piece.end());
  }
  bool OnFinished() override { return true; }

  int32_t Pieces = 0;

 private:
  int64_t m_length = 0;
};

struct StreamedAdapter : CustomBigFixedHeaderDataHandlingAdapter<StreamedRequest> {
  int32_t HeaderLength() const override { return 8; }
  std::unique_ptr<StreamedRequest> GetInstance() override { return std::make_unique<StreamedRequest>(); }
};

// ---- "<<" body ">>" ----

struct BracketedRequest : IBetweenAndRequestInfo, BodyRequest {
  bool OnParsingStartCode(std::span<const uint8_t> startCode) override {
    StartCode.assign(startCode.begin(), startCode.end());
    return true;
  }
  void OnParsingBody(std::span<const uint8_t> body) override { Body.assign(body.begin(), body.end()); }
  bool OnParsingEndCode(std::span<const uint8_t>) override { return true; }

  Bytes StartCode;
};

struct BracketedAdapter : CustomBetweenAndDataHandlingAdapter<BracketedRequest> {
  std::vector<uint8_t> StartCode() const override { return Text("<<"); }
  std::vector<uint8_t> EndCode() const override { return Text(">>"); }
  std::unique_ptr<BracketedRequest> GetInstance() override { return std::make_unique<BracketedRequest>(); }
};

// ---- the table ----

constexpr int32_t kFixedSize = 16;

struct Framing {
  std::string Name;
  std::function<std::shared_ptr<DataHandlingAdapter>()> NewAdapter;
  /// Whether the framing can carry the message.
  std::function<bool(const Bytes&)> Valid;
  /// The message as a peer writes it.
  std::function<Bytes(const Bytes&)> Encode;
  /// What the receiver gets for the message (the message itself unless padded).
  std::function<Bytes(const Bytes&)> Delivered = [](const Bytes& message) { return message; };
  /// The adapter's own send frames the message (else it sends bytes unchanged).
  bool FramesSends = false;
};

/// The body of a packet: the block's bytes, or the body a test request kept.
inline Bytes PacketBody(ByteBlock* block, IRequestInfo* request) {
  if (block != nullptr) return block->ToArray();
  if (auto* kept = dynamic_cast<BodyRequest*>(request)) return kept->Body;
  return {};
}

inline Bytes Framed(Bytes head, const Bytes& message, const Bytes& tail = {}) {
  head.insert(head.end(), message.begin(), message.end());
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

inline Bytes LengthHeader(size_t length, int width) {
  Bytes header;
  PutLittleEndian(header, length, width);
  return header;
}

inline std::vector<Framing> CuttingFramings() {
  auto any = [](const Bytes&) { return true; };
  auto padded = [](const Bytes& message) {
    Bytes record = message;
    record.resize(kFixedSize, 0);
    return record;
  };
  std::vector<Framing> framings;
  framings.push_back({"fixed header", [] { return std::make_shared<FixedHeaderPackageAdapter>(); }, any,
                      [](const Bytes& message) { return Framed(LengthHeader(message.size(), 4), message); }});
  framings.back().FramesSends = true;
  framings.push_back({"fixed size", [] { return std::make_shared<FixedSizePackageAdapter>(kFixedSize); },
                      [](const Bytes& message) { return message.size() <= kFixedSize; }, padded, padded});
  framings.back().FramesSends = true;
  framings.push_back({"terminator", [] { return std::make_shared<TerminatorPackageAdapter>("\r\n"); },
                      [](const Bytes& message) { return !Contains(message, Text("\r\n")); },
                      [](const Bytes& message) { return Framed({}, message, Text("\r\n")); }});
  framings.back().FramesSends = true;
  framings.push_back({"custom fixed header", [] { return std::make_shared<LengthPrefixedAdapter>(); },
                      [](const Bytes& message) { return message.size() <= 0x7FFF; },
                      [](const Bytes& message) {
                        Bytes header = LengthHeader(message.size(), 2);
                        header.push_back(kHeaderMarker);
                        return Framed(header, message);
                      }});
  framings.push_back(
      {"custom unfixed header", [] { return std::make_shared<VarintAdapter>(); }, any,
       [](const Bytes& message) { return Framed(Varint(static_cast<uint32_t>(message.size())), message); }});
  framings.push_back({"custom big fixed header", [] { return std::make_shared<StreamedAdapter>(); }, any,
                      [](const Bytes& message) { return Framed(LengthHeader(message.size(), 8), message); }});
  framings.push_back(
      {"custom between and", [] { return std::make_shared<BracketedAdapter>(); },
       [](const Bytes& message) { return std::find(message.begin(), message.end(), '>') == message.end(); },
       [](const Bytes& message) { return Framed(Text("<<"), message, Text(">>")); }});
  return framings;
}

}  // namespace Corvane::Testing
