#include "views/ConfigPanel.h"

namespace Castwell {

namespace {

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

QStringList Options(const std::vector<std::string>& options) {
  QStringList list;
  for (const auto& option : options) list.push_back(Q(option));
  return list;
}

}  // namespace

ConfigPanel::ConfigPanel(QString title, Model::PanelKind kind, QObject* parent)
    : QAbstractListModel(parent), m_title(std::move(title)), m_panel(kind) {}

std::string ConfigPanel::Init(Json* document) {
  beginResetModel();
  m_document = document;
  std::vector<std::string> failures = m_panel.Init(document ? *document : Json::object());
  endResetModel();
  return failures.empty() ? std::string() : failures.front();
}

std::string ConfigPanel::Pack() {
  if (!m_document) return "没有配置";
  return m_panel.Pack(*m_document).value_or(std::string());
}

void ConfigPanel::Changed(int row) {
  emit dataChanged(index(row), index(row));
}

void ConfigPanel::SetIndex(int row, int value) {
  if (!Valid(row) || m_panel.Rows()[row].Index == value) return;
  m_panel.SetIndex(static_cast<size_t>(row), value);
  Changed(row);
}

void ConfigPanel::SetText(int row, const QString& text) {
  if (!Valid(row) || Q(m_panel.Rows()[row].Text) == text) return;
  m_panel.SetText(static_cast<size_t>(row), text.toStdString());
  Changed(row);
}

void ConfigPanel::SetVolume(int row, double value) {
  if (!Valid(row)) return;
  const int before = m_panel.Rows()[row].Volume;
  m_panel.SetVolume(static_cast<size_t>(row), value);
  if (m_panel.Rows()[row].Volume != before) Changed(row);
}

void ConfigPanel::SetPickedPlayPath(const QString& path) {
  m_panel.PickDefaultPlayPath(path.toStdString());
  const size_t row = m_panel.RowOf("DefaultPlayPath");
  if (row < m_panel.Rows().size()) Changed(static_cast<int>(row));
}

int ConfigPanel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_panel.Rows().size());
}

QVariant ConfigPanel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || !Valid(index.row())) return {};
  const Model::ConfigRow& row = m_panel.Rows()[index.row()];
  switch (role) {
    case LabelRole:
      return Q(row.Label);
    case KeyRole:
      return Q(row.Key);
    case KindRole:
      return static_cast<int>(row.Kind);
    case OptionsRole:
      return Options(row.Options);
    case IndexRole:
      return row.Index;
    case TextRole:
      return Q(row.Kind == Model::RowKind::PlayPath ? row.Display : row.Text);
    case ValueRole:
      return static_cast<double>(row.Volume);
    default:
      return {};
  }
}

QHash<int, QByteArray> ConfigPanel::roleNames() const {
  return {{LabelRole, "label"}, {KindRole, "kind"},   {OptionsRole, "options"}, {IndexRole, "currentIndex"},
          {TextRole, "text"},   {ValueRole, "value"}, {KeyRole, "key"}};
}

}  // namespace Castwell
