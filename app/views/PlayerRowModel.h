#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>

namespace Castwell {

/// The rows of the player list: found players and manually added ones. Each row has an id that
/// stays its own for as long as the row exists, so late answers find their row or none.
class PlayerRowModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ Count NOTIFY countChanged)

 public:
  struct Row {
    int Id = 0;
    std::string Name;
    std::string Address;
    bool Manual = false;
    bool Reachable = true;  // the lamp: green until a check says otherwise
  };
  enum Role { IdRole = Qt::UserRole + 1, NameRole, AddressRole, ManualRole, ReachableRole };

  using QAbstractListModel::QAbstractListModel;

  int Count() const { return static_cast<int>(m_rows.size()); }
  const std::vector<Row>& Rows() const { return m_rows; }
  const Row* Find(int id) const;

  int Append(std::string name, std::string address, bool manual);
  void Remove(int id);
  void RemoveFound();
  void SetReachable(int id, bool reachable);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  int IndexOf(int id) const;

  std::vector<Row> m_rows;
  int m_nextId = 1;
};

}  // namespace Castwell
