#pragma once

#include <QAbstractListModel>
#include <QString>
#include <QStringList>

namespace Castwell {

/// The app's own log: every line goes to the process's debug output and into a bounded list that
/// the in-app console shows. `popupVisible` is the console's switch. UI thread only.
class DebugLog : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(bool popupVisible READ PopupVisible WRITE SetPopupVisible NOTIFY popupVisibleChanged)

 public:
  static constexpr int kMaxLines = 500;

  using QAbstractListModel::QAbstractListModel;

  void Write(const QString& line);
  void Error(const QString& line) { Write(QStringLiteral("[错误] ") + line); }
  const QStringList& Lines() const { return m_lines; }

  bool PopupVisible() const { return m_popupVisible; }
  void SetPopupVisible(bool visible);
  Q_INVOKABLE void TogglePopup() { SetPopupVisible(!m_popupVisible); }
  Q_INVOKABLE void Clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void popupVisibleChanged();

 private:
  QStringList m_lines;
  bool m_popupVisible = false;
};

}  // namespace Castwell
