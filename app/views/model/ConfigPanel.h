#pragma once
// The configuration panels of the settings page, without their widgets: one row per edited key of
// the player configuration document, each holding what the document said (raw), what the user
// sees and whether the user changed it.
//
//   Castwell::Model::ConfigPanel panel(Castwell::Model::PanelKind::Orvix);
//   auto failures = panel.Init(document);          // a toast "数据解析失败：" + failures[0] if any
//   panel.SetIndex(panel.RowOf("CycleType"), 2);
//   if (auto failure = panel.Pack(document)) ...   // a toast "数据组装失败：" + *failure
//
// Pack writes every row in table order into the document's sections, keeping the position of a
// key that exists and appending one that does not. A row that could not be read, or whose value
// lies outside its options or the volume range, goes back untouched unless the user changed it;
// the default play path goes back as it came unless a file was picked.
//
// Threads: one thread (the UI thread) at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace Castwell::Model {

enum class PanelKind { Orvix, Seamra, Tapwell };
/// The panel for a type text (compared in lower case); none for other editions.
std::optional<PanelKind> PanelKindFor(std::string_view typeText);

inline constexpr char kParseFailurePrefix[] = "数据解析失败：";
inline constexpr char kPackFailurePrefix[] = "数据组装失败：";
/// The picker flag of the default play path.
inline constexpr char kDefaultPlayPathFlag[] = "defaultplaypath";
inline constexpr char kMarkedPathPrefix[] = "#Path=";
inline constexpr int kMaxVolume = 100;

enum class RowKind {
  /// The integer is the option index.
  ParsedDropdown,
  /// The integer minus 1 is the option index (the document counts from 1).
  CycleDropdown,
  /// false/0 is index 0, true or another number index 1; written as 0 or 1.
  BooleanDropdown,
  /// Written back as a JSON string.
  Text,
  /// 0 to 100, written as an integer.
  Volume,
  /// A path; shows its file name.
  PlayPath,
};

struct ConfigRow {
  std::string Section;
  std::string Key;
  /// What the panel shows beside the widget.
  std::string Label;
  RowKind Kind = RowKind::Text;
  /// The dropdown's option texts.
  std::vector<std::string> Options;

  /// Dropdowns: the option index, -1 when the value has none.
  int Index = -1;
  /// Text rows: the field's text. Play path: the full value, sent back as it stands.
  std::string Text;
  /// Volume rows: the slider value.
  int Volume = 0;
  /// Play path: the file name the label shows.
  std::string Display;
  /// The document's value could not be read.
  bool Failed = false;
  /// The value lies outside the options or the volume range.
  bool OutOfRange = false;
  /// The user changed the row since Init.
  bool Changed = false;

  /// Whether Pack writes the row.
  bool Writable() const { return Changed || (!Failed && !OutOfRange); }
};

class ConfigPanel {
 public:
  explicit ConfigPanel(PanelKind kind);

  PanelKind Kind() const { return m_kind; }
  const std::vector<ConfigRow>& Rows() const { return m_rows; }
  /// The row of `key` (in either section); Rows().size() when none.
  size_t RowOf(std::string_view key, std::string_view section = "PlayerInfo") const;

  /// Fills every row on its own from `document` and returns the failures' messages, in row order.
  /// Without "PlayerInfo" no row is filled; with it, Orvix and Seamra fill the "WindowInfo" rows
  /// only when that section exists too.
  std::vector<std::string> Init(const nlohmann::ordered_json& document);
  /// Writes the rows into `document`; stops at the first section that is missing and returns its
  /// message (rows before it stay written).
  std::optional<std::string> Pack(nlohmann::ordered_json& document) const;

  /// The user's edits; each marks its row changed. Out-of-range indexes are ignored.
  void SetIndex(size_t row, int index);
  void SetText(size_t row, std::string text);
  /// The slider value, cut toward zero and kept within 0 to 100.
  void SetVolume(size_t row, double value);
  /// A file picked on the device as default play file: the value becomes "#Path=" + `localPath`.
  void PickDefaultPlayPath(const std::string& localPath);

 private:
  std::optional<std::string> Fill(ConfigRow& row, const nlohmann::ordered_json* value);
  static nlohmann::ordered_json Collect(const ConfigRow& row);

  PanelKind m_kind;
  std::vector<ConfigRow> m_rows;
};

}  // namespace Castwell::Model
