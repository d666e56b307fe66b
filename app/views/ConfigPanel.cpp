#include "views/ConfigPanel.h"

#include <charconv>
#include <cmath>
#include <stdexcept>

#include <app/views/model/Tools.h>

namespace Castwell {

namespace {

using Json = ConfigPanel::Json;
using Kind = ConfigPanel::Kind;

constexpr const char* kPlayerInfo = "PlayerInfo";
constexpr const char* kWindowInfo = "WindowInfo";
constexpr const char* kMarker = "#Path=";
constexpr double kMaxVolume = 100;

std::string TextOf(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

/// The value's text as a decimal integer: a JSON number and a numeric string both serve.
int ParseInteger(const Json* value, const char* key) {
  if (!value || value->is_null()) throw std::runtime_error(std::string("缺少 ") + key);
  const std::string text = TextOf(*value);
  int result = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), result);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
    throw std::runtime_error(std::string(key) + " 不是整数：" + text);
  }
  return result;
}

int ParseBoolean(const Json* value, const char* key) {
  if (!value || value->is_null()) return 0;
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  if (value->is_number()) return value->get<double>() != 0 ? 1 : 0;
  if (value->is_string()) {
    const std::string text = value->get<std::string>();
    if (text == "true" || text == "True") return 1;
    if (text == "false" || text == "False") return 0;
  }
  throw std::runtime_error(std::string(key) + " 不是布尔值：" + TextOf(*value));
}

const Json* Member(const Json& section, const char* key) {
  auto found = section.find(key);
  return found == section.end() ? nullptr : &*found;
}

QStringList YesNo() {
  return {QStringLiteral("否"), QStringLiteral("是")};
}
QStringList Cycles() {
  return {QStringLiteral("单个循环"), QStringLiteral("列表循环"), QStringLiteral("单次播放")};
}
QStringList Scales() {
  return {QStringLiteral("拉伸填充"), QStringLiteral("等比适应"), QStringLiteral("等比裁剪"),
          QStringLiteral("原始大小")};
}

std::vector<ConfigPanel::RowSpec> WindowRows() {
  return {{kWindowInfo, "X", Kind::Text, QStringLiteral("窗口 X"), {}},
          {kWindowInfo, "Y", Kind::Text, QStringLiteral("窗口 Y"), {}},
          {kWindowInfo, "W", Kind::Text, QStringLiteral("窗口宽度"), {}},
          {kWindowInfo, "H", Kind::Text, QStringLiteral("窗口高度"), {}}};
}

ConfigPanel::RowSpec PlayPathRow() {
  return {kPlayerInfo, "DefaultPlayPath", Kind::PlayPath, QStringLiteral("默认播放文件"), {}};
}

}  // namespace

std::vector<ConfigPanel::RowSpec> ConfigPanel::OrvixRows() {
  std::vector<RowSpec> rows = {
      {kPlayerInfo,
       "SocketType",
       Kind::Parsed,
       QStringLiteral("通信方式"),
       {QStringLiteral("UDP"), QStringLiteral("TCP")}},
      {kPlayerInfo, "ReceivePort", Kind::Text, QStringLiteral("接收端口"), {}},
      PlayPathRow(),
      {kPlayerInfo, "Volume", Kind::Volume, QStringLiteral("音量"), {}},
      {kPlayerInfo, "CycleType", Kind::Cycle, QStringLiteral("循环方式"), Cycles()},
      {kPlayerInfo, "IsEnableKeyboardControl", Kind::Boolean, QStringLiteral("键盘控制"), YesNo()},
      {kPlayerInfo, "IsFill", Kind::Boolean, QStringLiteral("铺满窗口"), YesNo()}};
  for (auto& row : WindowRows()) rows.push_back(row);
  return rows;
}

