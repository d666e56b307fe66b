/*
 * Acts as a media player behind RPC calls, with a JSON configuration held in memory and on disk,
 * and a play state, cycle mode, volume and current entry held in memory only. The constructor and
 * SetPlayerConfig both take in a document and derive cycle mode and volume from it, while player
 * commands touch just the in-memory state. The private helpers take no lock: public methods lock
 * m_mutex before using them, and since that mutex is not recursive, a locking method must not call
 * another one. Describe ties the methods to their RPC keys.
 */
#include <standin/PlayerDevice.h>

#include <charconv>
#include <stdexcept>

#include <app/proxy/MediaInfo.h>
#include <app/proxy/PlayerStateKeys.h>
#include <corvane/buffers/Utf8.h>
#include <corvane/buffers/serialization/FileContent.h>
#include <corvane/core/TypeBuilder.h>
#include <corvane/rpc/attributes/CorvaneRpcAttribute.h>
#include <standin/Editions.h>

namespace Castwell::Standin {

namespace {

using nlohmann::ordered_json;

// The prefixes are arrays rather than pointers because the code below takes their length as sizeof
// minus one for the closing null, which is 13 for kVolumePrefix.
constexpr char kCommandPrefix[] = "orvix-";
constexpr char kVolumePrefix[] = "orvix-volume-";
constexpr char kMarker[] = "#Path=";
constexpr int kMaxVolume = 100;

constexpr char kPlaying[] = "播放中";
constexpr char kPaused[] = "已暂停";
constexpr char kStopped[] = "已停止";
constexpr char kRepeatOne[] = "单个循环";
constexpr char kRepeatList[] = "列表循环";
constexpr char kPlayOnce[] = "单次播放";

/// The text after the last '/' or '\\'.
std::string LastComponent(const std::string& path) {
  // "media/clip.mp4" gives "clip.mp4", and a path that ends in a separator gives an empty text,
  // which callers have to expect.
  auto slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<int> ParseInt(std::string_view text) {
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops quietly at the first character it cannot use, so the end is compared too:
  // "60" is taken, "60x" is not. Numbers too large for an int are refused by the error code.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string EntryIdText(const ordered_json& entry) {
  auto id = entry.find("Id");
  if (id == entry.end()) return {};
  // A numeric Id 3 and a text Id "3" both come out as 3, so either form matches the command
  // "orvix-3".
  return id->is_string() ? id->get<std::string>() : id->dump();
}

/// "CycleType" counts from 1 in the document's dropdown order.
std::string CycleModeOf(const ordered_json& info) {
  auto cycle = info.find("CycleType");
  std::optional<int> value;
  if (cycle != info.end()) {
    value = cycle->is_number_integer() ? std::optional<int>(cycle->get<int>())
            : cycle->is_string()       ? ParseInt(cycle->get<std::string>())
                                       : std::nullopt;
  }
  if (value == 1) return kPlayOnce;
  if (value == 2) return kRepeatOne;
  // A value of 3, any other number, unreadable text and a missing key all mean list repeat.
  return kRepeatList;
}

}  // namespace

PlayerDevice::PlayerDevice(std::string edition, std::filesystem::path folder)
    : m_edition(std::move(edition)), m_folder(std::move(folder)), m_playState(kStopped) {
  std::filesystem::create_directories(m_folder);
  auto path = m_folder / kConfigFileName;
  if (std::filesystem::exists(path)) {
    m_config = ordered_json::parse(Corvane::ReadFileText(path));
    // Malformed text already throws in parse; this check adds valid JSON of another kind, such as
    // an array, so m_config is an object from here on.
    if (!m_config.is_object()) throw std::runtime_error(path.string() + " does not hold a JSON object");
  } else {
    m_config = SampleConfiguration(m_edition);
    for (const auto& name : SampleFiles(m_config)) {
      // A file already in the folder is kept, not overwritten with sample text.
      if (!std::filesystem::exists(m_folder / name))
        Corvane::ReplaceFileContent(m_folder / name, "sample media " + name);
    }
    // The document is written last. If a sample file fails, no PlayerConfig.json is left behind
    // and the next start comes through this branch again.
    Save();
  }
  ApplyConfiguredState();
}

void PlayerDevice::ApplyConfiguredState() {
  auto info = m_config.find("PlayerInfo");
  // Without a PlayerInfo object the current cycle mode and volume stay as they are.
  if (info == m_config.end() || !info->is_object()) return;
  m_cycleMode = CycleModeOf(*info);
  if (auto volume = info->find("Volume"); volume != info->end() && volume->is_number()) {
    // A Volume of 140 becomes 100 and -5 becomes 0, whereas a volume command outside the range is
    // refused.
    m_volume = std::clamp(volume->get<int>(), 0, kMaxVolume);
  }
}

// Puts an empty array in place of a missing or mistyped list, so even a read can change the
// document in memory; the change reaches the disk with the next Save. Don't hold the reference
// while m_config is replaced or gains keys.
ordered_json& PlayerDevice::MediaList() {
  auto list = m_config.find("MediaInfoList");
  if (list == m_config.end() || !list->is_array()) m_config["MediaInfoList"] = ordered_json::array();
  return m_config["MediaInfoList"];
}

std::string PlayerDevice::CurrentMediaName() {
  auto& list = MediaList();
  if (list.empty()) return "无媒体";
  // Keeps the index below inside the list, whatever its length is now.
  if (m_current >= list.size()) m_current = 0;
  const auto& entry = list[m_current];
  auto path = entry.is_object() ? entry.find("FilePath") : entry.end();
  return path != entry.end() && path->is_string() ? LastComponent(path->get<std::string>()) : "";
}

void PlayerDevice::Save() const {
  Corvane::ReplaceFileContent(m_folder / kConfigFileName, m_config.dump(2));
}

// Needs no lock, as m_edition is const.
std::string PlayerDevice::GetPlayerType() {
  return m_edition;
}

std::string PlayerDevice::GetMediaList() {
  std::lock_guard lock(m_mutex);
  const auto& list = MediaList();
  if (!IsMultiWindowEdition(m_edition)) return list.dump();
  ordered_json pairs = ordered_json::array();
  int window = 1;
  for (const auto& entry : list) {
    // Skipped entries use up no window number, so the labels run on without gaps. An entry that
    // has no Id gets its window number as one.
    if (!entry.is_object()) continue;
    auto path = entry.find("FilePath");
    std::string name =
        path != entry.end() && path->is_string() ? LastComponent(path->get<std::string>()) : "";
    pairs.push_back(ordered_json{{"Id", entry.value("Id", ordered_json(window))},
                                 {"Info", "窗口" + std::to_string(window) + "：" + name}});
    ++window;
  }
  return pairs.dump();
}

std::string PlayerDevice::GetDeviceState() {
  std::lock_guard lock(m_mutex);
  std::string media = CurrentMediaName();
  std::string update = std::string("更新模式：") + (m_updateMode ? "是" : "否");
  std::string volume = "音量大小：" + std::to_string(m_volume);
  // The two texts differ in their lines: the multi-window edition sends four and leaves out the
  // cycle mode, the others send five.
  if (IsMultiWindowEdition(m_edition)) {
    return "窗口1：" + media + "\n" + "状态：" + m_playState + "\n" + update + "\n" + volume;
  }
  return media + "\n" + m_playState + "\n" + "循环状态：" + m_cycleMode + "\n" + update + "\n" + volume;
}

std::string PlayerDevice::GetPlayerConfig() {
  std::lock_guard lock(m_mutex);
  return m_config.dump();
}

std::string PlayerDevice::SetPlayerConfig(const std::string& json) {
  std::lock_guard lock(m_mutex);
  // Cleared ahead of the checks, so a cancel or a rejected document ends update mode as well.
  m_updateMode = false;
  if (json.empty()) return {};
  // With exceptions off, bad syntax yields a discarded value, and one error covers that and
  // non-objects. m_config is still untouched at this point.
  auto document = ordered_json::parse(json, nullptr, false);
  if (document.is_discarded() || !document.is_object()) throw std::runtime_error("配置不是JSON对象");
  // A pushed file arrives under its bare name; the marker then gives way to that name.
  auto resolve = [&](ordered_json& value) {
    if (!value.is_string()) return;
    auto text = value.get<std::string>();
    if (!text.starts_with(kMarker)) return;
    auto name = LastComponent(text.substr(sizeof(kMarker) - 1));
    // "#Path=C:\clips\a.mp4" becomes "a.mp4" if that file is in the folder; otherwise the marked
    // text stays.
    if (!name.empty() && std::filesystem::is_regular_file(m_folder / name)) value = name;
  };
  if (auto info = document.find("PlayerInfo"); info != document.end() && info->is_object()) {
    if (auto path = info->find("DefaultPlayPath"); path != info->end()) resolve(*path);
  }
  if (auto list = document.find("MediaInfoList"); list != document.end() && list->is_array()) {
    for (auto& entry : *list) {
      if (!entry.is_object()) continue;
      if (auto path = entry.find("FilePath"); path != entry.end()) resolve(*path);
    }
  }
  m_config = std::move(document);
  // The old index belonged to the old list. The play state carries over unchanged.
  m_current = 0;
  ApplyConfiguredState();
  Save();
  return {};
}

// Choosing an entry also starts it, even from pause or stop. The caller makes sure the index is
// inside the list.
void PlayerDevice::SwitchTo(size_t index) {
  m_current = index;
  m_playState = kPlaying;
}

void PlayerDevice::SetMessageToPlayer(const std::string& message) {
  std::lock_guard lock(m_mutex);
  auto& list = MediaList();
  size_t count = list.size();
  if (message == "orvix-play") {
    m_playState = kPlaying;
  } else if (message == "orvix-pause") {
    m_playState = kPaused;
  } else if (message == "orvix-stop") {
    m_playState = kStopped;
  } else if (message == "orvix-next") {
    // An empty list makes this a no-op and keeps the remainder from dividing by zero. From the
    // last of four entries, (3 + 1) % 4 leads back to 0.
    if (count > 0) SwitchTo((m_current + 1) % count);
  } else if (message == "orvix-prior") {
    // Adding count first keeps the unsigned index from dropping below zero: from entry 0 of 4, (0
    // + 4 - 1) % 4 is 3.
    if (count > 0) SwitchTo((m_current + count - 1) % count);
  } else if (message == "orvix-loop") {
    m_cycleMode = kRepeatOne;
  } else if (message == "orvix-once") {
    m_cycleMode = kPlayOnce;
  } else if (message == "orvix-listloop") {
    // Must come before the general prefix test, which would take "orvix-volume-60" for a media Id
    // "volume-60".
    m_cycleMode = kRepeatList;
  } else if (message.starts_with(kVolumePrefix)) {
    auto volume = ParseInt(std::string_view(message).substr(sizeof(kVolumePrefix) - 1));
    if (!volume || *volume < 0 || *volume > kMaxVolume) throw std::runtime_error("音量无效：" + message);
    m_volume = *volume;
  } else if (message.starts_with(kCommandPrefix)) {
    auto id = message.substr(sizeof(kCommandPrefix) - 1);
    for (size_t i = 0; i < count; ++i) {
      // The first entry with the Id wins if several share it. In the sample list "orvix-2" selects
      // index 1, poster.jpg.
      if (list[i].is_object() && EntryIdText(list[i]) == id) return SwitchTo(i);
    }
    throw std::runtime_error("没有这个媒体：" + Corvane::Utf8::Decode(id));
  } else {
    throw std::runtime_error("未知命令：" + Corvane::Utf8::Decode(message));
  }
}

void PlayerDevice::EnterUpdateMode() {
  std::lock_guard lock(m_mutex);
  // Just a flag: the other methods go on working while it is set, and GetDeviceState reports it.
  m_updateMode = true;
}

bool PlayerDevice::InUpdateMode() const {
  std::lock_guard lock(m_mutex);
  return m_updateMode;
}

std::string PlayerDevice::DeleteFileByFileName(const std::string& fileName) {
  // Only the name counts, so no path from the peer leads out of the folder.
  auto name = LastComponent(fileName);
  // "." and ".." have no separator and so survive LastComponent. The configuration file is refused
  // because the device loads it at its next start.
  if (name.empty() || name == "." || name == ".." || name == kConfigFileName) return "拒绝删除";
  std::lock_guard lock(m_mutex);
  auto path = m_folder / name;
  // symlink_status looks at a link itself, so a link is removed without touching its target, even
  // when that target is gone. Directories are refused.
  auto status = std::filesystem::symlink_status(path);
  if (!std::filesystem::is_regular_file(status) && !std::filesystem::is_symlink(status)) return "文件不存在";
  std::filesystem::remove(path);
  return "已删除";
}

void PlayerDevice::ClearMedialibrary() {
  std::lock_guard lock(m_mutex);
  // Empties the list only; the media files and the other keys, DefaultPlayPath among them, remain.
  MediaList() = ordered_json::array();
  m_current = 0;
  Save();
}

// A new remote method has to be added here with its key. InUpdateMode and Folder are not
// registered and serve callers in this process.
void PlayerDevice::Describe(Corvane::TypeBuilder<PlayerDevice>& type) {
  using Corvane::CorvaneRpcAttribute;
  namespace Keys = RpcProxy::PlayerStateKeys;
  type.Name("PlayerState");
  type.Method("GetPlayerType", &PlayerDevice::GetPlayerType).With(CorvaneRpcAttribute{Keys::GetPlayerType});
  type.Method("GetMediaList", &PlayerDevice::GetMediaList).With(CorvaneRpcAttribute{Keys::GetMediaList});
  type.Method("GetDeviceState", &PlayerDevice::GetDeviceState)
      .With(CorvaneRpcAttribute{Keys::GetDeviceState});
  type.Method("GetPlayerConfig", &PlayerDevice::GetPlayerConfig)
      .With(CorvaneRpcAttribute{Keys::GetPlayerConfig});
  type.Method("SetPlayerConfig", &PlayerDevice::SetPlayerConfig, {"json"})
      .With(CorvaneRpcAttribute{Keys::SetPlayerConfig});
  type.Method("SetMessageToPlayer", &PlayerDevice::SetMessageToPlayer, {"message"})
      .With(CorvaneRpcAttribute{Keys::SetMessageToPlayer});
  type.Method("EnterUpdateMode", &PlayerDevice::EnterUpdateMode)
      .With(CorvaneRpcAttribute{Keys::EnterUpdateMode});
  type.Method("DeleteFileByFileName", &PlayerDevice::DeleteFileByFileName, {"fileName"})
      .With(CorvaneRpcAttribute{Keys::DeleteFileByFileName});
  type.Method("ClearMedialibrary", &PlayerDevice::ClearMedialibrary)
      .With(CorvaneRpcAttribute{Keys::ClearMedialibrary});
}

}  // namespace Castwell::Standin
