/*
 * Keeps the manually added players in one JSON file and turns it into rows for a list. Each
 * operation loads the whole array afresh, so nothing is cached between calls; Append and Delete
 * change that copy in memory and hand it to Store. Read turns a failure into text in its result,
 * while the other two let it throw. CheckNewPlayer and ManualHost work on text alone and never
 * touch the file.
 */
#include <app/views/model/StoredPlayers.h>

#include <stdexcept>

#include <app/proxy/PlayerDefaults.h>
#include <app/views/model/JsonReaders.h>
#include <app/views/model/Tools.h>
#include <corvane/buffers/serialization/FileContent.h>
#include <nlohmann/json.hpp>

namespace Castwell::Model {

namespace {

using nlohmann::ordered_json;

constexpr int kIndent = 2;

/// The stored array; an empty array for a missing or empty file. Throws with a readable text
/// for a file that cannot be read or is not a JSON array.
ordered_json Load(const std::filesystem::path& path) {
  if (!std::filesystem::exists(path)) return ordered_json::array();
  std::string text = Corvane::ReadFileText(path);
  if (text.empty()) return ordered_json::array();
  // With exceptions off, malformed text comes back as a discarded value, so it and valid JSON of
  // another kind share one error.
  auto array = ordered_json::parse(text, nullptr, false);
  if (array.is_discarded() || !array.is_array()) {
    throw std::runtime_error(path.filename().string() + " 不是有效的播放器列表");
  }
  return array;
}

void Store(const std::filesystem::path& path, const ordered_json& array) {
  std::filesystem::create_directories(path.parent_path());
  // The replace handler writes U+FFFD for invalid UTF-8, where the default would throw and the
  // change would be lost.
  Corvane::ReplaceFileContent(path, array.dump(kIndent, ' ', false, ordered_json::error_handler_t::replace));
}

std::string TextOf(const ordered_json& entry, const char* key) {
  const ordered_json* value = Member(entry, key);
  return value == nullptr ? std::string() : ReadText(*value);
}

}  // namespace

StoredPlayers::StoredPlayers(const std::filesystem::path& folder) : m_path(folder / kPlayerListFileName) {}

StoredPlayersRead StoredPlayers::Read() const {
  StoredPlayersRead read;
  try {
    for (const auto& entry : Load(m_path)) {
      if (entry.is_object())
        read.Players.push_back({TextOf(entry, "PlayerName"), TextOf(entry, "PlayerHost")});
    }
  } catch (const std::exception& error) {
    // Drops rows gathered before the failure, so a caller never sees a partial list next to an
    // error.
    read.Players.clear();
    read.Failure = error.what();
  }
  return read;
}

void StoredPlayers::Append(const std::string& name, const std::string& host) const {
  ordered_json array = Load(m_path);
  array.push_back(ordered_json{{"PlayerName", name}, {"PlayerHost", host}});
  Store(m_path, array);
}

bool StoredPlayers::Delete(const std::string& name, const std::string& host) const {
  ordered_json array = Load(m_path);
  for (auto entry = array.begin(); entry != array.end(); ++entry) {
    if (entry->is_object() && TextOf(*entry, "PlayerHost") == host && TextOf(*entry, "PlayerName") == name) {
      // Erasing invalidates the loop's iterator, so the method must return without advancing it; a
      // duplicate further on stays.
      array.erase(entry);
      Store(m_path, array);
      return true;
    }
  }
  return false;
}

std::optional<std::string> CheckNewPlayer(const std::string& name, const std::string& ip) {
  if (name.empty() || ip.empty()) return kIncompleteInputText;
  if (!Tools::IsIP(ip)) return kBadAddressText;
  return std::nullopt;
}

std::string ManualHost(const std::string& ip) {
  return ip + ":" + std::to_string(kManualPlayerPort);
}

}  // namespace Castwell::Model
