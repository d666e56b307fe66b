#include "platform/DebugLog.h"

#include <QDebug>
#include <QTime>

namespace Castwell {

void DebugLog::Write(const QString& line) {
  qInfo().noquote() << line;
  if (m_lines.size() >= kMaxLines) {
    beginRemoveRows({}, 0, 0);
    m_lines.removeFirst();
    endRemoveRows();
  }
  const int row = static_cast<int>(m_lines.size());  // at most kMaxLines
  beginInsertRows({}, row, row);
  m_lines.append(QTime::currentTime().toString(QStringLiteral("HH:mm:ss ")) + line);
  endInsertRows();
}

void DebugLog::SetPopupVisible(bool visible) {
  if (visible == m_popupVisible) return;
  m_popupVisible = visible;
  emit popupVisibleChanged();
}

void DebugLog::Clear() {
  beginResetModel();
  m_lines.clear();
  endResetModel();
}

int DebugLog::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_lines.size());
}

QVariant DebugLog::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= m_lines.size() || role != Qt::DisplayRole) return {};
  return m_lines.at(index.row());
}

QHash<int, QByteArray> DebugLog::roleNames() const {
  return {{Qt::DisplayRole, "line"}};
}

}  // namespace Castwell
