/*
 * Keeps the editable copy of the document's media list. Load copies the entries in and gives each
 * a key, BeginEdit and Save carry one entry through the editor, and WriteTo puts the list back
 * with fresh "Id" values. Entries are found by key, since Move and Delete change their indexes.
 * Delete also queues player paths, which stay queued until they are cleared or the next Load.
 */
#include <app/views/model/MediaList.h>

#include <algorithm>

#include <app/proxy/MediaInfo.h>
#include <app/views/model/ConfigPanel.h>
#include <app/views/model/JsonReaders.h>
#include <app/views/model/Tools.h>

namespace Castwell::Model {

namespace {

using nlohmann::ordered_json;

// An entry that is no object also gives the empty text, because Member returns null for it.
std::string TextMember(const ordered_json& entry, const char* key) {
  const ordered_json* value = Member(entry, key);
  return value == nullptr ? std::string() : ReadText(*value);
}

}  // namespace

std::string MediaEntry::FilePath() const {
  return TextMember(Value, "FilePath");
}

std::string MediaEntry::FileName() const {
  return Tools::FileNameOf(Tools::FormatAssetPath(FilePath()));
}

bool MediaEntry::IsDefaultPlay() const {
  const ordered_json* value = Member(Value, "IsDefaultPlay");
  // A flag that cannot be read as a boolean counts as not default.
  return value != nullptr && ReadBoolean(*value).value_or(false);
}

std::string MediaEntry::Parameter() const {
  return TextMember(Value, "Parameter");
}

// The prefix keeps Delete from queuing the path as a player file, and Picked makes Save decide
// "MediaType" anew.
void MediaEdit::Pick(const std::string& localPath) {
  FilePath = kMarkedPathPrefix + localPath;
  Display = Tools::FileNameOf(localPath);
  Picked = true;
}

int MediaTypeOf(const std::string& filePath) {
  // The image test wins over the stream test; Movie takes whatever neither accepts.
  if (Tools::IsImg(filePath)) return static_cast<int>(RpcProxy::MediaType::Image);
  if (Tools::IsStream(filePath)) return static_cast<int>(RpcProxy::MediaType::Stream);
  return static_cast<int>(RpcProxy::MediaType::Movie);
}

// m_nextKey is not reset, so keys from before a Load match no new entry: saving an edit opened
// earlier returns false instead of changing a different row.
bool MediaList::Load(const ordered_json& document) {
  m_entries.clear();
  m_pendingDeletions.clear();
  const ordered_json* list = Member(document, "MediaInfoList");
  m_hadList = list != nullptr && list->is_array();
  if (!m_hadList) return false;
  for (const auto& entry : *list) m_entries.push_back({m_nextKey++, entry});
  return true;
}

std::optional<size_t> MediaList::IndexOf(uint64_t key) const {
  auto found =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const MediaEntry& e) { return e.Key == key; });
  if (found == m_entries.end()) return std::nullopt;
  return static_cast<size_t>(found - m_entries.begin());
}

MediaEdit MediaList::BeginEdit(std::optional<uint64_t> key) const {
  MediaEdit edit;
  if (!key) return edit;
  auto index = IndexOf(*key);
  // A key that is gone gives an edit without a Key, which Save would append as a new entry.
  if (!index) return edit;
  const auto& entry = m_entries[*index];
  edit.Key = key;
  edit.FilePath = entry.FilePath();
  edit.Display = entry.FileName();
  edit.IsDefaultPlay = entry.IsDefaultPlay();
  edit.Parameter = entry.Parameter();
  return edit;
}

bool MediaList::Save(const MediaEdit& edit) {
  MediaEntry* entry = nullptr;
  if (edit.Key) {
    auto index = IndexOf(*edit.Key);
    if (!index) return false;
    entry = &m_entries[*index];
    // Assigning a member by name throws on a JSON value such as a number or an array, so such an
    // entry is replaced by an empty object.
    if (!entry->Value.is_object()) entry->Value = ordered_json::object();
  } else {
    m_entries.push_back({m_nextKey++, ordered_json::object()});
    entry = &m_entries.back();
  }
  // An edit of only the flag or the parameter keeps the type the document gave.
  bool decideType = !edit.Key || edit.Picked || Member(entry->Value, "MediaType") == nullptr;
  entry->Value["FilePath"] = edit.FilePath;
  if (decideType) entry->Value["MediaType"] = MediaTypeOf(edit.FilePath);
  entry->Value["IsDefaultPlay"] = edit.IsDefaultPlay;
  entry->Value["Parameter"] = edit.Parameter;
  // Entries that lacked the flag receive it as false. Saving with the flag off leaves the others
  // alone, so the list may have no default.
  if (edit.IsDefaultPlay) {
    uint64_t saved = entry->Key;
    for (auto& other : m_entries) {
      if (other.Key != saved && other.Value.is_object()) other.Value["IsDefaultPlay"] = false;
    }
  }
  return true;
}

bool MediaList::Delete(uint64_t key) {
  auto index = IndexOf(key);
  if (!index) return false;
  // Copied before the erase, which destroys the entry.
  std::string path = m_entries[*index].FilePath();
  m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(*index));
  if (!path.empty() && !path.starts_with(kMarkedPathPrefix)) m_pendingDeletions.push_back(path);
  return true;
}

void MediaList::Move(size_t from, size_t to) {
  if (from >= m_entries.size() || to >= m_entries.size() || from == to) return;
  auto first = m_entries.begin();
  // Only the span between the two places rotates by one. With rows 1 2 3 4, Move(0, 2) gives 2 3 1
  // 4 and Move(2, 0) gives 3 1 2 4.
  if (from < to) {
    std::rotate(first + static_cast<std::ptrdiff_t>(from), first + static_cast<std::ptrdiff_t>(from) + 1,
                first + static_cast<std::ptrdiff_t>(to) + 1);
  } else {
    std::rotate(first + static_cast<std::ptrdiff_t>(to), first + static_cast<std::ptrdiff_t>(from),
                first + static_cast<std::ptrdiff_t>(from) + 1);
  }
}

void MediaList::WriteTo(ordered_json& document) const {
  // A list that was loaded and then emptied still gets written, as an empty array, so the
  // deletions reach the document.
  if (!m_hadList && m_entries.empty()) return;
  ordered_json list = ordered_json::array();
  int id = 1;
  for (const auto& entry : m_entries) {
    ordered_json value = entry.Value;
    if (value.is_object()) value["Id"] = id;
    // Counts entries that are no objects too, so "Id" stays equal to the position plus 1.
    ++id;
    list.push_back(std::move(value));
  }
  if (!document.is_object()) document = ordered_json::object();
  document["MediaInfoList"] = std::move(list);
}

}  // namespace Castwell::Model
