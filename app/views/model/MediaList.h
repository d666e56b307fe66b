#pragma once
// The media list of the settings page: the entries of the document's "MediaInfoList", each with a
// private key that stays the same while rows move, and the editor's save and delete.
//
//   Castwell::Model::MediaList media;
//   media.Load(document);                       // one row per entry, in document order
//   auto edit = media.BeginEdit(media.At(0).Key);
//   edit.Pick("/storage/emulated/0/Movies/a.mp4");
//   media.Save(edit);
//   media.Move(2, 0);                           // a row dropped in a new place
//   media.WriteTo(document);                    // the apply: "Id" renumbered from 1
//
// Every entry keeps the keys it came with, in their order; a new entry gets "FilePath",
// "MediaType", "IsDefaultPlay", "Parameter". Threads: one thread at a time.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Castwell::Model {

/// The picker flag of the media editor.
inline constexpr char kPlayPathFlag[] = "playpath";

struct MediaEntry {
  uint64_t Key = 0;
  /// The entry as the document holds it (normally an object).
  nlohmann::ordered_json Value;

  /// "FilePath" as stored, empty when missing.
  std::string FilePath() const;
  /// The file name of the normalised "FilePath", as the row shows it.
  std::string FileName() const;
  bool IsDefaultPlay() const;
  std::string Parameter() const;
};

/// What the media editor holds for one entry, or for a new one (no Key).
struct MediaEdit {
  std::optional<uint64_t> Key;
  /// The full "FilePath" value; a picked file gives "#Path=" + its local path.
  std::string FilePath;
  /// The file name the editor shows.
  std::string Display;
  /// A file was picked since the editor opened.
  bool Picked = false;
  bool IsDefaultPlay = false;
  std::string Parameter;

  void Pick(const std::string& localPath);
};

class MediaList {
 public:
  /// Replaces the entries by the document's "MediaInfoList" (none when it is missing or not an
  /// array) and forgets queued deletions. False when the list was missing or not an array.
  bool Load(const nlohmann::ordered_json& document);

  size_t Count() const { return m_entries.size(); }
  const MediaEntry& At(size_t index) const { return m_entries.at(index); }
  /// The index of the entry with `key`; none when it is gone.
  std::optional<size_t> IndexOf(uint64_t key) const;

  /// The editor's start: an existing entry's values, or an empty new entry.
  MediaEdit BeginEdit(std::optional<uint64_t> key = std::nullopt) const;
  /// Writes the edit into its entry, or appends a new one. "MediaType" is decided anew only for
  /// a new entry, a picked file or an entry without one. Saving as default clears the flag of
  /// every other entry. False when the edited entry is gone.
  bool Save(const MediaEdit& edit);
  /// Removes the entry; a "FilePath" that names a player file (neither empty nor marked) is
  /// queued for deletion. False when it is gone.
  bool Delete(uint64_t key);
  /// Moves the entry at `from` to `to`, the others keeping their order.
  void Move(size_t from, size_t to);

  /// Player paths to delete at the next apply, in queue order (a path may stand twice).
  const std::vector<std::string>& PendingDeletions() const { return m_pendingDeletions; }
  void ClearPendingDeletions() { m_pendingDeletions.clear(); }

  /// Makes the entries, in row order and with "Id" = position + 1, the document's
  /// "MediaInfoList" (left out when the document had none and nothing was added).
  void WriteTo(nlohmann::ordered_json& document) const;

 private:
  std::vector<MediaEntry> m_entries;
  std::vector<std::string> m_pendingDeletions;
  uint64_t m_nextKey = 1;
  bool m_hadList = false;
};

/// The "MediaType" of a file path: Image for IsImg, Stream for IsStream, else Movie.
int MediaTypeOf(const std::string& filePath);

}  // namespace Castwell::Model
