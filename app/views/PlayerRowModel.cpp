#include "views/PlayerRowModel.h"

namespace Castwell {

const PlayerRowModel::Row* PlayerRowModel::Find(int id) const {
  const int index = IndexOf(id);
  return index < 0 ? nullptr : &m_rows[index];
}

int PlayerRowModel::IndexOf(int id) const {
  for (size_t i = 0; i < m_rows.size(); ++i) {
    if (m_rows[i].Id == id) return static_cast<int>(i);
  }
  return -1;
}

int PlayerRowModel::Append(std::string name, std::string address, bool manual) {
  const int at = Count();
  beginInsertRows({}, at, at);
  m_rows.push_back({m_nextId++, std::move(name), std::move(address), manual, true});
  endInsertRows();
  emit countChanged();
  return m_rows.back().Id;
}

void PlayerRowModel::Remove(int id) {
  const int index = IndexOf(id);
  if (index < 0) return;
  beginRemoveRows({}, index, index);
  m_rows.erase(m_rows.begin() + index);
  endRemoveRows();
  emit countChanged();
}

void PlayerRowModel::RemoveFound() {
  for (int i = Count() - 1; i >= 0; --i) {
    if (!m_rows[i].Manual) Remove(m_rows[i].Id);
  }
}

void PlayerRowModel::SetReachable(int id, bool reachable) {
  const int index = IndexOf(id);
  if (index < 0 || m_rows[index].Reachable == reachable) return;
  m_rows[index].Reachable = reachable;
  emit dataChanged(this->index(index), this->index(index), {ReachableRole});
}

int PlayerRowModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant PlayerRowModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Row& row = m_rows[index.row()];
  switch (role) {
    case IdRole:
      return row.Id;
    case NameRole:
      return QString::fromStdString(row.Name);
    case AddressRole:
      return QString::fromStdString(row.Address);
    case ManualRole:
      return row.Manual;
    case ReachableRole:
      return row.Reachable;
    default:
      return {};
  }
}

QHash<int, QByteArray> PlayerRowModel::roleNames() const {
  return {{IdRole, "rowId"},
          {NameRole, "name"},
          {AddressRole, "address"},
          {ManualRole, "manual"},
          {ReachableRole, "reachable"}};
}

}  // namespace Castwell
