#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

namespace Castwell {

class FilePicker;

/// The media editor, laid over the settings page: one entry's file, default-play flag and
/// parameter. It edits a copy and hands the result to the page on Save or Delete; Back leaves the
/// entry as it was. UI thread only.
class MediaSettingView : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ Shown NOTIFY changed)
  Q_PROPERTY(bool existing READ Existing NOTIFY changed)
  Q_PROPERTY(QString fileName READ FileName NOTIFY changed)
  Q_PROPERTY(int defaultIndex READ DefaultIndex WRITE SetDefaultIndex NOTIFY changed)
  Q_PROPERTY(QString parameter READ Parameter WRITE SetParameter NOTIFY changed)

 public:
  using Json = nlohmann::ordered_json;
  /// The entry's id in the page's list, or none for a new entry, and the saved value.
  using SavedHandler = std::function<void(std::optional<int> id, Json entry, bool pickedFile)>;
  using DeletedHandler = std::function<void(int id, const Json& entry)>;

  MediaSettingView(FilePicker& picker, QObject* parent = nullptr);

  void SetHandlers(SavedHandler saved, DeletedHandler deleted);

  bool Shown() const { return m_shown; }
  bool Existing() const { return m_id.has_value(); }
  QString FileName() const;
  QString FullPath() const { return m_fullPath; }
  int DefaultIndex() const { return m_defaultIndex; }
  void SetDefaultIndex(int index);
  QString Parameter() const { return m_parameter; }
  void SetParameter(const QString& text);

  /// Shows the editor for the entry `id` holding `entry`, or for a new entry.
  void Open(std::optional<int> id, const Json& entry);
  Q_INVOKABLE void PickFile();
  Q_INVOKABLE void Save();
  Q_INVOKABLE void Delete();
  Q_INVOKABLE void Back() { Close(); }

 signals:
  void changed();

 private:
  void Close();
  void OnPicked(const QString& flag, const QString& path);

  FilePicker& m_picker;
  SavedHandler m_saved;
  DeletedHandler m_deleted;
  QMetaObject::Connection m_pickConnection;
  bool m_shown = false;
  std::optional<int> m_id;
  Json m_entry;
  QString m_fullPath;
  bool m_picked = false;
  int m_defaultIndex = 0;
  QString m_parameter;
};

}  // namespace Castwell
