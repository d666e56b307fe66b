#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

namespace Castwell {

class DebugLog;

/// Picks one audio, image or video file. The window shows the dialog when `openRequested` comes
/// and answers with Finish or Cancel; subscribers hear the chosen path through `picked` with the
/// flag the request carried, which tells them which field the file is for. UI thread only.
class FilePicker : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool busy READ Busy NOTIFY busyChanged)
  Q_PROPERTY(QStringList nameFilters READ NameFilters CONSTANT)

 public:
  explicit FilePicker(DebugLog& log, QObject* parent = nullptr) : QObject(parent), m_log(log) {}

  bool Busy() const { return m_busy; }
  QStringList NameFilters() const;

  /// Opens the dialog for `flag`; nothing while one is open.
  void PickFile(const QString& flag);
  /// The dialog's answer: a chosen file.
  Q_INVOKABLE void Finish(const QUrl& url);
  /// The dialog's answer: closed without a choice.
  Q_INVOKABLE void Cancel();

 signals:
  void openRequested();
  void picked(const QString& flag, const QString& path);
  void busyChanged();

 private:
  void SetBusy(bool busy);

  DebugLog& m_log;
  QString m_flag;
  bool m_busy = false;
};

}  // namespace Castwell
