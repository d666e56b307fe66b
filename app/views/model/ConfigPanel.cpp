/*
 * Builds the row table of a settings panel, fills it from the player's JSON document and writes it
 * back. The panel kind fixes the rows at construction. Init resets them and gives each its JSON
 * value through Fill, the setters change one row and mark it, and Pack writes the rows that
 * Writable lets through, converted by Collect. Fill and Collect mirror each other per RowKind, so
 * a change to one needs the matching change in the other. Row indexes stay valid for the panel's
 * whole life, because the table is not resized after construction.
 */
#include <app/views/model/ConfigPanel.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

#include <app/proxy/MediaInfo.h>
#include <app/views/model/JsonReaders.h>
#include <app/views/model/Tools.h>

namespace Castwell::Model {

namespace {

using nlohmann::ordered_json;

constexpr char kPlayerInfo[] = "PlayerInfo";
constexpr char kWindowInfo[] = "WindowInfo";

// An option's position is the number the document stores (one less for the cycle types), so
// reordering an array or inserting into it changes what existing documents mean. A stored
// SocketType of 1 shows "TCP".
constexpr std::array<const char*, 2> kSocketTypes = {"UDP", "TCP"};
// In the order of the cycle modes of the device state.
constexpr std::array<const char*, 3> kCycleTypes = {"单个循环", "列表循环", "单次播放"};
// "否" has to stay first: Fill maps false to index 0 and Collect writes the index unchanged.
constexpr std::array<const char*, 2> kYesNo = {"否", "是"};
constexpr std::array<const char*, 3> kVideoApis = {"自动", "硬件加速", "软件渲染"};
constexpr std::array<const char*, 3> kSyncPlayTypes = {"不同步", "主机", "从机"};
constexpr std::array<const char*, 3> kScaleModes = {"拉伸填充", "保持比例", "原始大小"};
constexpr std::array<const char*, 4> kOrientations = {"横屏", "竖屏", "横屏翻转", "竖屏翻转"};

ConfigRow Row(const char* key, const char* label, RowKind kind, std::span<const char* const> options = {},
              const char* section = kPlayerInfo) {
  ConfigRow row;
  row.Section = section;
  row.Key = key;
  row.Label = label;
  row.Kind = kind;
  row.Options.assign(options.begin(), options.end());
  return row;
}

std::vector<ConfigRow> WindowRows() {
  return {Row("X", "窗口 X", RowKind::Text, {}, kWindowInfo),
          Row("Y", "窗口 Y", RowKind::Text, {}, kWindowInfo),
          Row("W", "窗口宽度", RowKind::Text, {}, kWindowInfo),
          Row("H", "窗口高度", RowKind::Text, {}, kWindowInfo)};
}

// The order of the rows is the order in which Init reports failures and Pack writes keys. Rows
// shared by several panels are built once above the switch, so an edit there reaches each panel
// that lists them.
std::vector<ConfigRow> RowsOf(PanelKind kind) {
  ConfigRow socketType = Row("SocketType", "通信方式", RowKind::ParsedDropdown, kSocketTypes);
  ConfigRow receivePort = Row("ReceivePort", "接收端口", RowKind::Text);
  ConfigRow playPath = Row("DefaultPlayPath", "默认播放文件", RowKind::PlayPath);
  ConfigRow volume = Row("Volume", "音量", RowKind::Volume);
  ConfigRow cycleType = Row("CycleType", "循环方式", RowKind::CycleDropdown, kCycleTypes);
  ConfigRow scaleMode = Row("ScaleMode", "缩放方式", RowKind::ParsedDropdown, kScaleModes);
  std::vector<ConfigRow> rows;
  switch (kind) {
    case PanelKind::Orvix:
      rows = {socketType,
              receivePort,
              playPath,
              volume,
              cycleType,
              Row("IsEnableKeyboardControl", "键盘控制", RowKind::BooleanDropdown, kYesNo),
              Row("IsFill", "铺满窗口", RowKind::BooleanDropdown, kYesNo)};
      break;
    case PanelKind::Seamra:
      rows = {Row("VideoApi", "视频接口", RowKind::ParsedDropdown, kVideoApis),
              Row("SyncPlayType", "同步方式", RowKind::ParsedDropdown, kSyncPlayTypes),
              Row("SyncBroadcastPort", "同步广播端口", RowKind::Text),
              Row("ToleranceMs", "同步容差（毫秒）", RowKind::Text),
              receivePort,
              playPath,
              volume,
              cycleType,
              scaleMode};
      break;
    // Returns directly, so this panel skips the window rows appended below and Pack does not
    // require a "WindowInfo" section for it.
    case PanelKind::Tapwell:
      return {socketType,
              receivePort,
              playPath,
              volume,
              cycleType,
              scaleMode,
              Row("ViewOrientation", "画面方向", RowKind::ParsedDropdown, kOrientations)};
  }
  // The window rows come last, so Pack has already handled the "PlayerInfo" rows when it finds
  // "WindowInfo" missing.
  auto window = WindowRows();
  rows.insert(rows.end(), window.begin(), window.end());
  return rows;
}

/// A fresh row with the document's reading undone.
void Reset(ConfigRow& row) {
  // Fill accepts a missing boolean without a failure, so the row needs a valid start: it shows "否"
  // and Pack writes 0. The other dropdowns start at -1, no option chosen.
  row.Index = row.Kind == RowKind::BooleanDropdown ? 0 : -1;
  row.Text.clear();
  row.Volume = 0;
  row.Display.clear();
  row.Failed = row.OutOfRange = row.Changed = false;
}

}  // namespace

std::optional<PanelKind> PanelKindFor(std::string_view typeText) {
  auto type = RpcProxy::PlayerTypeFromText(typeText);
  if (!type) return std::nullopt;
  switch (*type) {
    case RpcProxy::PlayerType::orvixplayer:
      return PanelKind::Orvix;
    case RpcProxy::PlayerType::seamraplayer:
      return PanelKind::Seamra;
    case RpcProxy::PlayerType::tapwellplayer:
      return PanelKind::Tapwell;
  }
  return std::nullopt;
}

ConfigPanel::ConfigPanel(PanelKind kind) : m_kind(kind), m_rows(RowsOf(kind)) {
  for (auto& row : m_rows) Reset(row);
}

// The section has to match as well: a window row is found only when "WindowInfo" is passed. A miss
// gives m_rows.size(), which the setters reject, so passing an unchecked result on to them changes
// nothing.
size_t ConfigPanel::RowOf(std::string_view key, std::string_view section) const {
  auto found = std::find_if(m_rows.begin(), m_rows.end(),
                            [&](const ConfigRow& row) { return row.Key == key && row.Section == section; });
  return static_cast<size_t>(found - m_rows.begin());
}

// Calling this again drops the user's edits, since Reset also clears Changed. A failing row does
// not stop the ones after it.
std::vector<std::string> ConfigPanel::Init(const ordered_json& document) {
  std::vector<std::string> failures;
  const ordered_json* info = Member(document, kPlayerInfo);
  const bool hasInfo = info != nullptr && info->is_object();
  for (auto& row : m_rows) {
    Reset(row);
    // Nothing is read without the player's own section; then a missing "WindowInfo" leaves
    // only the window rows empty.
    if (!hasInfo) continue;
    const ordered_json* section = Member(document, row.Section);
    if (section == nullptr || !section->is_object()) continue;
    if (auto failure = Fill(row, Member(*section, row.Key))) failures.push_back(*failure);
  }
  return failures;
}

// Expects a row that was just reset, because it sets only the fields of the row's kind. A returned
// message goes with Failed, which keeps Pack off the document's value; a number out of range sets
// OutOfRange alone and gives no message.
std::optional<std::string> ConfigPanel::Fill(ConfigRow& row, const ordered_json* value) {
  auto fail = [&](const std::string& message) -> std::optional<std::string> {
    row.Failed = true;
    return message;
  };
  // A JSON null counts as a missing key. That is a failure for integer dropdowns and the play
  // path; the other kinds keep their reset value.
  bool missing = value == nullptr || value->is_null();
  switch (row.Kind) {
    case RowKind::ParsedDropdown:
    case RowKind::CycleDropdown: {
      if (missing) return fail("缺少 " + row.Key);
      auto number = ReadInteger(*value);
      if (!number) return fail(row.Key + " 不是整数：" + ReadText(*value));
      // For a CycleDropdown a stored 3 becomes index 2, "单次播放", while a stored 0 becomes -1 and is
      // out of range.
      int64_t index = *number - (row.Kind == RowKind::CycleDropdown ? 1 : 0);
      row.OutOfRange = index < 0 || index >= static_cast<int64_t>(row.Options.size());
      // The range is checked on the 64-bit value before the cast, so a huge number cannot wrap
      // into a valid index.
      row.Index = row.OutOfRange ? -1 : static_cast<int>(index);
      return std::nullopt;
    }
    case RowKind::BooleanDropdown: {
      if (missing) return std::nullopt;
      auto flag = ReadBoolean(*value);
      if (!flag) return fail(row.Key + " 不是布尔值：" + ReadText(*value));
      row.Index = *flag ? 1 : 0;
      return std::nullopt;
    }
    case RowKind::Text:
      if (!missing) row.Text = ReadText(*value);
      return std::nullopt;
    case RowKind::Volume: {
      if (missing) return std::nullopt;
      auto number = ReadWholeNumber(*value);
      if (!number) return fail(row.Key + " 不是数字：" + ReadText(*value));
      row.OutOfRange = *number < 0 || *number > kMaxVolume;
      // The clamped value only serves the slider: a stored 150 shows as 100, but OutOfRange keeps
      // Pack from writing 100 until SetVolume marks the row.
      row.Volume = static_cast<int>(std::clamp<int64_t>(*number, 0, kMaxVolume));
      return std::nullopt;
    }
    case RowKind::PlayPath:
      if (missing) return fail("缺少 " + row.Key);
      // Normalised for display only: the value goes back as it came unless a file is picked.
      row.Text = ReadText(*value);
      row.Display = Tools::FileNameOf(Tools::FormatAssetPath(row.Text));
      return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::string> ConfigPanel::Pack(ordered_json& document) const {
  for (const auto& row : m_rows) {
    ordered_json* section = Member(document, row.Section);
    // Tested before Writable, so a missing section is an error even when none of its rows would be
    // written.
    if (section == nullptr || !section->is_object()) return "缺少 " + row.Section;
    if (row.Writable()) (*section)[row.Key] = Collect(row);
  }
  return std::nullopt;
}

// The JSON type follows the row kind, not the type that was read: a port stored as the number 8080
// goes back as the text "8080", and a dropdown stored as the text "1" goes back as the number 1. A
// text key that was missing is written as an empty string.
ordered_json ConfigPanel::Collect(const ConfigRow& row) {
  switch (row.Kind) {
    case RowKind::ParsedDropdown:
    case RowKind::BooleanDropdown:
      return row.Index;
    case RowKind::CycleDropdown:
      return row.Index + 1;
    case RowKind::Volume:
      return row.Volume;
    case RowKind::Text:
    case RowKind::PlayPath:
      return row.Text;
  }
  return nullptr;
}

void ConfigPanel::SetIndex(size_t row, int index) {
  if (row >= m_rows.size()) return;
  auto& target = m_rows[row];
  // Rows that are not dropdowns have no options, so this test turns them away too and no check of
  // Kind is needed.
  if (index < 0 || index >= static_cast<int>(target.Options.size())) return;
  target.Index = index;
  target.Changed = true;
}

void ConfigPanel::SetText(size_t row, std::string text) {
  if (row >= m_rows.size() || m_rows[row].Kind != RowKind::Text) return;
  m_rows[row].Text = std::move(text);
  m_rows[row].Changed = true;
}

void ConfigPanel::SetVolume(size_t row, double value) {
  // Clamping does not remove a NaN, and converting one to int is undefined, so non-finite values
  // stop here. Of the others, 99.9 becomes 99 and -3 becomes 0.
  if (row >= m_rows.size() || m_rows[row].Kind != RowKind::Volume || !std::isfinite(value)) return;
  m_rows[row].Volume = static_cast<int>(std::clamp(std::trunc(value), 0.0, static_cast<double>(kMaxVolume)));
  m_rows[row].Changed = true;
}

void ConfigPanel::PickDefaultPlayPath(const std::string& localPath) {
  size_t index = RowOf("DefaultPlayPath");
  if (index >= m_rows.size()) return;
  auto& row = m_rows[index];
  // The prefix marks a file on this device; BuildPushList selects the files to push by it. Display
  // is taken from the path without the prefix.
  row.Text = kMarkedPathPrefix + localPath;
  row.Display = Tools::FileNameOf(localPath);
  row.Changed = true;
}

}  // namespace Castwell::Model