std::vector<ConfigPanel::RowSpec> ConfigPanel::SeamraRows() {
  std::vector<RowSpec> rows = {
      {kPlayerInfo,
       "VideoApi",
       Kind::Parsed,
       QStringLiteral("视频接口"),
       {QStringLiteral("自动"), QStringLiteral("DirectShow"), QStringLiteral("Media Foundation")}},
      {kPlayerInfo,
       "SyncPlayType",
       Kind::Parsed,
       QStringLiteral("同步方式"),
       {QStringLiteral("不同步"), QStringLiteral("主机"), QStringLiteral("从机")}},
      {kPlayerInfo, "SyncBroadcastPort", Kind::Text, QStringLiteral("同步广播端口"), {}},
      {kPlayerInfo, "ToleranceMs", Kind::Text, QStringLiteral("同步容差（毫秒）"), {}},
      {kPlayerInfo, "ReceivePort", Kind::Text, QStringLiteral("接收端口"), {}},
      PlayPathRow(),
      {kPlayerInfo, "Volume", Kind::Volume, QStringLiteral("音量"), {}},
      {kPlayerInfo, "CycleType", Kind::Cycle, QStringLiteral("循环方式"), Cycles()},
      {kPlayerInfo, "ScaleMode", Kind::Parsed, QStringLiteral("缩放方式"), Scales()}};
  for (auto& row : WindowRows()) rows.push_back(row);
  return rows;
}

std::vector<ConfigPanel::RowSpec> ConfigPanel::TapwellRows() {
  return {{kPlayerInfo,
           "SocketType",
           Kind::Parsed,
           QStringLiteral("通信方式"),
           {QStringLiteral("UDP"), QStringLiteral("TCP")}},
          {kPlayerInfo, "ReceivePort", Kind::Text, QStringLiteral("接收端口"), {}},
          PlayPathRow(),
          {kPlayerInfo, "Volume", Kind::Volume, QStringLiteral("音量"), {}},
          {kPlayerInfo, "CycleType", Kind::Cycle, QStringLiteral("循环方式"), Cycles()},
          {kPlayerInfo, "ScaleMode", Kind::Parsed, QStringLiteral("缩放方式"), Scales()},
          {kPlayerInfo,
           "ViewOrientation",
           Kind::Parsed,
           QStringLiteral("画面方向"),
           {QStringLiteral("横向"), QStringLiteral("纵向"), QStringLiteral("横向翻转"),
            QStringLiteral("纵向翻转")}}};
}

ConfigPanel::ConfigPanel(QString title, std::vector<RowSpec> rows, QObject* parent)
    : QAbstractListModel(parent),
      m_title(std::move(title)),
      m_specs(std::move(rows)),
      m_states(m_specs.size()) {}

std::string ConfigPanel::Init(Json* document) {
  beginResetModel();
  m_document = document;
  m_states.assign(m_specs.size(), RowState{0, {}, 0, false, true});
  std::string firstFailure;
  const Json* playerInfo = document && document->is_object() ? Member(*document, kPlayerInfo) : nullptr;
  for (size_t row = 0; row < m_specs.size(); ++row) {
    if (!playerInfo || !playerInfo->is_object()) break;
    const Json* section =
        std::string_view(m_specs[row].Section) == kPlayerInfo ? playerInfo : Member(*document, kWindowInfo);
    if (!section || !section->is_object()) continue;
    std::string failure = FillRow(row, *section);
    if (firstFailure.empty()) firstFailure = std::move(failure);
  }
  endResetModel();
  return firstFailure;
}

std::string ConfigPanel::FillRow(size_t row, const Json& section) {
  const RowSpec& spec = m_specs[row];
  RowState& state = m_states[row];
  const Json* value = Member(section, spec.Key);
  const int options = static_cast<int>(spec.Options.size());
  try {
    switch (spec.Form) {
      case Kind::Parsed:
      case Kind::Cycle: {
        const int index = ParseInteger(value, spec.Key) - (spec.Form == Kind::Cycle ? 1 : 0);
        state.Index = index;
        state.Kept = index < 0 || index >= options;
        return {};
      }
      case Kind::Boolean:
        state.Index = ParseBoolean(value, spec.Key);
        break;
      case Kind::Text:
        state.Text = value && !value->is_null() ? QString::fromStdString(TextOf(*value)) : QString();
        break;
      case Kind::Volume:
        state.Volume = value && !value->is_null() ? ParseInteger(value, spec.Key) : 0;
        state.Kept = state.Volume < 0 || state.Volume > kMaxVolume;
        return {};
      case Kind::PlayPath:
        if (!value || !value->is_string()) throw std::runtime_error(std::string("缺少 ") + spec.Key);
        state.Text = QString::fromStdString(value->get<std::string>());
        break;
    }
    state.Kept = false;
    return {};
  } catch (const std::exception& error) {
    return error.what();
  }
}

