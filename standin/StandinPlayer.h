#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace Lanfind {
class Beacon;
}

namespace Castwell::Standin {

class PlayerDevice;
class PlayerService;

/// A stand-in player: the PlayerState service over CorvaneRpc on 127.0.0.1, taking pushed files
/// into its folder, and a Lanfind beacon that announces its port and name.
///
///   Castwell::Standin::StandinPlayer player({.Edition = "orvixplayer", .Port = 0, .Name = "客厅",
///                                            .Folder = "/tmp/player", .Password = "secret"});
///   player.Start();
///   uint16_t port = player.Port();
///
/// Failures of the folder, the listener or the beacon's port reach the caller of Start.
/// Threads: Start and Stop from one thread; the service runs on the framework's threads.
class StandinPlayer {
 public:
  struct Options {
    std::string Edition;
    int32_t Port = 0;
    std::string Name;
    std::filesystem::path Folder;
    std::string Password;
    int32_t BeaconPort = 35891;
    /// Whether to announce the player at all (tests of the RPC side leave the port alone).
    bool UseBeacon = true;
  };

  explicit StandinPlayer(Options options);
  ~StandinPlayer();
  StandinPlayer(const StandinPlayer&) = delete;
  StandinPlayer& operator=(const StandinPlayer&) = delete;

  void Start();
  void Stop();

  /// The RPC port it listens on (the system's choice for port 0).
  uint16_t Port() const;
  PlayerDevice& Device() const { return *m_device; }

 private:
  Options m_options;
  std::shared_ptr<PlayerDevice> m_device;
  std::shared_ptr<PlayerService> m_service;
  std::unique_ptr<Lanfind::Beacon> m_beacon;
};

}  // namespace Castwell::Standin
