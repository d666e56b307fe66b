#include "views/MediaEntryModel.h"

#include <app/views/model/Tools.h>

namespace Castwell {

void MediaEntryModel::Load(const Json& document) {
  beginResetModel();
  m_list.Load(document);
  endResetModel();
  emit countChanged();
}

std::optional<Model::MediaEdit> MediaEntryModel::BeginEdit(std::optional<int> id) const {
  if (!id) return m_list.BeginEdit();
  if (*id <= 0 || !m_list.IndexOf(static_cast<uint64_t>(*id))) return std::nullopt;
  return m_list.BeginEdit(static_cast<uint64_t>(*id));
}

void MediaEntryModel::Save(const Model::MediaEdit& edit) {
  if (edit.Key) {
    if (!m_list.Save(edit)) return;
    // Saving a default clears the flag of the other rows too.
    if (Count() > 0) emit dataChanged(index(0), index(Count() - 1));
    return;
  }
  beginInsertRows({}, Count(), Count());
  m_list.Save(edit);
  endInsertRows();
  if (edit.IsDefaultPlay && Count() > 1) emit dataChanged(index(0), index(Count() - 2), {DefaultRole});
  emit countChanged();
}

void MediaEntryModel::Delete(int id) {
  if (id <= 0) return;
  const auto row = m_list.IndexOf(static_cast<uint64_t>(id));
  if (!row) return;
  beginRemoveRows({}, static_cast<int>(*row), static_cast<int>(*row));
  m_list.Delete(static_cast<uint64_t>(id));
  endRemoveRows();
  emit countChanged();
}

void MediaEntryModel::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  // beginMoveRows counts the destination before the move, one further when moving down.
  if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to)) return;
  m_list.Move(static_cast<size_t>(from), static_cast<size_t>(to));
  endMoveRows();
}

int MediaEntryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant MediaEntryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Model::MediaEntry& entry = m_list.At(static_cast<size_t>(index.row()));
  switch (role) {
    case IdRole:
      return static_cast<int>(entry.Key);
    case FileNameRole:
      return QString::fromStdString(entry.FileName());
    case FullPathRole:
      return QString::fromStdString(Tools::FormatAssetPath(entry.FilePath()));
    case DefaultRole:
      return entry.IsDefaultPlay();
    case ParameterRole:
      return QString::fromStdString(entry.Parameter());
    default:
      return {};
  }
}

QHash<int, QByteArray> MediaEntryModel::roleNames() const {
  return {{IdRole, "entryId"},
          {FileNameRole, "fileName"},
          {FullPathRole, "fullPath"},
          {DefaultRole, "isDefault"},
          {ParameterRole, "parameter"}};
}

}  // namespace Castwell
