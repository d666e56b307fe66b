#pragma once

#include <filesystem>
#include <mutex>
#include <string>

#include <corvane/rpc/servers/RpcServer.h>
#include <nlohmann/json.hpp>

namespace Corvane {
template <class T>
class TypeBuilder;
}

namespace Castwell::Standin {

/// The stand-in's PlayerState service: a player with state. Commands change the device state;
/// the configuration document is kept in the folder (PlayerConfig.json), and file deletions stay
/// inside it. A method's failure reaches the caller as the RPC error text.
///
/// Threads: calls may run at once on the worker pool; one mutex guards the state.
class PlayerDevice : public Corvane::RpcServer {
 public:
  static constexpr char kConfigFileName[] = "PlayerConfig.json";

  /// Loads the folder's configuration, or writes the edition's sample (and its sample files)
  /// when there is none. Failures of the folder reach the caller.
  PlayerDevice(std::string edition, std::filesystem::path folder);

  std::string GetPlayerType();
  std::string GetMediaList();
  std::string GetDeviceState();
  std::string GetPlayerConfig();
  /// An empty text leaves the configuration as it is (the app's cancel); anything else must be
  /// a JSON object, which replaces it. Marked paths of files that were pushed become their names.
  std::string SetPlayerConfig(const std::string& json);
  void SetMessageToPlayer(const std::string& message);
  void EnterUpdateMode();
  /// Deletes the file of that name in the folder; only the last path component counts.
  std::string DeleteFileByFileName(const std::string& fileName);
  void ClearMedialibrary();

  /// True between EnterUpdateMode and the next SetPlayerConfig.
  bool InUpdateMode() const;
  const std::filesystem::path& Folder() const { return m_folder; }

  static void Describe(Corvane::TypeBuilder<PlayerDevice>& type);

 private:
  nlohmann::ordered_json& MediaList();
  void SwitchTo(size_t index);
  void ApplyConfiguredState();
  void Save() const;
  std::string CurrentMediaName();

  const std::string m_edition;
  const std::filesystem::path m_folder;
  mutable std::mutex m_mutex;  // guards the fields below
  nlohmann::ordered_json m_config;
  std::string m_playState;
  std::string m_cycleMode;
  int m_volume = 50;
  size_t m_current = 0;
  bool m_updateMode = false;
};

}  // namespace Castwell::Standin
