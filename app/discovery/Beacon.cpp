#include <app/discovery/Beacon.h>

#include <unistd.h>

#include <climits>

#include <app/discovery/DebugLog.h>
#include <corvane/buffers/ByteBlock.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/core/Exceptions.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/udp/UdpSession.h>

namespace Lanfind {

namespace {

constexpr char kTooFewBytes[] = "Too few bytes in packet";
constexpr size_t kCountBytes = 2;

}  // namespace

std::vector<uint8_t> Beacon::Encode(std::string_view text) {
  if (text.size() > kMaxCountedBytes) {
    throw Corvane::ArgumentOutOfRangeException("A counted text holds at most 32767 bytes", "text");
  }
  std::vector<uint8_t> bytes;
  bytes.reserve(kCountBytes + text.size());
  bytes.push_back(static_cast<uint8_t>(text.size() >> 8));
  bytes.push_back(static_cast<uint8_t>(text.size() & 0xFF));
  bytes.insert(bytes.end(), text.begin(), text.end());
  return bytes;
}

std::string Beacon::Decode(std::span<const uint8_t> bytes) {
  if (bytes.size() < kCountBytes) throw Corvane::ArgumentException(kTooFewBytes, "bytes");
  auto count = static_cast<int16_t>(static_cast<uint16_t>((bytes[0] << 8) | bytes[1]));
  // The count is signed on the wire; a negative one must not pass the length test.
  if (count < 0 || bytes.size() - kCountBytes < static_cast<size_t>(count)) {
    throw Corvane::ArgumentException(kTooFewBytes, "bytes");
  }
  std::string_view text(reinterpret_cast<const char*>(bytes.data() + kCountBytes),
                        static_cast<size_t>(count));
  return Corvane::Utf8::Decode(text);
}

std::string Beacon::HostName() {
  char name[HOST_NAME_MAX + 1] = {};
  if (::gethostname(name, sizeof(name) - 1) != 0) return {};
  return name;
}

Beacon::Beacon(std::string beaconType, uint16_t advertisedPort, uint16_t discoveryPort)
    : m_beaconType(std::move(beaconType)),
      m_typePrefix(Encode(m_beaconType)),
      m_advertisedPort(advertisedPort),
      m_discoveryPort(discoveryPort) {}

Beacon::~Beacon() {
  Dispose();
}

std::string Beacon::BeaconData() const {
  std::lock_guard lock(m_mutex);
  return m_beaconData;
}

void Beacon::SetBeaconData(std::string data) {
  std::lock_guard lock(m_mutex);
  m_beaconData = std::move(data);
}

bool Beacon::Stopped() const {
  std::lock_guard lock(m_mutex);
  return m_stopped;
}

void Beacon::Start() {
  std::shared_ptr<Corvane::UdpSession> session;
  {
    std::lock_guard lock(m_mutex);
    if (m_disposed) throw Corvane::ObjectDisposedException("Beacon");
    if (!m_stopped) return;
    if (!m_session) {
      m_session = std::make_shared<Corvane::UdpSession>();
      // The session waits for this handler on Stop and Dispose, so `this` outlives every call.
      m_session->Received().Add(
          [this](const Corvane::IPEndPoint& sender, Corvane::ByteBlock* block, Corvane::IRequestInfo*) {
            if (block != nullptr) Answer(sender.Address, sender.Port, block->Span());
          });
      auto config = std::make_shared<Corvane::CorvaneConfig>();
      Corvane::SetBindIPHost(*config, static_cast<int32_t>(m_discoveryPort));
      Corvane::UseReuseAddress(*config);
      m_session->Setup(config);
    }
    session = m_session;
    m_stopped = false;
  }
  try {
    session->Start();
  } catch (...) {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    throw;
  }
}

void Beacon::Stop() {
  std::shared_ptr<Corvane::UdpSession> session;
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    session = m_session;
  }
  // Closing the socket ends the pending receive; Stop returns once no handler runs.
  if (session) session->Stop();
}

void Beacon::Dispose() {
  std::shared_ptr<Corvane::UdpSession> session;
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
    m_disposed = true;
    session = std::move(m_session);
  }
  if (session) session->Dispose();
}

void Beacon::Answer(const std::string& senderAddress, int32_t senderPort, std::span<const uint8_t> datagram) {
  std::shared_ptr<Corvane::UdpSession> session;
  std::string data;
  {
    std::lock_guard lock(m_mutex);
    if (m_stopped) return;
    session = m_session;
    data = m_beaconData;
  }
  if (!session || !HasPrefix<uint8_t>(datagram, m_typePrefix)) return;
  try {
    std::vector<uint8_t> reply = m_typePrefix;
    reply.push_back(static_cast<uint8_t>(m_advertisedPort >> 8));
    reply.push_back(static_cast<uint8_t>(m_advertisedPort & 0xFF));
    auto counted = Encode(data);
    reply.insert(reply.end(), counted.begin(), counted.end());
    session->Send(Corvane::IPEndPoint::Create(senderAddress, senderPort), reply);
  } catch (const std::exception& error) {
    WriteDebugLog(std::string("Beacon reply failed: ") + error.what());
  }
}

}  // namespace Lanfind
