#include "views/MediaButtonModel.h"

namespace Castwell {

void MediaButtonModel::Append(Button button) {
  beginInsertRows({}, Count(), Count());
  m_buttons.push_back(std::move(button));
  endInsertRows();
  emit countChanged();
}

void MediaButtonModel::Clear() {
  if (m_buttons.empty()) return;
  beginResetModel();
  m_buttons.clear();
  endResetModel();
  emit countChanged();
}

int MediaButtonModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant MediaButtonModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Button& button = m_buttons[index.row()];
  if (role == LabelRole) return QString::fromStdString(button.Label);
  if (role == CommandRole) return QString::fromStdString(button.Command);
  return {};
}

QHash<int, QByteArray> MediaButtonModel::roleNames() const {
  return {{LabelRole, "label"}, {CommandRole, "command"}};
}

}  // namespace Castwell
