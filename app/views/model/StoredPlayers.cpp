#include <app/views/model/StoredPlayers.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace Castwell {

namespace {

using Json = nlohmann::ordered_json;

/// The file's array; an empty one when the file is missing or empty.
Json Load(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return Json::array();
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("无法读取 " + path.filename().string());
  std::stringstream text;
  text << in.rdbuf();
  if (text.str().empty()) return Json::array();
  Json document = Json::parse(text.str());  // throws on malformed text, before anything is written
  if (!document.is_array()) throw std::runtime_error(path.filename().string() + " 不是 JSON 数组");
  return document;
}

void Save(const std::filesystem::path& path, const Json& document) {
  std::filesystem::create_directories(path.parent_path());
  const auto temporary = std::filesystem::path(path).concat(".new");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << document.dump(2, ' ', false, Json::error_handler_t::replace);
    if (!out.flush()) throw std::runtime_error("无法写入 " + path.filename().string());
  }
  std::filesystem::rename(temporary, path);
}

std::string TextMember(const Json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  return found->is_string() ? found->get<std::string>() : found->dump();
}

}  // namespace

std::vector<StoredPlayer> StoredPlayers::Read(int* skipped) const {
  std::vector<StoredPlayer> players;
  int left = 0;
  for (const Json& element : Load(m_path)) {
    if (!element.is_object()) {
      ++left;
      continue;
    }
    players.push_back({TextMember(element, "PlayerName"), TextMember(element, "PlayerHost")});
  }
  if (skipped) *skipped = left;
  return players;
}

void StoredPlayers::Append(const StoredPlayer& player) const {
  Json document = Load(m_path);
  Json entry = Json::object();
  entry["PlayerName"] = player.PlayerName;
  entry["PlayerHost"] = player.PlayerHost;
  document.push_back(std::move(entry));
  Save(m_path, document);
}

bool StoredPlayers::Remove(const StoredPlayer& player) const {
  Json document = Load(m_path);
  for (auto it = document.begin(); it != document.end(); ++it) {
    if (it->is_object() && TextMember(*it, "PlayerHost") == player.PlayerHost &&
        TextMember(*it, "PlayerName") == player.PlayerName) {
      document.erase(it);
      Save(m_path, document);
      return true;
    }
  }
  return false;
}

}  // namespace Castwell
