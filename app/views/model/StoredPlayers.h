#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace Castwell {

/// One manually added player as "PlayerList.json" keeps it.
struct StoredPlayer {
  std::string PlayerName;
  std::string PlayerHost;
};

/// The file of manually added players: an indented JSON array of {"PlayerName", "PlayerHost"}
/// objects in the order they were added, UTF-8 without a byte-order mark. Every change rewrites
/// the file whole through a new file that replaces it, and a file that does not parse is never
/// overwritten. Failures throw std::runtime_error with their message.
class StoredPlayers {
 public:
  static constexpr const char* kFileName = "PlayerList.json";

  explicit StoredPlayers(std::filesystem::path dataDir) : m_path(std::move(dataDir) / kFileName) {}

  /// The stored players; a missing or empty file holds none. Elements that are not objects are
  /// skipped; a missing member reads as empty text. `skipped` counts the elements left out.
  std::vector<StoredPlayer> Read(int* skipped = nullptr) const;
  /// Appends one player.
  void Append(const StoredPlayer& player) const;
  /// Removes the first entry whose address and name both match; false when there is none.
  bool Remove(const StoredPlayer& player) const;

  const std::filesystem::path& Path() const { return m_path; }

 private:
  std::filesystem::path m_path;
};

}  // namespace Castwell
