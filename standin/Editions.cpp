/*
 * Builds the sample configuration document of each player edition and answers which type texts
 * count as editions. SampleConfiguration joins an edition's PlayerInfo with the window block,
 * where the edition has one, and the media list common to all. SampleFiles goes the other way and
 * pulls the local file names out of such a document; PlayerDevice uses both when its folder holds
 * no configuration yet. Nothing here keeps state apart from one constant list.
 */
#include <standin/Editions.h>

#include <algorithm>

#include <app/proxy/MediaInfo.h>

namespace Castwell::Standin {

namespace {

using nlohmann::ordered_json;

// ordered_json keeps the keys in the order they are inserted, so this order is also the one in the
// saved text. The media type is stored as its number.
ordered_json Entry(int id, const char* path, RpcProxy::MediaType type, bool isDefault,
                   const char* parameter) {
  ordered_json entry = ordered_json::object();
  entry["Id"] = id;
  entry["FilePath"] = path;
  entry["MediaType"] = static_cast<int>(type);
  entry["IsDefaultPlay"] = isDefault;
  entry["Parameter"] = parameter;
  return entry;
}

ordered_json SampleMedia() {
  return ordered_json::array({
      Entry(1, "intro.mp4", RpcProxy::MediaType::Movie, true, ""),
      Entry(2, "poster.jpg", RpcProxy::MediaType::Image, false, "duration=10"),
      Entry(3, "rtsp://camera.local/live", RpcProxy::MediaType::Stream, false, ""),
      Entry(4, "capture:0", RpcProxy::MediaType::Capture, false, "device=0"),
  });
}

ordered_json Window() {
  return ordered_json{{"X", "0"}, {"Y", "0"}, {"W", "1920"}, {"H", "1080"}, {"TopMost", true}};
}

// The samples mix numbers and text for the same key: CycleType is the number 3 here and the text
// "1" in SeamraInfo. PlayerDevice reads both forms; 3 becomes its list repeat and "1" its
// play-once mode.
ordered_json OrvixInfo() {
  return ordered_json{{"SocketType", 1}, {"ReceivePort", "9000"}, {"DefaultPlayPath", "intro.mp4"},
                      {"Volume", 60},    {"CycleType", 3},        {"IsEnableKeyboardControl", true},
                      {"IsFill", 0},     {"Language", "zh-CN"}};
}

ordered_json SeamraInfo() {
  return ordered_json{{"VideoApi", 1},      {"SyncPlayType", "2"},   {"SyncBroadcastPort", "9100"},
                      {"ToleranceMs", 40},  {"ReceivePort", "9000"}, {"DefaultPlayPath", "intro.mp4"},
                      {"Volume", 45},       {"CycleType", "1"},      {"ScaleMode", 0},
                      {"Language", "zh-CN"}};
}

ordered_json TapwellInfo() {
  return ordered_json{{"SocketType", "0"},    {"ReceivePort", "9000"}, {"DefaultPlayPath", "intro.mp4"},
                      {"Volume", 80},         {"CycleType", 2},        {"ScaleMode", 1},
                      {"ViewOrientation", 0}, {"Language", "zh-CN"}};
}

}  // namespace

const std::vector<std::string>& EditionTypes() {
  // Built once, on the first call, so the returned reference stays valid for later callers.
  static const std::vector<std::string> types = {RpcProxy::kOrvixPlayerType, RpcProxy::kSeamraPlayerType,
                                                 RpcProxy::kTapwellPlayerType,
                                                 RpcProxy::kMultiWindowsSeamraPlayerType};
  return types;
}

bool IsEdition(std::string_view type) {
  const auto& types = EditionTypes();
  return std::find(types.begin(), types.end(), type) != types.end();
}

bool IsMultiWindowEdition(std::string_view type) {
  return type == RpcProxy::kMultiWindowsSeamraPlayerType;
}

ordered_json SampleConfiguration(std::string_view type) {
  ordered_json document = ordered_json::object();
  if (type == RpcProxy::kOrvixPlayerType) {
    document["PlayerInfo"] = OrvixInfo();
    document["WindowInfo"] = Window();
  } else if (type == RpcProxy::kSeamraPlayerType || IsMultiWindowEdition(type)) {
    document["PlayerInfo"] = SeamraInfo();
    document["WindowInfo"] = Window();
  } else {
    // Any type not matched above lands here, an unknown text included, so callers that care check
    // IsEdition first. This document has no WindowInfo.
    document["PlayerInfo"] = TapwellInfo();
  }
  document["MediaInfoList"] = SampleMedia();
  document["Revision"] = 1;
  return document;
}

std::vector<std::string> SampleFiles(const ordered_json& configuration) {
  std::vector<std::string> files;
  auto add = [&](const ordered_json& value) {
    if (!value.is_string()) return;
    auto name = value.get<std::string>();
    bool isLocal = name.find(':') == std::string::npos && name.find('/') == std::string::npos;
    // The default play path usually repeats a list entry, so duplicates are dropped. The samples
    // give intro.mp4 and poster.jpg, each once.
    if (isLocal && !name.empty() && std::find(files.begin(), files.end(), name) == files.end()) {
      files.push_back(name);
    }
  };
  if (auto info = configuration.find("PlayerInfo"); info != configuration.end() && info->is_object()) {
    if (auto path = info->find("DefaultPlayPath"); path != info->end()) add(*path);
  }
  if (auto list = configuration.find("MediaInfoList"); list != configuration.end() && list->is_array()) {
    for (const auto& entry : *list) {
      if (auto path = entry.find("FilePath"); entry.is_object() && path != entry.end()) add(*path);
    }
  }
  return files;
}

}  // namespace Castwell::Standin
