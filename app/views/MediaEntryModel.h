#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QAbstractListModel>

#include <app/views/model/MediaList.h>

namespace Castwell {

/// The media list of the settings page as a list model for QML, one row per entry of the
/// document's "MediaInfoList" in play-list order. The entries, their private ids, the editor's
/// save and delete rules and the deletion queue are those of `Model::MediaList`; this class adds
/// the roles and the row signals. UI thread only.
class MediaEntryModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ Count NOTIFY countChanged)

 public:
  using Json = nlohmann::ordered_json;
  enum Role { IdRole = Qt::UserRole + 1, FileNameRole, FullPathRole, DefaultRole, ParameterRole };

  using QAbstractListModel::QAbstractListModel;

  int Count() const { return static_cast<int>(m_list.Count()); }
  const Model::MediaList& List() const { return m_list; }
  /// The row id of the entry at `row`.
  int IdAt(int row) const { return static_cast<int>(m_list.At(static_cast<size_t>(row)).Key); }

  /// Replaces every row with the entries of the document's "MediaInfoList".
  void Load(const Json& document);
  /// The editor's start for the entry `id`, or for a new entry; none when `id` is gone.
  std::optional<Model::MediaEdit> BeginEdit(std::optional<int> id) const;
  void Save(const Model::MediaEdit& edit);
  void Delete(int id);
  /// Moves the row `from` to the position `to` (indexes).
  Q_INVOKABLE void Move(int from, int to);
  /// Makes the rows the document's "MediaInfoList", "Id" renumbered from 1.
  void WriteTo(Json& document) const { m_list.WriteTo(document); }
  /// Player paths that deleted rows named, to delete at the next apply.
  const std::vector<std::string>& PendingDeletions() const { return m_list.PendingDeletions(); }
  void ClearPendingDeletions() { m_list.ClearPendingDeletions(); }

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QHash<int, QByteArray> roleNames() const override;

 signals:
  void countChanged();

 private:
  Model::MediaList m_list;
};

}  // namespace Castwell
