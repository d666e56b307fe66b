#include "views/MediaEntryModel.h"

#include <app/views/model/Tools.h>

namespace Castwell {

std::string JsonText(const nlohmann::ordered_json& object, const char* key) {
  if (!object.is_object()) return {};
  auto found = object.find(key);
  if (found == object.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

const MediaEntryModel::Entry* MediaEntryModel::Find(int id) const {
  const int index = IndexOf(id);
  return index < 0 ? nullptr : &m_entries[index];
}

int MediaEntryModel::IndexOf(int id) const {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].Id == id) return static_cast<int>(i);
  }
  return -1;
}

void MediaEntryModel::Reset(const Json* list) {
  beginResetModel();
  m_entries.clear();
  if (list && list->is_array()) {
    for (const Json& value : *list)
      m_entries.push_back({m_nextId++, value.is_object() ? value : Json::object()});
  }
  endResetModel();
  emit countChanged();
}

int MediaEntryModel::Append(Json value) {
  beginInsertRows({}, Count(), Count());
  m_entries.push_back({m_nextId++, std::move(value)});
  endInsertRows();
  emit countChanged();
  return m_entries.back().Id;
}

void MediaEntryModel::Replace(int id, Json value) {
  const int index = IndexOf(id);
  if (index < 0) return;
  m_entries[index].Value = std::move(value);
  emit dataChanged(this->index(index), this->index(index));
}

void MediaEntryModel::Remove(int id) {
  const int index = IndexOf(id);
  if (index < 0) return;
  beginRemoveRows({}, index, index);
  m_entries.erase(m_entries.begin() + index);
  endRemoveRows();
  emit countChanged();
}

void MediaEntryModel::ClearDefaultExcept(int id) {
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (m_entries[i].Id == id) continue;
    m_entries[i].Value["IsDefaultPlay"] = false;
  }
  if (!m_entries.empty()) emit dataChanged(index(0), index(Count() - 1), {DefaultRole});
}

void MediaEntryModel::Move(int from, int to) {
  if (from < 0 || to < 0 || from >= Count() || to >= Count() || from == to) return;
  // beginMoveRows counts the destination before the move, one further when moving down.
  if (!beginMoveRows({}, from, from, {}, to > from ? to + 1 : to)) return;
  Entry entry = std::move(m_entries[from]);
  m_entries.erase(m_entries.begin() + from);
  m_entries.insert(m_entries.begin() + to, std::move(entry));
  endMoveRows();
}

MediaEntryModel::Json MediaEntryModel::ToArray() const {
  Json array = Json::array();
  int id = 1;
  for (const Entry& entry : m_entries) {
    Json value = entry.Value;
    value["Id"] = id++;
    array.push_back(std::move(value));
  }
  return array;
}

int MediaEntryModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : Count();
}

QVariant MediaEntryModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= Count()) return {};
  const Entry& entry = m_entries[index.row()];
  const std::string path = Tools::FormatAssetPath(JsonText(entry.Value, "FilePath"));
  switch (role) {
    case IdRole:
      return entry.Id;
    case FileNameRole:
      return QString::fromStdString(Tools::FileNameOf(path));
    case FullPathRole:
      return QString::fromStdString(path);
    case DefaultRole: {
      auto found = entry.Value.find("IsDefaultPlay");
      return found != entry.Value.end() && found->is_boolean() && found->get<bool>();
    }
    case ParameterRole:
      return QString::fromStdString(JsonText(entry.Value, "Parameter"));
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
