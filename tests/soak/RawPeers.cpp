#include "RawPeers.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <thread>
#include <vector>

#include "SoakServices.h"
#include "rpc/WireBytes.h"

namespace Corvane::Soak {

namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr auto kSendWait = 200ms;
constexpr auto kHandshakeWait = 2s;
constexpr auto kServiceEndWait = 1s;
constexpr size_t kMaxRandomBytes = 8192;
constexpr size_t kMaxRecordTail = 64;
constexpr size_t kStallMessage = 64 * 1024;
constexpr size_t kMaxStallBytes = 16 * 1024 * 1024;
constexpr uint8_t kWsFin = 0x80;
constexpr uint8_t kWsMasked = 0x80;

template <class T>
T Pick(std::mt19937& random, T low, T high) {
  return std::uniform_int_distribution<T>(low, high)(random);
}

Bytes RandomBytes(std::mt19937& random, size_t count) {
  Bytes bytes(count);
  for (auto& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

void Append(Bytes& to, const Bytes& bytes) {
  to.insert(to.end(), bytes.begin(), bytes.end());
}

void AppendLe32(Bytes& to, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) to.push_back(static_cast<uint8_t>(value >> shift));
}

Bytes Text(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// ---- the RPC port: 4-byte little-endian lengths before each body ----

// Protocol numbers the service knows (handshake, invoke, channel, create channel, ping) and some it
// does not, each at the head of a body too short for its record.
constexpr std::array<uint16_t, 7> kProtocols = {0x0000, 0xFF38, 0xFF9B, 0xFF9C, 0xFBB4, 0xFFFF, 0x7A7A};

/// Handshakes with the service's token, so that the rubbish after it reaches the admitted
/// connection's parsers; false when the service did not admit it in time.
bool Admit(RawConnection& connection) {
  using namespace Wire;
  constexpr char kAdmitted[] = {'\x18', '\xFC'};  // the handshake reply's protocol number
  const Bytes request = FramedBody(Join({Bytes{0x00, 0x00}, Handshake(kToken, "", 1, 0)}));
  return connection.Send(request, kSendWait) &&
         connection.ReadUntil(std::string_view(kAdmitted, sizeof kAdmitted), kHandshakeWait);
}

Bytes RpcRubbish(std::mt19937& random, std::string& kind) {
  Bytes bytes;
  switch (Pick(random, 0, 3)) {
    case 0:
      kind = "rpc random bytes";
      return RandomBytes(random, Pick<size_t>(random, 1, kMaxRandomBytes));
    case 1:
      kind = "rpc huge length";
      AppendLe32(bytes, Pick<uint32_t>(random, 1u << 24, 0xFFFFFFFFu));
      Append(bytes, RandomBytes(random, Pick<size_t>(random, 0, 512)));
      return bytes;
    case 2:
      kind = "rpc truncated frame";
      AppendLe32(bytes, Pick<uint32_t>(random, 64, 65536));
      Append(bytes, RandomBytes(random, Pick<size_t>(random, 0, 63)));
      return bytes;
    default:
      kind = "rpc short records";
      for (int i = Pick(random, 1, 20); i > 0; --i) {
        const uint16_t protocol = kProtocols[Pick<size_t>(random, 0, kProtocols.size() - 1)];
        Bytes body = {static_cast<uint8_t>(protocol), static_cast<uint8_t>(protocol >> 8)};
        Append(body, RandomBytes(random, Pick<size_t>(random, 0, kMaxRecordTail)));
        AppendLe32(bytes, static_cast<uint32_t>(body.size()));
        Append(bytes, body);
      }
      return bytes;
  }
}

// ---- the HTTP port ----

Bytes HttpRubbish(std::mt19937& random, std::string& kind) {
  switch (Pick(random, 0, 5)) {
    case 0:
      kind = "http random bytes";
      return RandomBytes(random, Pick<size_t>(random, 1, kMaxRandomBytes));
    case 1: {
      kind = "http truncated body";
      Bytes bytes = Text("POST /echo HTTP/1.1\r\nHost: soak\r\nContent-Length: 1000000\r\n\r\n");
      Append(bytes, RandomBytes(random, Pick<size_t>(random, 0, 4096)));
      return bytes;
    }
    case 2:
      kind = "http bad request line";
      return Text(Pick(random, 0, 1) == 0 ? "GARBAGE\r\n\r\n" : "GET  HTTP/9.9 extra\r\nHost:\r\n\r\n");
    case 3: {
      kind = "http endless header";
      Bytes bytes = Text("GET /echo HTTP/1.1\r\nX-Long: ");
      bytes.resize(bytes.size() + Pick<size_t>(random, 1024, 256 * 1024), 'a');
      return bytes;
    }
    case 4:
      kind = "http bad chunk";
      return Text("POST /echo HTTP/1.1\r\nHost: soak\r\nTransfer-Encoding: chunked\r\n\r\nZZ\r\nhello\r\n");
    default:
      kind = "http bad length";
      return Text("POST /echo HTTP/1.1\r\nHost: soak\r\nContent-Length: -5\r\n\r\nhello");
  }
}

// ---- the WebSocket path, after a raw upgrade ----

std::string UpgradeRequest(int port) {
  return "GET /ws HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
         "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

/// A client frame (masked) of `opcode` that says it carries `declared` bytes and carries `payload`.
Bytes WsFrame(uint8_t firstByte, uint64_t declared, const Bytes& payload, std::mt19937& random,
              bool masked = true) {
  Bytes frame = {firstByte};
  const uint8_t maskBit = masked ? kWsMasked : 0;
  if (declared < 126) {
    frame.push_back(static_cast<uint8_t>(maskBit | declared));
  } else if (declared <= 0xFFFF) {
    frame.push_back(maskBit | 126);
    frame.push_back(static_cast<uint8_t>(declared >> 8));
    frame.push_back(static_cast<uint8_t>(declared));
  } else {
    frame.push_back(maskBit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<uint8_t>(declared >> shift));
  }
  const Bytes mask = RandomBytes(random, 4);
  if (masked) Append(frame, mask);
  for (size_t i = 0; i < payload.size(); ++i)
    frame.push_back(masked ? static_cast<uint8_t>(payload[i] ^ mask[i % 4]) : payload[i]);
  return frame;
}

Bytes WsRubbish(std::mt19937& random, std::string& kind) {
  constexpr uint8_t kBinary = 0x2, kCont = 0x0, kClose = 0x8, kPing = 0x9;
  const Bytes some = RandomBytes(random, Pick<size_t>(random, 0, 200));
  switch (Pick(random, 0, 5)) {
    case 0:
      kind = "ws random bytes";
      return RandomBytes(random, Pick<size_t>(random, 1, kMaxRandomBytes));
    case 1:
      kind = "ws huge length";
      return WsFrame(kWsFin | kBinary, 1ull << 62, some, random);
    case 2:
      kind = "ws unmasked frame";
      return WsFrame(kWsFin | kBinary, some.size(), some, random, false);
    case 3:
      kind = "ws truncated frame";
      return WsFrame(kWsFin | kBinary, some.size() + 1000, some, random);
    case 4:
      kind = "ws long control frame";
      return WsFrame(kWsFin | kPing, 200, RandomBytes(random, 200), random);
    default:
      kind = "ws stray continuation and short close";
      Bytes bytes = WsFrame(kWsFin | kCont, some.size(), some, random);
      Append(bytes, WsFrame(kWsFin | kClose, 1, Bytes{0x03}, random));
      return bytes;
  }
}

bool Upgrade(RawConnection& connection, int port) {
  return connection.Send(UpgradeRequest(port), kSendWait) && connection.ReadUntil("\r\n\r\n", kHandshakeWait);
}

Bytes EchoPost(std::mt19937& random) {
  Bytes request = Text(
      "POST /echo HTTP/1.1\r\nHost: soak\r\nContent-Length: " + std::to_string(kStallMessage) + "\r\n\r\n");
  Append(request, RandomBytes(random, kStallMessage));
  return request;
}

}  // namespace

RawConnection::RawConnection(int port) : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  m_connected = m_fd >= 0 && ::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
}

RawConnection::~RawConnection() {
  if (m_fd < 0) return;
  if (m_reset) {
    linger hard{1, 0};
    ::setsockopt(m_fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  }
  ::close(m_fd);
}

bool RawConnection::Await(short events, std::chrono::milliseconds timeout) const {
  pollfd entry{m_fd, events, 0};
  return ::poll(&entry, 1, static_cast<int>(timeout.count())) == 1 && (entry.revents & events);
}

bool RawConnection::Send(std::span<const uint8_t> bytes, std::chrono::milliseconds timeout) {
  size_t sent = 0;
  while (m_connected && sent < bytes.size()) {
    if (!Await(POLLOUT, timeout)) return false;
    const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) sent += static_cast<size_t>(n);
  }
  return m_connected;
}

bool RawConnection::Send(std::string_view text, std::chrono::milliseconds timeout) {
  return Send(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), timeout);
}

RawConnection::ReadEnd RawConnection::ReadFor(std::string_view marker, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::array<char, 4096> buffer{};
  while (marker.empty() || m_received.find(marker) == std::string::npos) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Await(POLLIN, left)) return ReadEnd::TimedOut;
    const ssize_t n = ::recv(m_fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) return ReadEnd::PeerEnded;
    if (!marker.empty()) m_received.append(buffer.data(), static_cast<size_t>(n));
  }
  return ReadEnd::Marker;
}

