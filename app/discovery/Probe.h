#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include <app/discovery/Beacon.h>
#include <app/discovery/BeaconLocation.h>
#include <corvane/sockets/Event.h>

namespace Lanfind {

/// The prober of one local IPv4 address: broadcasts a probe for its beacon type at once and then
/// every Interval, and keeps the responders heard within BeaconTimeout, ordered by their data
/// (ties: IPEndPointComparer).
///
///   Lanfind::Probe probe("orvixplayer", "192.168.1.20");
///   auto token = probe.BeaconsUpdated().Add([](const auto& locations) { ... });
///   probe.Start();
///   ...
///   probe.Dispose();
///
/// BeaconsUpdated gets the whole current list after each change (also when only a time changed);
/// a list once passed is never changed, so a handler may keep it. It is raised under the probe's
/// lock on the loop thread or a receive thread; a handler must return quickly and must not call
/// this probe (CurrentBeacons, Stop, Dispose would wait for themselves). Set-up and receive
/// failures are written to the debug log (DebugLog.h); a bad reply is dropped and reception goes on.
///
/// Threads: every member may be called from any thread. Stop may come before Start, and twice;
/// the destructor stops.
class Probe {
 public:
  struct Options {
    uint16_t DiscoveryPort = Beacon::DiscoveryPort;
    std::string BroadcastAddress = "255.255.255.255";
    std::chrono::milliseconds Interval{2000};
    std::chrono::milliseconds BeaconTimeout{5000};
  };

  /// Binds a broadcast socket to `ip` (port 0) and starts receiving; a bind failure is logged.
  Probe(std::string beaconType, const std::string& ip, Options options);
  Probe(std::string beaconType, const std::string& ip) : Probe(std::move(beaconType), ip, Options{}) {}
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;

  const std::string& BeaconType() const { return m_beaconType; }
  Corvane::Event<void(const std::vector<BeaconLocation>&)>& BeaconsUpdated() { return m_beaconsUpdated; }
  std::vector<BeaconLocation> CurrentBeacons() const;

  /// Starts the probing loop; once only.
  void Start();
  /// Ends the loop without waiting for the rest of its period, then closes the socket.
  void Stop();
  /// Stop, with any failure written to the debug log instead of passed on.
  void Dispose();

 private:
  class Socket;

  void Loop();
  void HandleReply(const std::string& senderAddress, std::span<const uint8_t> datagram);
  void AddLocation(BeaconLocation location);
  void Prune();
  /// Replaces the list and reports it; the caller holds m_mutex.
  void Publish(std::vector<BeaconLocation> next);

  const std::string m_beaconType;
  const std::vector<uint8_t> m_typePrefix;
  const Options m_options;
  Corvane::Event<void(const std::vector<BeaconLocation>&)> m_beaconsUpdated;

  mutable std::mutex m_mutex;  // the probe lock: guards the fields below
  std::condition_variable m_wake;
  std::vector<BeaconLocation> m_currentBeacons;
  bool m_running = true;
  bool m_started = false;
  bool m_closed = false;
  std::shared_ptr<Socket> m_socket;
  std::thread m_thread;
};

}  // namespace Lanfind
