#pragma once

#include <string>
#include <vector>

#include <QAbstractListModel>

#include <nlohmann/json.hpp>

namespace Castwell {

/// The media list of the settings page, one row per entry of the document's "MediaInfoList" in
/// play-list order. Each entry has a private id that stays its own while the page is shown, so
/// the editor and the drag find their entry whatever happened to the list meanwhile. The rows are
/// the truth: the apply writes the document's array from them.
class MediaEntryModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ Count NOTIFY countChanged)

 public:
  using Json = nlohmann::ordered_json;
  struct Entry {
    int Id = 0;
    Json Value;
  };
  enum Role { IdRole = Qt::UserRole + 1, FileNameRole, FullPathRole, DefaultRole, ParameterRole };

  using QAbstractListModel::QAbstractListModel;

  int Count() const { return static_cast<int>(m_entries.size()); }
  const std::vector<Entry>& Entries() const { return m_entries; }
  const Entry* Find(int id) const;

  /// Replaces every row with the entries of `list` (non-objects become empty entries).
  void Reset(const Json* list);
  int Append(Json value);
  void Replace(int id, Json value);
  void Remove(int id);
  /// Sets "IsDefaultPlay" false on every entry but `id`.
  void ClearDefaultExcept(int id);
  /// Moves the row `from` to the position `to` (indexes).
  Q_INVOKABLE void Move(int from, int to);
  /// The array for the document: the entries in row order, "Id" renumbered from 1.
  Json ToArray() const;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  int IndexOf(int id) const;

  std::vector<Entry> m_entries;
  int m_nextId = 1;
};

/// A member's text: a string as it is, another value as JSON text, a missing one empty.
std::string JsonText(const nlohmann::ordered_json& object, const char* key);

}  // namespace Castwell