std::string ConfigPanel::Pack() {
  if (!m_document) return "没有配置";
  for (size_t row = 0; row < m_specs.size(); ++row) {
    const RowSpec& spec = m_specs[row];
    auto section = m_document->find(spec.Section);
    if (section == m_document->end() || !section->is_object()) return std::string("缺少 ") + spec.Section;
    if (m_states[row].Kept && !m_states[row].Changed) continue;
    WriteRow(row, *section);
  }
  return {};
}

void ConfigPanel::WriteRow(size_t row, Json& section) const {
  const RowSpec& spec = m_specs[row];
  const RowState& state = m_states[row];
  switch (spec.Form) {
    case Kind::Parsed:
      section[spec.Key] = state.Index;
      break;
    case Kind::Cycle:
      section[spec.Key] = state.Index + 1;
      break;
    case Kind::Boolean:
      section[spec.Key] = state.Index;
      break;
    case Kind::Text:
      section[spec.Key] = state.Text.toStdString();
      break;
    case Kind::Volume:
      section[spec.Key] = static_cast<int>(std::trunc(state.Volume));
      break;
    case Kind::PlayPath:
      section[spec.Key] = state.Text.toStdString();
      break;
  }
}

std::string ConfigPanel::PlayPath() const {
  for (size_t row = 0; row < m_specs.size(); ++row) {
    if (m_specs[row].Form == Kind::PlayPath) return m_states[row].Text.toStdString();
  }
  return {};
}

void ConfigPanel::Touch(int row) {
  m_states[row].Changed = true;
  m_states[row].Kept = false;
  emit dataChanged(index(row), index(row));
}

void ConfigPanel::SetIndex(int row, int value) {
  if (row < 0 || row >= rowCount() || m_states[row].Index == value) return;
  m_states[row].Index = value;
  Touch(row);
}

void ConfigPanel::SetText(int row, const QString& text) {
  if (row < 0 || row >= rowCount() || m_states[row].Text == text) return;
  m_states[row].Text = text;
  Touch(row);
}

void ConfigPanel::SetVolume(int row, double value) {
  if (row < 0 || row >= rowCount() || m_states[row].Volume == value) return;
  m_states[row].Volume = value;
  Touch(row);
}

void ConfigPanel::SetPickedPlayPath(const QString& path) {
  for (size_t row = 0; row < m_specs.size(); ++row) {
    if (m_specs[row].Form != Kind::PlayPath) continue;
    m_states[row].Text = QString::fromUtf8(kMarker) + path;
    Touch(static_cast<int>(row));
  }
}

int ConfigPanel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_specs.size());
}

QVariant ConfigPanel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const RowSpec& spec = m_specs[index.row()];
  const RowState& state = m_states[index.row()];
  switch (role) {
    case LabelRole:
      return spec.Label;
    case KeyRole:
      return QString::fromUtf8(spec.Key);
    case KindRole:
      return static_cast<int>(spec.Form);
    case OptionsRole:
      return spec.Options;
    case IndexRole:
      return state.Index >= 0 && state.Index < spec.Options.size() ? state.Index : -1;
    case TextRole:
      if (spec.Form != Kind::PlayPath) return state.Text;
      return QString::fromStdString(Tools::FileNameOf(Tools::FormatAssetPath(state.Text.toStdString())));
    case ValueRole:
      return state.Volume;
    default:
      return {};
  }
}

QHash<int, QByteArray> ConfigPanel::roleNames() const {
  return {{LabelRole, "label"}, {KindRole, "kind"},   {OptionsRole, "options"}, {IndexRole, "currentIndex"},
          {TextRole, "text"},   {ValueRole, "value"}, {KeyRole, "key"}};
}

}  // namespace Castwell
