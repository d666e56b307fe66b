#pragma once
// Lanfind, the app's LAN discovery. A prober (Probe) broadcasts a probe naming a beacon type; each
// responder (Beacon) of that type answers the prober directly with the port it advertises and a
// free text. Wire format (UDP, big-endian counts):
//
//   counted text:  [int16 N, 0..32767][N bytes of UTF-8]
//   probe:         counted text of the beacon type, to 255.255.255.255:35891
//   reply:         counted type text, [uint16 advertised port], counted beacon data
//
//   Lanfind::Beacon beacon("orvixplayer", 8890);
//   beacon.SetBeaconData("客厅");
//   beacon.Start();

#include <algorithm>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane {
class UdpSession;
}

namespace Lanfind {

/// The responder: answers every probe of its type that reaches its port.
///
/// Threads: replies are sent on the socket's receive thread; every member may be called from any
/// thread. Once Stop or Dispose has returned, no further probe is answered and (after Dispose) the
/// socket is closed.
class Beacon {
 public:
  static constexpr uint16_t DiscoveryPort = 35891;
  /// The longest text a counted text can hold.
  static constexpr size_t kMaxCountedBytes = 32767;

  /// The counted text of `text`. ArgumentOutOfRangeException for more than 32767 bytes.
  static std::vector<uint8_t> Encode(std::string_view text);
  /// The text of a counted text; bytes after it are ignored, ill-formed UTF-8 is replaced.
  /// ArgumentException "Too few bytes in packet" for fewer than 2 bytes, a negative count or fewer
  /// bytes than the count.
  static std::string Decode(std::span<const uint8_t> bytes);
  template <class T>
  static bool HasPrefix(std::span<const T> haystack, std::span<const T> prefix) {
    return haystack.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), haystack.begin());
  }
  /// The device's host name.
  static std::string HostName();

  /// A responder for `beaconType` that will advertise `advertisedPort` and listen on every local
  /// IPv4 address at `discoveryPort` (reuse-address, so several responders may share it).
  Beacon(std::string beaconType, uint16_t advertisedPort, uint16_t discoveryPort = DiscoveryPort);
  ~Beacon();
  Beacon(const Beacon&) = delete;
  Beacon& operator=(const Beacon&) = delete;

  const std::string& BeaconType() const { return m_beaconType; }
  uint16_t AdvertisedPort() const { return m_advertisedPort; }
  /// The text written into replies; each reply uses the value current when it is sent.
  std::string BeaconData() const;
  void SetBeaconData(std::string data);
  bool Stopped() const;

  /// Binds the socket and starts answering; the system's bind error reaches the caller.
  void Start();
  /// Stops answering; no pending receive answers afterwards.
  void Stop();
  /// Stops and closes the socket for good.
  void Dispose();

 private:
  void Answer(const std::string& senderAddress, int32_t senderPort, std::span<const uint8_t> datagram);

  const std::string m_beaconType;
  const std::vector<uint8_t> m_typePrefix;
  const uint16_t m_advertisedPort;
  const uint16_t m_discoveryPort;
  mutable std::mutex m_mutex;  // guards the fields below
  std::string m_beaconData;
  bool m_stopped = true;
  bool m_disposed = false;
  std::shared_ptr<Corvane::UdpSession> m_session;
};

}  // namespace Lanfind