bool RawConnection::ReadUntil(std::string_view marker, std::chrono::milliseconds timeout) {
  return ReadFor(marker, timeout) == ReadEnd::Marker;
}

bool RawConnection::EndedWithin(std::chrono::milliseconds timeout) {
  return ReadFor({}, timeout) == ReadEnd::PeerEnded;
}

std::string SendRubbish(Target target, int port, std::mt19937& random) {
  RawConnection connection(port);
  if (!connection.Connected()) return "no connection";
  std::string kind;
  if (target == Target::WebSocket && !Upgrade(connection, port)) return "ws upgrade unanswered";
  const bool admitted = target == Target::Rpc && Pick(random, 0, 1) == 0;
  if (admitted && !Admit(connection)) return "rpc handshake unanswered";
  const Bytes bytes = target == Target::Rpc    ? RpcRubbish(random, kind)
                      : target == Target::Http ? HttpRubbish(random, kind)
                                               : WsRubbish(random, kind);
  connection.Send(bytes, kSendWait);
  switch (Pick(random, 0, 2)) {
    case 0:
      connection.ResetOnClose(true);
      break;
    case 1:
      break;
    default:
      // Some rubbish leaves the service waiting for the rest, which never comes; either way ends it.
      connection.EndedWithin(kServiceEndWait);
      connection.ResetOnClose(true);
      break;
  }
  return admitted ? "admitted " + kind : kind;
}

size_t StallAsReader(Target target, int port, std::chrono::milliseconds hold, std::mt19937& random) {
  RawConnection connection(port);
  connection.ResetOnClose(true);
  if (!connection.Connected()) return 0;
  if (target == Target::WebSocket && !Upgrade(connection, port)) return 0;
  constexpr uint8_t kBinaryFin = kWsFin | 0x2;
  const Bytes message = target == Target::WebSocket
                            ? WsFrame(kBinaryFin, kStallMessage, RandomBytes(random, kStallMessage), random)
                            : EchoPost(random);
  size_t sent = 0;
  // The echoes fill the service's sends to this reader, until it stops taking requests as well.
  while (sent < kMaxStallBytes && connection.Send(message, kSendWait)) sent += message.size();
  std::this_thread::sleep_for(hold);  // the stall itself
  return sent;
}

}  // namespace Corvane::Soak
