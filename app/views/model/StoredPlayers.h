#pragma once
// The players the user added by address, kept in "PlayerList.json" in the app's data folder: an
// indented JSON array of {"PlayerName", "PlayerHost"} in the order they were added.
//
//   Castwell::Model::StoredPlayers stored(dataFolder);
//   auto read = stored.Read();                 // rows for read.Players; log read.Failure
//   stored.Append("客厅", Castwell::Model::ManualHost("192.168.1.20"));
//   stored.Delete("客厅", "192.168.1.20:8890");
//
// Every change rewrites the whole file through a new file that replaces it, so a failed write
// keeps the old content; a file that does not parse is never overwritten.
// Failures of Append and Delete are std::exceptions whose what() the list shows in its toast.
// Threads: one thread at a time.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Castwell::Model {

inline constexpr char kPlayerListFileName[] = "PlayerList.json";
inline constexpr char kIncompleteInputText[] = "信息填写不完整";
inline constexpr char kBadAddressText[] = "ip地址错误";

struct StoredPlayer {
  std::string Name;
  std::string Host;
};

struct StoredPlayersRead {
  /// The readable entries; elements that are not objects are skipped.
  std::vector<StoredPlayer> Players;
  /// Why the file could not be read or parsed (the players are then empty); none on success.
  std::optional<std::string> Failure;
};

class StoredPlayers {
 public:
  explicit StoredPlayers(const std::filesystem::path& folder);

  const std::filesystem::path& Path() const { return m_path; }

  /// A missing or empty file holds no players.
  StoredPlayersRead Read() const;
  /// Appends one entry; refuses to write over a file that does not hold a JSON array.
  void Append(const std::string& name, const std::string& host) const;
  /// Removes the first entry whose address and name (missing counts as empty) both match; false
  /// when there is none (the file is then left as it is).
  bool Delete(const std::string& name, const std::string& host) const;

 private:
  std::filesystem::path m_path;
};

/// The add dialog's check: kIncompleteInputText for an empty name or address, kBadAddressText for
/// an address that Tools::IsIP refuses; none when the input is accepted (texts as typed).
std::optional<std::string> CheckNewPlayer(const std::string& name, const std::string& ip);
/// The stored address of a manually added player: `ip` + ":8890".
std::string ManualHost(const std::string& ip);

}  // namespace Castwell::Model
