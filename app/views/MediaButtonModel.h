#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>

namespace Castwell {

/// The media buttons of a control view: a label to show and the command a press sends.
class MediaButtonModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ Count NOTIFY countChanged)

 public:
  struct Button {
    std::string Label;
    std::string Command;
  };
  enum Role { LabelRole = Qt::UserRole + 1, CommandRole };

  using QAbstractListModel::QAbstractListModel;

  int Count() const { return static_cast<int>(m_buttons.size()); }
  const std::vector<Button>& Buttons() const { return m_buttons; }
  void Append(Button button);
  void Clear();

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  std::vector<Button> m_buttons;
};

}  // namespace Castwell
