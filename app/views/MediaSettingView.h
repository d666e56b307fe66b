#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QString>

#include <app/views/model/MediaList.h>

namespace Castwell {

class FilePicker;

/// The media editor, laid over the settings page: one entry's file, default-play flag and
/// parameter. It edits a `Model::MediaEdit` and hands it to the page on Save, or the entry's id on
/// Delete; Back leaves the entry as it was. UI thread only.
class MediaSettingView : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool shown READ Shown NOTIFY changed)
  Q_PROPERTY(bool existing READ Existing NOTIFY changed)
  Q_PROPERTY(QString fileName READ FileName NOTIFY changed)
  Q_PROPERTY(int defaultIndex READ DefaultIndex WRITE SetDefaultIndex NOTIFY changed)
  Q_PROPERTY(QString parameter READ Parameter WRITE SetParameter NOTIFY changed)

 public:
  /// The edit to save; its Key is the entry's id in the page's list, none for a new entry.
  using SavedHandler = std::function<void(const Model::MediaEdit& edit)>;
  using DeletedHandler = std::function<void(int id)>;

  MediaSettingView(FilePicker& picker, QObject* parent = nullptr);

  void SetHandlers(SavedHandler saved, DeletedHandler deleted);

  bool Shown() const { return m_shown; }
  bool Existing() const { return m_edit.Key.has_value(); }
  QString FileName() const { return QString::fromStdString(m_edit.Display); }
  int DefaultIndex() const { return m_edit.IsDefaultPlay ? 1 : 0; }
  void SetDefaultIndex(int index);
  QString Parameter() const { return QString::fromStdString(m_edit.Parameter); }
  void SetParameter(const QString& text);

  /// Shows the editor with `edit`, made by the page's list for an entry or a new one.
  void Open(Model::MediaEdit edit);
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
  Model::MediaEdit m_edit;
};

}  // namespace Castwell
