#include <app/discovery/Probe.h>

#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include <app/discovery/DebugLog.h>
#include <corvane/buffers/ByteBlock.h>
#include <corvane/sockets/config/CorvaneConfigExtension.h>
#include <corvane/sockets/udp/UdpSession.h>

namespace Lanfind {

/// The prober's socket: broadcast allowed, and no copies of its own multicasts.
class Probe::Socket : public Corvane::UdpSession {
 protected:
  void PreviewBind(int socketHandle) override {
    int off = 0;
    ::setsockopt(socketHandle, IPPROTO_IP, IP_MULTICAST_LOOP, &off, sizeof(off));
  }
};

Probe::Probe(std::string beaconType, const std::string& ip, Options options)
    : m_beaconType(std::move(beaconType)),
      m_typePrefix(Beacon::Encode(m_beaconType)),
      m_options(std::move(options)) {
  auto socket = std::make_shared<Socket>();
  // Stop waits for a running handler before the probe can go, so `this` outlives every call.
  socket->Received().Add(
      [this](const Corvane::IPEndPoint& sender, Corvane::ByteBlock* block, Corvane::IRequestInfo*) {
        if (block != nullptr) HandleReply(sender.Address, block->Span());
      });
  try {
    auto config = std::make_shared<Corvane::CorvaneConfig>();
    Corvane::SetBindIPHost(*config, Corvane::IPHost(ip, 0));
    Corvane::UseReuseAddress(*config);
    Corvane::UseBroadcast(*config);
    socket->Setup(config);
    socket->Start();
  } catch (const std::exception& error) {
    WriteDebugLog(error.what());
  }
  m_socket = std::move(socket);
}

Probe::~Probe() {
  Dispose();
}

std::vector<BeaconLocation> Probe::CurrentBeacons() const {
  std::lock_guard lock(m_mutex);
  return m_currentBeacons;
}

void Probe::Start() {
  std::lock_guard lock(m_mutex);
  if (m_started || !m_running) return;
  m_started = true;
  m_thread = std::thread([this] { Loop(); });
}

void Probe::Stop() {
  std::thread loop;
  std::shared_ptr<Socket> socket;
  {
    std::lock_guard lock(m_mutex);
    m_running = false;
    m_closed = true;
    loop = std::move(m_thread);
    socket = std::move(m_socket);
  }
  m_wake.notify_all();
  if (loop.joinable()) loop.join();
  // Outside the probe lock: closing waits for a receive handler, which takes that lock.
  if (socket) socket->Dispose();
}

void Probe::Dispose() {
  try {
    Stop();
  } catch (const std::exception& error) {
    WriteDebugLog(error.what());
  }
}

void Probe::Loop() {
  std::shared_ptr<Socket> socket;
  {
    std::lock_guard lock(m_mutex);
    socket = m_socket;
  }
  if (!socket) return;
  auto target = Corvane::IPEndPoint::Create(m_options.BroadcastAddress, m_options.DiscoveryPort);
  std::unique_lock lock(m_mutex);
  while (m_running) {
    lock.unlock();
    try {
      socket->Send(target, m_typePrefix);
    } catch (const std::exception& error) {
      WriteDebugLog(std::string("Lanfind probe send failed: ") + error.what());
      return;
    }
    lock.lock();
    m_wake.wait_for(lock, m_options.Interval, [this] { return !m_running; });
    Prune();
  }
}

void Probe::HandleReply(const std::string& senderAddress, std::span<const uint8_t> datagram) {
  std::lock_guard lock(m_mutex);
  if (m_closed || !Beacon::HasPrefix<uint8_t>(datagram, m_typePrefix)) return;
  try {
    auto rest = datagram.subspan(m_typePrefix.size());
    if (rest.size() < 2) throw Corvane::ArgumentException("Too few bytes in packet", "bytes");
    auto port = static_cast<int32_t>((rest[0] << 8) | rest[1]);
    BeaconLocation location{Corvane::IPEndPoint::Create(senderAddress, port), Beacon::Decode(rest.subspan(2)),
                            std::chrono::steady_clock::now()};
    AddLocation(std::move(location));
  } catch (const std::exception& error) {
    // One bad reply must not end discovery: drop it and keep receiving.
    WriteDebugLog(error.what());
  }
}

void Probe::AddLocation(BeaconLocation location) {
  std::vector<BeaconLocation> next;
  next.reserve(m_currentBeacons.size() + 1);
  std::copy_if(m_currentBeacons.begin(), m_currentBeacons.end(), std::back_inserter(next),
               [&](const BeaconLocation& kept) { return !(kept == location); });
  next.push_back(std::move(location));
  std::stable_sort(next.begin(), next.end(), [](const BeaconLocation& a, const BeaconLocation& b) {
    if (a.Data != b.Data) return a.Data < b.Data;
    return IPEndPointComparer::Instance(a.Address, b.Address);
  });
  Publish(std::move(next));
}

void Probe::Prune() {
  auto cutOff = std::chrono::steady_clock::now() - m_options.BeaconTimeout;
  std::vector<BeaconLocation> kept;
  std::copy_if(m_currentBeacons.begin(), m_currentBeacons.end(), std::back_inserter(kept),
               [&](const BeaconLocation& location) { return location.LastAdvertised >= cutOff; });
  if (kept.size() != m_currentBeacons.size()) Publish(std::move(kept));
}

void Probe::Publish(std::vector<BeaconLocation> next) {
  try {
    m_beaconsUpdated.Invoke(next);
  } catch (const std::exception& error) {
    WriteDebugLog(std::string("BeaconsUpdated handler failed: ") + error.what());
  }
  m_currentBeacons = std::move(next);
}

}  // namespace Lanfind
